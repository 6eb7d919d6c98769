#pragma once
// The day grid of the employee schedule window: one row per day of a period,
// each with the shift planned for it.
//
// A row keeps the shift's ID, not its place in the shift list, so a shift the
// list does not know (deleted meanwhile, or the list not read yet) is shown as
// an unknown shift and written back with its own ID: it is never replaced by
// "не работи" behind the operator's back. The shift list's first entry is "не
// работи" (ID 0); an empty list shows "няма създадена смяна" (ID -1).
#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

class TScheduleDayModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDate, ColShift, ColumnCount };
    // Qt::EditRole of ColShift: the shift ID. ShiftIndexRole: its place in the
    // shift list (-1 for an unknown shift).
    static constexpr int ShiftIndexRole = Qt::UserRole + 1;

    struct Shift {
        QString name;
        qint32 id = 0;
    };
    struct Day {
        QDate date;
        qint32 shiftId = 0;
    };

    explicit TScheduleDayModel(QObject* parent = nullptr);

    // Rebuilds the rows for from..to, every day set to the first shift of the list.
    void setPeriod(const QDate& from, const QDate& to);
    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    // Replaces the shift list; the rows keep their shift IDs.
    void setShifts(const QList<Shift>& shifts);
    const QList<Shift>& shifts() const { return m_shifts; }
    int shiftIndexOf(qint32 id) const;
    // The shift's name, or "Неизвестна смяна (ID)" for an ID not in the list.
    QString shiftCaption(qint32 id) const;

    const QList<Day>& days() const { return m_days; }
    // The place of the next shift (after current, wrapping to the start) whose
    // name begins with letter, ignoring case; -1 when none.
    int nextShiftByLetter(int current, QChar letter) const;
    // The row of that date, -1 when the period has none.
    int rowOf(const QDate& date) const;
    void setShift(int row, qint32 id);
    // Copies the shift of row source to every row for which take(date) is true.
    template <class Pred>
    void copyShift(int source, Pred take)
    {
        if (source < 0 || source >= m_days.size())
            return;
        const qint32 id = m_days.at(source).shiftId;
        for (int r = 0; r < m_days.size(); ++r)
            if (take(m_days.at(r).date))
                m_days[r].shiftId = id;
        if (!m_days.isEmpty())
            Q_EMIT dataChanged(index(0, ColShift), index(int(m_days.size()) - 1, ColShift));
    }
    // Texts set in code are built again (language change).
    void retranslate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Shift> m_shifts;
    QList<Day> m_days;
    QDate m_from, m_to;
};
