#pragma once
// The day grid of the employee status window: one row per day of a year, each
// with the employee's reason of absence that day.
//
// A day keeps two reasons: the stored one (as last read from or confirmed by
// the server) and the new one (what the operator chose). Only days whose new
// reason differs from the stored one are changes; 0 is "no absence". A reason
// the reason list does not know keeps the text the server gave for it.
#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class TAbsenceDayModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDate, ColReason, ColumnCount };
    // Qt::EditRole of ColReason: the new reason's ID.

    struct Reason {
        qint32 id = 0;
        QString caption;
    };
    struct Day {
        QDate date;
        qint32 stored = 0;
        qint32 reason = 0; // the new reason
        QString text;      // shown for it
    };
    using Change = QPair<QDate, qint32>;

    explicit TAbsenceDayModel(QObject* parent = nullptr);

    // Rebuilds the rows from 1 January to 31 December, every day without a reason.
    void setYear(int year);
    int year() const { return m_year; }
    // The reasons offered (the first may be "no absence", ID 0).
    void setReasons(const QList<Reason>& reasons);
    const QList<Reason>& reasons() const { return m_reasons; }
    // The caption of a known reason; empty for 0 and for an unknown one.
    QString captionOf(qint32 id) const;
    // Edits by the operator are taken only while editable.
    void setEditable(bool on);
    bool editable() const { return m_editable; }

    const QList<Day>& days() const { return m_days; }
    int rowOf(const QDate& date) const;
    // Every day without a reason, stored and new (another employee is coming).
    void clearDays();
    // A day as the server keeps it: stored and new reason id, with its text
    // (a known reason shows its caption; 0 shows nothing).
    void setLoaded(int row, qint32 id, const QString& serverText);
    // The operator's choice for one day; false when nothing changed.
    bool setReason(int row, qint32 id);
    // The operator's choice for every day from..to (Saturdays and Sundays left
    // out when skipWeekend); the number of days whose new reason changed.
    int applyReason(const QDate& from, const QDate& to, qint32 id, bool skipWeekend);
    // The days whose new reason differs from the stored one, in date order.
    QList<Change> changes() const;
    bool hasChanges() const;
    // The server confirmed these days: they are stored now.
    void acceptSaved(const QList<Change>& saved);
    // Headers and weekday names after a change of language.
    void retranslate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The operator changed the new reason of one or more days.
    void edited();

private:
    void setDay(int row, qint32 id, const QString& text);
    QList<Day> m_days;
    QList<Reason> m_reasons;
    int m_year = 0;
    bool m_editable = false;
};
