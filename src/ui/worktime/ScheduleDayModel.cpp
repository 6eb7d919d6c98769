/*
 * Keeps a list of days, each holding a shift ID, next to a separate shift list. Names, list
 * positions and the unknown-shift colour are looked up from the ID on every data call, so
 * replacing the shift list only needs a refresh signal. setPeriod gives each new row the list's
 * first shift, so the shift list should be set before the period. Views edit either by shift ID
 * (EditRole) or by list position (ShiftIndexRole).
 */
#include "ui/worktime/ScheduleDayModel.h"

#include "app/Helpers.h"
#include "platform/ResStrings.h"

#include <QColor>

TScheduleDayModel::TScheduleDayModel(QObject* parent) : QAbstractTableModel(parent) {}

void TScheduleDayModel::setPeriod(const QDate& from, const QDate& to)
{
    beginResetModel();
    m_from = from;
    m_to = to;
    m_days.clear();
    // With an empty shift list, new days get ID 0. A from later than to, or an invalid date,
    // leaves zero rows, while from and to are still stored.
    const qint32 first = m_shifts.isEmpty() ? 0 : m_shifts.first().id;
    if (from.isValid() && to.isValid())
        for (QDate d = from; d <= to; d = d.addDays(1))
            m_days.append({d, first});
    endResetModel();
}

void TScheduleDayModel::setShifts(const QList<Shift>& shifts)
{
    m_shifts = shifts;
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, ColShift), index(int(m_days.size()) - 1, ColShift));
}

int TScheduleDayModel::shiftIndexOf(qint32 id) const
{
    for (int i = 0; i < m_shifts.size(); ++i)
        if (m_shifts.at(i).id == id)
            return i;
    return -1;
}

QString TScheduleDayModel::shiftCaption(qint32 id) const
{
    const int i = shiftIndexOf(id);
    return i >= 0 ? m_shifts.at(i).name : ResStr(Rs::ScheduleUnknownShift).arg(id);
}

int TScheduleDayModel::nextShiftByLetter(int current, QChar letter) const
{
    const int n = int(m_shifts.size());
    const QChar wanted = letter.toCaseFolded();
    for (int step = 1; step <= n; ++step) {
        // The search starts after current and wraps, so the current shift is tried last: with 4
        // shifts and current 1 the order is 2, 3, 0, 1. A current of -1 starts at 0, and an empty
        // list returns -1.
        const int i = ((current < 0 ? -1 : current) + step + n) % n;
        const QString name = m_shifts.at(i).name.trimmed();
        if (!name.isEmpty() && name.at(0).toCaseFolded() == wanted)
            return i;
    }
    return -1;
}

int TScheduleDayModel::rowOf(const QDate& date) const
{
    if (!date.isValid() || !m_from.isValid() || date < m_from || date > m_to)
        return -1;
    // The row is the day offset from the period start, checked again against the row count.
    const int row = int(m_from.daysTo(date));
    return row < m_days.size() ? row : -1;
}

void TScheduleDayModel::setShift(int row, qint32 id)
{
    // Out-of-range rows and an unchanged ID emit no signal.
    if (row < 0 || row >= m_days.size() || m_days.at(row).shiftId == id)
        return;
    m_days[row].shiftId = id;
    Q_EMIT dataChanged(index(row, ColShift), index(row, ColShift));
}

void TScheduleDayModel::retranslate()
{
    // Every cell and the header are re-read, so texts from ResStr and the weekday names follow the
    // new language.
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_days.size()) - 1, ColumnCount - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int TScheduleDayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_days.size());
}

int TScheduleDayModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TScheduleDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    const Day& d = m_days.at(index.row());
    if (index.column() == ColDate) {
        if (role == Qt::DisplayRole)
            return d.date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                   + WeekdayName(d.date.dayOfWeek(), false);
        if (role == Qt::EditRole)
            return d.date;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return shiftCaption(d.shiftId);
    case Qt::EditRole:
        return d.shiftId;
    case ShiftIndexRole:
        return shiftIndexOf(d.shiftId);
    case Qt::ForegroundRole:
        // A shift ID missing from the list is drawn in dark red.
        if (shiftIndexOf(d.shiftId) < 0)
            return QColor(Qt::darkRed);
        return {};
    default:
        return {};
    }
}

bool TScheduleDayModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ColShift || index.row() >= m_days.size())
        return false;
    if (role == ShiftIndexRole) {
        const int i = value.toInt();
        // List positions are range-checked, while EditRole accepts any ID, so an unknown ID can be
        // written on purpose. Both paths return true even when the ID was already set.
        if (i < 0 || i >= m_shifts.size())
            return false;
        setShift(index.row(), m_shifts.at(i).id);
        return true;
    }
    if (role == Qt::EditRole) {
        setShift(index.row(), value.toInt());
        return true;
    }
    return false;
}

QVariant TScheduleDayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == ColDate ? ResStr(Rs::ScheduleColDate) : ResStr(Rs::ScheduleColShift);
}

Qt::ItemFlags TScheduleDayModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColShift)
        f |= Qt::ItemIsEditable;
    return f;
}
