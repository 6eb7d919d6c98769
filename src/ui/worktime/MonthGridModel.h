#pragma once
// The monthly schedule grid's table: one row per employee of the schedule
// manager (row = the manager's employee index, always), the columns ID
// (hidden), department, name, then one column per day of the loaded period.
//
// A day cell shows the pending shift while the day is edited, else the stored
// one; its edit value is the shift's index in the manager's shift list (-1 for
// a shift the list does not know), so shifts with equal names stay apart.
// Setting an index edits that one day in the manager.
//
// Sorting reorders the manager's employees (ReorderUsers), so rows and
// employee indexes stay equal.
//
// Colours come from the palette given (weekend columns, pending cells), with
// a text colour chosen for contrast, so they stay readable in dark themes.
#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QList>
#include <QPalette>

class TScheduleManager;

class TMonthGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IDColumn = 0, DepartmentColumn = 1, NameColumn = 2, FirstDayColumn = 3 };

    explicit TMonthGridModel(TScheduleManager* manager, QObject* parent = nullptr);

    // Rebuilds rows and day columns from the manager (after a load).
    void reload();
    // Rows changed by an edit of the manager (all rows when first > last).
    void rowsEdited(int first, int last);
    void setPalette(const QPalette& palette);

    int dayCount() const { return int(m_days.size()); }
    QDate dayOf(int column) const { return m_days.value(column - FirstDayColumn); }
    bool isWeekend(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static QColor contrastText(const QColor& background);

private:
    TScheduleManager* m_manager;
    QList<QDate> m_days;
    QList<bool> m_weekend;
    int m_rows = 0;
    QColor m_weekendBg, m_weekendFg, m_pendingBg, m_pendingFg;
};
