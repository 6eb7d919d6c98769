/*
 * Presents the schedule manager's employees as a table model. Each row is the manager's employee
 * at that index, the first three columns come from the employee record, and each further column is
 * one day counted from the manager's LoadedFrom date. reload must run after the manager loads a
 * period, because the row count, the day columns and the weekend flags are cached in m_rows,
 * m_days and m_weekend rather than asked of the manager. Edits go through setData into EditUsers,
 * and sort rewrites the manager's own employee order, then moves persistent indexes to the new
 * rows.
 */
#include "ui/worktime/MonthGridModel.h"

#include "app/ScheduleManager.h"
#include "platform/ResStrings.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

namespace {

// Mixes two colours channel by channel: t=0 gives a and t=1 gives b, and the result is always
// opaque. On a white base, the silver channel (0xC0, about 0.75) at t=0.8 gives 1*0.2 + 0.75*0.8 =
// 0.8.
QColor blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

TMonthGridModel::TMonthGridModel(TScheduleManager* manager, QObject* parent)
    : QAbstractTableModel(parent), m_manager(manager)
{
    setPalette(QPalette());
}

QColor TMonthGridModel::contrastText(const QColor& background)
{
    // Weighted brightness, with green counting most and blue least; above 0.55 the text is black,
    // otherwise white. Pure yellow gives 0.299 + 0.587 = 0.886, so its text is black.
    const double l = 0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return l > 0.55 ? QColor(Qt::black) : QColor(Qt::white);
}

void TMonthGridModel::setPalette(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    // On a dark base the blend factors are smaller, so the tints keep more of the base. The text
    // colours are then derived from the blended backgrounds, not from the base.
    const bool dark = base.lightnessF() < 0.5;
    // Silver weekends and yellow pending cells, toned to the theme's base.
    m_weekendBg = blend(base, QColor(0xC0, 0xC0, 0xC0), dark ? 0.35 : 0.8);
    m_pendingBg = blend(base, QColor(0xFF, 0xFF, 0x00), dark ? 0.45 : 0.75);
    m_weekendFg = contrastText(m_weekendBg);
    m_pendingFg = contrastText(m_pendingBg);
    if (m_rows > 0 && !m_days.isEmpty())
        Q_EMIT dataChanged(index(0, FirstDayColumn), index(m_rows - 1, columnCount() - 1));
}

void TMonthGridModel::reload()
{
    // The model is fully reset because both the employee count and the day column count may change
    // after a load. dayOfWeek values 6 and 7, Saturday and Sunday, mark the weekend columns.
    beginResetModel();
    m_days.clear();
    m_weekend.clear();
    const int n = m_manager->LoadedDaysCount();
    for (int i = 0; i < n; ++i) {
        const QDate d = m_manager->LoadedFrom().addDays(i);
        m_days.append(d);
        m_weekend.append(d.dayOfWeek() >= 6);
    }
    m_rows = m_manager->UsersCount();
    endResetModel();
}

void TMonthGridModel::rowsEdited(int first, int last)
{
    if (m_rows == 0)
        return;
    // first > last means every row; the bounds are then clamped to the existing rows.
    if (first > last) {
        first = 0;
        last = m_rows - 1;
    }
    Q_EMIT dataChanged(index(std::max(0, first), FirstDayColumn), index(std::min(last, m_rows - 1), columnCount() - 1),
                       {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

bool TMonthGridModel::isWeekend(int column) const
{
    return m_weekend.value(column - FirstDayColumn, false);
}

int TMonthGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TMonthGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FirstDayColumn + int(m_days.size());
}

QVariant TMonthGridModel::data(const QModelIndex& index, int role) const
{
    const TScheduleManager::TScheduleUser* u = m_manager->UserByIndex(index.row());
    if (!u || !index.isValid())
        return {};
    const int column = index.column();
    if (column < FirstDayColumn) {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (column) {
        case IDColumn: return u->ID;
        case DepartmentColumn: return u->Department;
        default: return u->Name;
        }
    }
    const int day = column - FirstDayColumn;
    // An employee may hold fewer schedule entries than there are day columns; those cells stay
    // empty.
    if (day >= u->Schedules.size())
        return {};
    const TScheduleManager::TSchedule_& d = u->Schedules.at(day);
    switch (role) {
    case Qt::DisplayRole: return m_manager->ScheduleCaptionByID(d.ShownScheduleID());
    case Qt::EditRole: return m_manager->ScheduleIndexByID(d.ShownScheduleID());
    case Qt::BackgroundRole:
        // A pending edit outranks the weekend tint; a plain weekday cell leaves the colour to the
        // view.
        if (d.Edited)
            return m_pendingBg;
        if (m_weekend.at(day))
            return m_weekendBg;
        return {};
    case Qt::ForegroundRole:
        if (d.Edited)
            return m_pendingFg;
        if (m_weekend.at(day))
            return m_weekendFg;
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant TMonthGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section >= FirstDayColumn) {
        const QDate d = dayOf(section);
        if (role == Qt::DisplayRole)
            return d.day();
        if (role == Qt::BackgroundRole && isWeekend(section))
            return m_weekendBg;
        if (role == Qt::ForegroundRole && isWeekend(section))
            return m_weekendFg;
        if (role == Qt::ToolTipRole)
            return d.toString(QStringLiteral("dddd, dd.MM.yyyy"));
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case IDColumn: return QStringLiteral("ID");
    case DepartmentColumn: return ResStr(Rs::MgColDepartment);
    default: return ResStr(Rs::MgColName);
    }
}

Qt::ItemFlags TMonthGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() >= FirstDayColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TMonthGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() < FirstDayColumn)
        return false;
    const TScheduleManager::TScheduleUser* u = m_manager->UserByIndex(index.row());
    const int day = index.column() - FirstDayColumn;
    bool ok = false;
    const int shiftIndex = value.toInt(&ok);
    // The value must convert to an int that is a valid position in the manager's shift list;
    // anything else is refused without touching the manager.
    if (!u || day >= u->Schedules.size() || !ok || shiftIndex < 0 || shiftIndex >= m_manager->Schedules().size())
        return false;
    const qint32 id = qint32(m_manager->Schedules().at(shiftIndex).ID);
    // Picking the shift already shown is not an edit: nothing reaches the manager and false is
    // returned.
    if (id == u->Schedules.at(day).ShownScheduleID())
        return false;
    // The same day is passed as both ends of the range, so only that one day of that employee
    // changes.
    m_manager->EditUsers(index.row(), day, day, id);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole, Qt::ForegroundRole});
    return true;
}

void TMonthGridModel::sort(int column, Qt::SortOrder order)
{
    if (m_rows < 2 || column < 0 || column >= columnCount())
        return;
    // rows starts as 0..m_rows-1 and becomes the new order, where rows[i] is the old row that ends
    // up at position i.
    QList<int> rows(m_rows);
    std::iota(rows.begin(), rows.end(), 0);
    QCollator collator;
    // Numeric mode puts "9" before "10"; department, name and day captions all compare as the text
    // that data returns.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&](int a, int b) {
        const TScheduleManager::TScheduleUser* ua = m_manager->UserByIndex(a);
        const TScheduleManager::TScheduleUser* ub = m_manager->UserByIndex(b);
        if (column == IDColumn)
            return ua->ID < ub->ID;
        return collator.compare(data(this->index(a, column)).toString(), data(this->index(b, column)).toString()) < 0;
    };
    // Descending order swaps the arguments instead of negating the result, so equal rows still
    // keep their current order under stable_sort.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
    QList<quint32> ids;
    ids.reserve(m_rows);
    for (int r : rows)
        ids.append(m_manager->UserByIndex(r)->ID);
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read after layoutAboutToBeChanged and before the manager reorders, so
    // they still carry the old row numbers.
    const QModelIndexList before = persistentIndexList();
    m_manager->ReorderUsers(ids);
    // Old row -> new row, for the selection and the current cell.
    QList<int> newRow(m_rows);
    // This inverts the permutation. With rows {2,0,1}, old row 2 goes to 0, old row 0 goes to 1
    // and old row 1 goes to 2.
    for (int i = 0; i < m_rows; ++i)
        newRow[rows.at(i)] = i;
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRow.value(i.row(), i.row()), i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
