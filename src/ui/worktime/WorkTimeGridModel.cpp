/*
 * Serves the work-time rows as a flat Qt table. Rows and headers are replaced through a model
 * reset. Colours come from each row's per-cell lists, and an invalid colour leaves the view's own.
 * A separate sort role gives minutes for the columns registered as numeric and the cell text
 * elsewhere. Total rows are drawn bold and reported to the report engine as totals.
 */
#include "ui/worktime/WorkTimeGridModel.h"

#include "ui/reports/engine/ReportDefinition.h"

#include <QFont>

void TWorkTimeGridModel::reset(const QStringList& headers, WorkTime::Rows rows)
{
    beginResetModel();
    m_headers = headers;
    m_rows = std::move(rows);
    endResetModel();
}

void TWorkTimeGridModel::setRows(WorkTime::Rows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TWorkTimeGridModel::setHeaders(const QStringList& headers)
{
    // A change in column count needs a full reset rather than a header notice. The rows are moved
    // into reset's parameter and straight back into m_rows, so they survive.
    if (headers.size() != m_headers.size())
        return reset(headers, std::move(m_rows));
    m_headers = headers;
    if (!headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
}

void TWorkTimeGridModel::setAlignment(int column, Qt::Alignment alignment)
{
    // Pads any columns not yet set with left alignment, so columns can be set in any order; data()
    // also falls back to left for columns never set.
    while (m_alignment.size() <= column)
        m_alignment.append(Qt::AlignLeft);
    m_alignment[column] = alignment;
}

QString TWorkTimeGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    return m_rows[size_t(row)].cells.value(column);
}

int TWorkTimeGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TWorkTimeGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TWorkTimeGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const WorkTime::Row& r = m_rows[size_t(index.row())];
    const int c = index.column();
    const bool total = r.kind == WorkTime::RowKind::Total;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.cells.value(c);
    case Qt::BackgroundRole: {
        const QColor b = r.background.value(c);
        return b.isValid() ? QVariant(b) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor f = r.foreground.value(c);
        return f.isValid() ? QVariant(f) : QVariant();
    }
    case Qt::TextAlignmentRole:
        // Vertical centring is added to every cell, whatever alignment was stored.
        return int(m_alignment.value(c, Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole:
        if (total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Report::RowKindRole:
        return int(total ? Report::RowKind::Total : Report::RowKind::Detail);
    case SortRole:
        // Sorts by minutes only when the column is registered and this row carries a sort value
        // for it; otherwise the text sorts, so "10:00" would come before "9:00".
        if (m_numeric.contains(c) && c < r.sortValue.size())
            return r.sortValue.at(c);
        return r.cells.value(c);
    default:
        return {};
    }
}

QVariant TWorkTimeGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    return {};
}
