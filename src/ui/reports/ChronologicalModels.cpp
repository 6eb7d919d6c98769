/*
 * Provides two table models for report grids. TChronologicalModel turns query records into typed
 * rows: fillStays groups consecutive records by name and ends each group with a total row and a
 * separator row, while fillAbsences lists one row per record, adding its reason and log id. Mode 2
 * adds the log-id column and makes the reason cell of detail rows editable, and each edit is
 * reported through reasonEdited. data maps the row kind and column to colours, bold, alignment and
 * the custom Report roles. TTextTableModel shows rows of plain strings, takes its column count
 * from the headers, and treats the columns in m_numbers as integers.
 */
#include "ui/reports/ChronologicalModels.h"

#include "model/QueryChronological.h"

#include <QFont>

namespace {

const QString kDash = QStringLiteral("-");
// A card holder the server no longer knows: three blanks and empty brackets.
const QString kNoName = QStringLiteral("   ()");

} // namespace

// --- TChronologicalModel ----------------------------------------------------------------

TChronologicalModel::TChronologicalModel(int mode, QObject* parent) : QAbstractTableModel(parent), m_mode(mode) {}

QString TChronologicalModel::TotalText(quint64 minutes)
{
    // Hours are not wrapped into days, so 135 gives "2:15", 5 gives "0:05" and 1500 gives "25:00".
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool TChronologicalModel::Skipped(const QString& name, const QString& timeIn, const QString& timeOut)
{
    // A row is dropped when it has neither an in time nor an out time, or when its holder is
    // unknown.
    return (timeIn == kDash && timeOut == kDash) || name == kNoName;
}

int TChronologicalModel::fillStays(const std::vector<const TQueryChronological*>& records,
                                   const QString& totalTimeText)
{
    beginResetModel();
    m_rows.clear();
    // The extra quarter leaves room for the total and separator pair added per group.
    m_rows.reserve(records.size() + records.size() / 4 + 2);
    int employees = 0;
    // An empty current means no group is open yet.
    QString current;
    quint64 sum = 0;
    // The total row carries the group's name, totalTimeText in the time-out column and the summed
    // minutes in the stay column. It then resets the sum and counts one employee.
    auto closeGroup = [&] {
        Row total;
        total.kind = Report::RowKind::Total;
        total.name = current;
        total.timeOut = totalTimeText;
        total.stay = TotalText(sum);
        m_rows.push_back(std::move(total));
        Row separator;
        separator.kind = Report::RowKind::Separator;
        m_rows.push_back(std::move(separator));
        sum = 0;
        ++employees;
    };
    for (const TQueryChronological* q : records) {
        if (!q || Skipped(q->NAME(), q->DateTime_IN(), q->DateTime_OUT()))
            continue;
        // A group is a run of equal names, so records A, A, B give A, A, Total A, separator, B,
        // Total B, separator and return 2. A name that reappears later opens a new group and is
        // counted again.
        if (q->NAME() != current && !current.isEmpty())
            closeGroup();
        current = q->NAME();
        Row r;
        r.name = q->NAME();
        r.rfidIn = q->RFID_IN();
        r.timeIn = q->DateTime_IN();
        r.rfidOut = q->RFID_OUT();
        r.timeOut = q->DateTime_OUT();
        r.stay = q->Hour_Mins();
        r.handIn = q->Hand_LOG_IN() > 0;
        r.handOut = q->Hand_LOG_OUT() > 0;
        // The sum uses the numeric minutes, not the Hour_Mins text shown in the row.
        sum += q->TotalTimeMins();
        m_rows.push_back(std::move(r));
    }
    // Any row at this point means a group is still open. If every record was skipped, the model
    // stays empty and 0 is returned.
    if (!m_rows.empty())
        closeGroup();
    endResetModel();
    return employees;
}

void TChronologicalModel::fillAbsences(const std::vector<const TQueryLeaveReasons*>& records, bool onlyInWorktime)
{
    beginResetModel();
    m_rows.clear();
    // There is no grouping and there are no totals here, and onlyInWorktime further drops records
    // outside work time.
    m_rows.reserve(records.size());
    for (const TQueryLeaveReasons* q : records) {
        if (!q || Skipped(q->NAME(), q->DateTime_IN(), q->DateTime_OUT()))
            continue;
        if (onlyInWorktime && !q->InWorktime())
            continue;
        Row r;
        r.name = q->NAME();
        r.rfidIn = q->RFID_IN();
        r.timeIn = q->DateTime_IN();
        r.rfidOut = q->RFID_OUT();
        r.timeOut = q->DateTime_OUT();
        r.stay = q->Hour_Mins();
        r.handIn = q->Hand_LOG_IN() > 0;
        r.handOut = q->Hand_LOG_OUT() > 0;
        r.reason = q->Reason();
        r.logId = q->Id_Log();
        m_rows.push_back(std::move(r));
    }
    endResetModel();
}

void TChronologicalModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TChronologicalModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    // The signal covers the mode-based column count, not the header count. Missing headers show as
    // empty through value().
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TChronologicalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TChronologicalModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Mode 2 ends the columns at ColLogId, and every other mode ends them at ColMarker.
    return m_mode == 2 ? ColLogId + 1 : ColMarker + 1;
}

QString TChronologicalModel::text(const Row& r, int column, int rowIndex) const
{
    switch (column) {
    // These three columns are answered for every row kind, so separators still get a number and
    // the "*" marker, while all their other columns are blank.
    case ColNo:
        return QString::number(rowIndex + 1);
    case ColMarker:
        return r.kind == Report::RowKind::Separator ? QStringLiteral("*") : QString();
    case ColLogId:
        return r.logId != 0 ? QString::number(r.logId) : QString();
    default:
        break;
    }
    if (r.kind == Report::RowKind::Separator)
        return QString();
    switch (column) {
    case ColUser:
        return r.name;
    case ColRfidIn:
        return r.rfidIn;
    case ColTimeIn:
        return r.timeIn;
    case ColRfidOut:
        return r.rfidOut;
    case ColTimeOut:
        return r.timeOut;
    case ColStay:
        return r.stay;
    case ColReason:
        return r.reason;
    default:
        return QString();
    }
}

bool TChronologicalModel::handCell(const Row& r, int column) const
{
    // Only detail rows are marked: a hand-logged entry marks its in columns and a hand-logged exit
    // marks its out columns.
    if (r.kind != Report::RowKind::Detail)
        return false;
    return (r.handIn && (column == ColRfidIn || column == ColTimeIn)) ||
           (r.handOut && (column == ColRfidOut || column == ColTimeOut));
}

QVariant TChronologicalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(r, c, index.row());
    case Qt::ToolTipRole:
        // Long names and readers are cut in the grid.
        if (c == ColUser || c == ColRfidIn || c == ColRfidOut || c == ColReason)
            return text(r, c, index.row());
        return {};
    case Qt::TextAlignmentRole:
        if (c == ColNo || c == ColStay)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // This condition must stay in step with BoldRole below.
        if (handCell(r, c) || r.kind == Report::RowKind::Total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Report::BoldRole:
        return handCell(r, c) || r.kind == Report::RowKind::Total;
    // The first matching rule wins: red for hand cells, then sky blue across a whole separator,
    // yellow for time-in, then orange on totals. Other out and stay cells are silver when the stay
    // is empty or a dash and green otherwise.
    case Qt::BackgroundRole:
        if (handCell(r, c))
            return HandRed();
        if (r.kind == Report::RowKind::Separator)
            return SkyBlue();
        if (c == ColTimeIn)
            return LightYellow();
        if (c == ColTimeOut || c == ColStay) {
            if (r.kind == Report::RowKind::Total)
                return Orange();
            return r.stay.isEmpty() || r.stay == kDash ? Silver() : MoneyGreen();
        }
        return {};
    case Report::RowKindRole:
        // The row kind is exposed only on the number column.
        return c == ColNo ? QVariant(int(r.kind)) : QVariant();
    case Report::ValueRole:
        if (c == ColNo)
            return index.row() + 1;
        return {};
    default:
        return {};
    }
}

QVariant TChronologicalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TChronologicalModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the reason cell of a detail row in mode 2 is editable.
    if (m_mode == 2 && index.isValid() && index.column() == ColReason &&
        m_rows[size_t(index.row())].kind == Report::RowKind::Detail)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TChronologicalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Relying on flags makes totals, separators and the other modes refuse edits. The model only
    // stores the new text and leaves saving to whoever listens to reasonEdited.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Row& r = m_rows[size_t(index.row())];
    r.reason = value.toString();
    emit dataChanged(index, index);
    emit reasonEdited(index.row(), r.reason);
    return true;
}

// --- TTextTableModel ------------------------------------------------------------------

void TTextTableModel::setHeaders(const QStringList& headers)
{
    // A change in header count changes columnCount and so needs a full reset. With the same count
    // only the header labels are refreshed, and with both lists empty nothing is emitted.
    const bool reshape = headers.size() != m_headers.size();
    if (reshape)
        beginResetModel();
    m_headers = headers;
    if (reshape)
        endResetModel();
    else if (!headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
}

void TTextTableModel::setRows(std::vector<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString TTextTableModel::cell(int row, int column) const
{
    // Rows out of range give an empty string, and value() also blanks columns past the end of a
    // short row.
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    return m_rows[size_t(row)].value(column);
}

int TTextTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TTextTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TTextTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return m_numbers.contains(index.column()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
    // A cell such as "42" gives 42, while "4.2" or an empty cell gives a null QVariant.
    if (role == Report::ValueRole && m_numbers.contains(index.column())) {
        bool ok = false;
        const qint64 v = cell(index.row(), index.column()).toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    return {};
}

QVariant TTextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
