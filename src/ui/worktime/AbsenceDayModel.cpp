/*
 * Holds one row per day of a year, with two reason IDs per day: stored and new. setYear builds the
 * rows. setReasons supplies captions. clearDays and setLoaded write what the server keeps, setting
 * both IDs. Operator edits through setData, setReason or applyReason change only the new ID and
 * emit edited. changes() lists days whose IDs differ, and acceptSaved copies the confirmed IDs
 * into stored, after which those days stop counting as changes.
 */
#include "ui/worktime/AbsenceDayModel.h"

#include "app/Helpers.h"
#include "platform/ResStrings.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QGuiApplication>

TAbsenceDayModel::TAbsenceDayModel(QObject* parent) : QAbstractTableModel(parent) {}

void TAbsenceDayModel::setYear(int year)
{
    // A reset is needed because the row count changes: 365 or 366.
    beginResetModel();
    m_year = year;
    m_days.clear();
    const QDate first(year, 1, 1), last(year, 12, 31);
    // An invalid year leaves the model with no rows.
    if (first.isValid())
        for (QDate d = first; d <= last; d = d.addDays(1))
            m_days.append(Day{d, 0, 0, QString()});
    endResetModel();
}

void TAbsenceDayModel::setReasons(const QList<Reason>& reasons)
{
    m_reasons = reasons;
    // Days with a known reason show its caption as the list gives it now.
    for (int r = 0; r < m_days.size(); ++r) {
        const QString caption = captionOf(m_days.at(r).reason);
        if (!caption.isEmpty())
            m_days[r].text = caption;
    }
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, ColReason), index(int(m_days.size()) - 1, ColReason));
}

QString TAbsenceDayModel::captionOf(qint32 id) const
{
    // 0 always gives an empty caption, even if the list names a reason 0.
    if (id == 0)
        return {};
    for (const Reason& r : m_reasons)
        if (r.id == id)
            return r.caption;
    return {};
}

void TAbsenceDayModel::setEditable(bool on)
{
    if (m_editable == on)
        return;
    m_editable = on;
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, ColReason), index(int(m_days.size()) - 1, ColReason));
}

int TAbsenceDayModel::rowOf(const QDate& date) const
{
    if (m_days.isEmpty() || !date.isValid())
        return -1;
    // The row is the day's offset from 1 January: in a leap year, 1 March is row 31 + 29 = 60.
    const qint64 row = m_days.first().date.daysTo(date);
    return row >= 0 && row < m_days.size() ? int(row) : -1;
}

void TAbsenceDayModel::clearDays()
{
    for (Day& d : m_days) {
        // Both IDs are cleared, so hasChanges() is false afterwards.
        d.stored = 0;
        d.reason = 0;
        d.text.clear();
    }
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_days.size()) - 1, ColumnCount - 1));
}

void TAbsenceDayModel::setLoaded(int row, qint32 id, const QString& serverText)
{
    if (row < 0 || row >= m_days.size())
        return;
    Day& d = m_days[row];
    d.stored = id;
    d.reason = id;
    const QString caption = captionOf(id);
    // 0 shows nothing, a known ID shows its caption, and an unknown one shows serverText.
    d.text = id == 0 ? QString() : caption.isEmpty() ? serverText : caption;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TAbsenceDayModel::setDay(int row, qint32 id, const QString& text)
{
    // Callers pass a row already checked to be in range.
    Day& d = m_days[row];
    d.reason = id;
    d.text = text;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool TAbsenceDayModel::setReason(int row, qint32 id)
{
    // Choosing the reason a day already has returns false and emits nothing.
    if (row < 0 || row >= m_days.size() || m_days.at(row).reason == id)
        return false;
    setDay(row, id, captionOf(id));
    // Only operator paths emit edited; setLoaded and acceptSaved never do.
    Q_EMIT edited();
    return true;
}

int TAbsenceDayModel::applyReason(const QDate& from, const QDate& to, qint32 id, bool skipWeekend)
{
    int changed = 0;
    const QString caption = captionOf(id);
    for (int r = 0; r < m_days.size(); ++r) {
        const QDate d = m_days.at(r).date;
        // dayOfWeek 6 and 7 are Saturday and Sunday. Days that already have this reason are
        // neither rewritten nor counted.
        if (d < from || d > to || (skipWeekend && d.dayOfWeek() > 5) || m_days.at(r).reason == id)
            continue;
        setDay(r, id, caption);
        ++changed;
    }
    if (changed > 0)
        Q_EMIT edited();
    return changed;
}

QList<TAbsenceDayModel::Change> TAbsenceDayModel::changes() const
{
    QList<Change> out;
    for (const Day& d : m_days)
        if (d.reason != d.stored && d.reason >= 0)
            out.append({d.date, d.reason});
    return out;
}

bool TAbsenceDayModel::hasChanges() const
{
    for (const Day& d : m_days)
        if (d.reason != d.stored && d.reason >= 0)
            return true;
    return false;
}

void TAbsenceDayModel::acceptSaved(const QList<Change>& saved)
{
    for (const Change& c : saved) {
        const int row = rowOf(c.first);
        // Dates outside the year are skipped.
        if (row < 0)
            continue;
        // Only the stored ID is updated; a day edited again since the save still differs and stays
        // a change.
        m_days[row].stored = c.second;
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void TAbsenceDayModel::retranslate()
{
    // The date column includes the weekday name, so it is refreshed too.
    if (!m_days.isEmpty())
        Q_EMIT dataChanged(index(0, ColDate), index(int(m_days.size()) - 1, ColDate));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int TAbsenceDayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_days.size());
}

int TAbsenceDayModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAbsenceDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    const Day& d = m_days.at(index.row());
    // Saturday and Sunday rows are tinted in both columns.
    if (role == Qt::BackgroundRole && d.date.dayOfWeek() > 5)
        return QGuiApplication::palette().brush(QPalette::AlternateBase);
    if (index.column() == ColDate) {
        if (role == Qt::DisplayRole)
            return d.date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                   + WeekdayName(d.date.dayOfWeek(), false);
        // The QDate itself, for sorting and editors.
        if (role == Qt::EditRole)
            return d.date;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return d.text;
    case Qt::EditRole:
        return d.reason;
    case Qt::FontRole:
        // A day not saved yet stands out.
        if (d.reason != d.stored) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

bool TAbsenceDayModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the reason column takes edits, and only while editable.
    if (!m_editable || !index.isValid() || index.column() != ColReason || role != Qt::EditRole)
        return false;
    bool ok = false;
    const qint32 id = value.toInt(&ok);
    if (!ok)
        return false;
    // Returns true even when the day already had that reason.
    setReason(index.row(), id);
    return true;
}

QVariant TAbsenceDayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Any other section gets the reason header.
    return section == ColDate ? ResStr(Rs::AbsColDate) : ResStr(Rs::AbsColReason);
}

Qt::ItemFlags TAbsenceDayModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColReason && m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}
