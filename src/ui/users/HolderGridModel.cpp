/*
 * Serves one side of a two-grid drag-and-drop list: three columns (№, name, ID) from Row values
 * replaced in bulk by setRows. Dragging packs the grid's source number and the dragged rows' IDs
 * into a RowsMime payload. The receiving grid checks with decodeRows that the payload comes from
 * the other grid, and reports it through rowsDropped without changing its own rows; the owner
 * decides what to do.
 */
#include "ui/users/HolderGridModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

THolderGridModel::THolderGridModel(int source, QObject* parent) : QAbstractTableModel(parent), m_source(source) {}

void THolderGridModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    // Headers are kept separately from the rows, so only the header row is told to repaint;
    // sections beyond the list show an empty value.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void THolderGridModel::setRows(QList<Row> rows)
{
    // A full reset, not per-row signals: views drop their selection and reread every row.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int THolderGridModel::findName(const QString& text) const
{
    // An empty search matches nothing, rather than the first row that contains "".
    if (text.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name.contains(text, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

int THolderGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int THolderGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant THolderGridModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current list, so an index held from before a reset returns an
    // empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColNo:
            return r.no;
        case ColName:
            return r.name;
        case ColId:
            return r.id;
        default:
            return {};
        }
    }
    // № and ID are right-aligned; the name keeps the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != ColName)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant THolderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags THolderGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Rows can be dragged, while only the root index, the grid as a whole, is marked as accepting
    // drops.
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    else
        f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList THolderGridModel::mimeTypes() const
{
    return {QLatin1String(RowsMime)};
}

QMimeData* THolderGridModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    // A selected row yields one index per column, so rows are deduplicated. For example, full rows
    // 4 and 1 give six indexes, which become rows [1, 4] after sorting.
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows << i.row();
    if (rows.isEmpty())
        return nullptr;
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Layout: int32 source, int32 count, then count int64 IDs, in the order of the sorted rows.
    out << qint32(m_source) << qint32(rows.size());
    for (int r : rows)
        out << qint64(m_rows[r].id);
    auto* data = new QMimeData;
    data->setData(QLatin1String(RowsMime), bytes);
    return data;
}

bool THolderGridModel::decodeRows(const QMimeData* data, int& source, QList<qint64>& ids)
{
    if (!data || !data->hasFormat(QLatin1String(RowsMime)))
        return false;
    QDataStream in(data->data(QLatin1String(RowsMime)));
    qint32 from = 0, n = 0;
    in >> from >> n;
    // A count that is negative or above ten million is rejected before the loop, so a damaged
    // header cannot make it run without end. ids is cleared only after this check.
    if (in.status() != QDataStream::Ok || n < 0 || n > 10'000'000)
        return false;
    ids.clear();
    for (qint32 i = 0; i < n; ++i) {
        qint64 id = 0;
        in >> id;
        // A short payload fails partway through; ids may then hold a partial list, and source is
        // left unchanged.
        if (in.status() != QDataStream::Ok)
            return false;
        ids << id;
    }
    source = from;
    return true;
}

bool THolderGridModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    int from = 0;
    QList<qint64> ids;
    // A drag from this grid itself (same source number) or with no IDs is refused, as is any drop
    // while drops are switched off.
    return m_dropsEnabled && decodeRows(data, from, ids) && from != m_source && !ids.isEmpty();
}

bool THolderGridModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    int from = 0;
    QList<qint64> ids;
    // Decoding cannot fail here, because canDropMimeData has just decoded the same data.
    decodeRows(data, from, ids);
    Q_EMIT rowsDropped(from, ids);
    return true;
}
