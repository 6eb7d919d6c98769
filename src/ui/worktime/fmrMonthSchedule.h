#pragma once
// The monthly schedule grid: shifts of many employees over a period of at
// most 40 days, one row per employee, one column per day. Changes stay
// pending (yellow) in the schedule manager until saved (F6 or "Запазване");
// F5 reloads. A day cell opens its shift list on F2 or a double click. The
// context menu (right click, the menu key or Shift+F10 at the current cell)
// fills a range for that employee or for all: a five-on, two-off rotation with
// one shift, or a shift template.
//
// Periods. Leaving a picker (or picking a day in its calendar) applies the
// pickers' period. The grid always shows the period the manager loaded; saving writes
// that period's days, whatever the pickers show meanwhile. A period change
// with pending changes asks to save them first: on Yes the new period is
// loaded once the save is confirmed (a refused save puts the pickers back and
// keeps the changes); on No the changes are dropped by the reload. A period
// over 40 days is refused and the pickers return to the previous one.
//
// Department change with pending changes asks the same question. On Yes the
// changes are saved and the chosen department is loaded after the answer; on
// No the box returns to the department shown, so the grid and the box never
// disagree and nothing is dropped unasked (refresh first to drop them).
//
// With the customer flag 0x0020 the window also imports a filled-in schedule
// workbook (the server reads it) and prepares the empty month workbook; the
// context menu offers the form-76 schedule sheet, opened after it is written.
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QModelIndex;
class TMonthGridModel;
class TScheduleManager;

namespace Ui {
class TfmrMain;
}

class TfmrMain : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    explicit TfmrMain(QWidget* parent = nullptr);
    ~TfmrMain() override;

    // The date the month box counts from (tests replace it).
    static std::function<QDate()>& today();
    // The month of the prepared workbook: month (1-12) within the twelve months
    // that start with the month before today's.
    static QDate PreparedMonth(int month, const QDate& today);

    TScheduleManager* manager() const { return m_manager; }
    TMonthGridModel* model() const { return m_model; }

    // The context menu for a cell of the grid (what a right click shows).
    std::unique_ptr<QMenu> contextMenuFor(const QModelIndex& index);

    void periodChanged();
    void departmentChanged();
    void refresh();
    void save();
    void importFile();
    void prepareFile();
    void exportForm76();

    // Pending shift changes are not dropped unasked: Escape, the close button
    // and a close from the program (an update's restart) ask first.
    void reject() override;

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    void changeEvent(QEvent* event) override;

private:
    void fillDepartments();
    void fillMonths();
    void rebuild();
    void updateStatus();
    qint64 chosenDepartment() const;
    void showPeriod(const QDate& from, const QDate& to);
    bool reload();
    void fillRange(bool all, int row, int startDay, qint32 shiftID);
    void fillRangeWithTemplate(bool all, int row, int startDay, int templateIndex);
    void saveThen(std::function<void()> afterSaved, std::function<void()> afterRefused);
    void showImportStatus(qint32 status);

    std::unique_ptr<Ui::TfmrMain> ui;
    TScheduleManager* m_manager = nullptr;
    TMonthGridModel* m_model = nullptr;
    QLabel* m_status[3] = {};
    int m_shownDepartment = 0;    // the box index the grid belongs to
    bool m_filling = false;
    std::function<void()> m_afterSaved, m_afterRefused;
};
