#pragma once
// Working time of employees: the shift of every day of a period for one
// employee, or (tab "По отдели") the same days for every employee of a
// department, planned in a day grid and stored on "Приложи".
//
// The grid always belongs to the employee and the period it was loaded for:
// choosing another employee or period reloads it after a short pause (quick
// steps through the list load only the last one), and until that load is
// answered nothing can be stored, so days are never written for an employee
// or a period they were not read for. An answer to an older load than the
// last one is not shown.
//
// A day whose shift is not in the shift list shows as an unknown shift and is
// stored with its own shift ID (see ScheduleDayModel.h).
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QTimer>
#include <memory>

class QAction;
class QMenu;
class QTableView;
class TDepartmentTreeModel;
class THolderGridModel;
class TScheduleDayModel;

namespace Ui {
class TfrmScheduleUser;
}

class TfrmScheduleUser : public TWindowBase<QDialog> {
    Q_OBJECT
public:
    // userId: the employee selected at opening (-1 or unknown: none).
    explicit TfrmScheduleUser(QWidget* parent = nullptr, qint64 userId = -1);
    ~TfrmScheduleUser() override;

    // Milliseconds between choosing an employee or a period and loading it.
    inline static int loadDelayMs = 1000;

    // The quick choices of the period, in the order of the box.
    enum QuickPeriod { qpToday, qpCurrentMonth, qpNextMonth, qpFirstHalf, qpSecondHalf, qpYear, qpCount };
    static QPair<QDate, QDate> QuickPeriodRange(int choice, const QDate& today);
    // The choice whose period is exactly from..to; -1 when none.
    static int QuickPeriodOf(const QDate& from, const QDate& to, const QDate& today);
    // The current month; on the first day of a month, the previous month.
    static QPair<QDate, QDate> DefaultPeriod(const QDate& today);

    TScheduleDayModel* dayModel() const { return m_days; }
    THolderGridModel* commonModel() const { return m_common; }
    THolderGridModel* deptModel() const { return m_dept; }
    TDepartmentTreeModel* treeModel() const { return m_tree; }
    // The employee selected in the active tab's list (0 when none).
    quint32 selectedUser() const;
    // The employee the grid was loaded for (0 when none).
    quint32 gridUser() const { return m_gridUser; }
    // A load is waiting to start or for its answer: nothing can be stored.
    bool loading() const;
    bool selectDepartment(qint64 id);

    // The entries of the "Приложи" menu.
    QAction* saveAction() const { return m_acSave; }
    QAction* workdaysAction() const { return m_acWorkdays; }
    QAction* weekdayAction() const { return m_acWeekday; }
    QAction* everyDayAction() const { return m_acEveryDay; }
    // The weekday entry's text for the day of a grid row.
    static QString weekdayEntryText(const QDate& day);

protected:
    void onAnswer(const QString& uid, int code) override;
    void onNotice(const QString& name, int code) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TLoad {
        quint32 user;
        QDate from, to;
    };
    void retranslateTexts();
    void fillCommon();
    void buildTree();
    void buildShiftList();
    void departmentChanged();
    void employeeChanged();
    void periodEdited();
    void quickPeriodChosen(int choice);
    void startLoad();
    void showLoaded();
    void search(const QString& text);
    QTableView* activeList() const;
    void updateCommands();
    void acSaveExecute();
    void acWorkdaysExecute();
    void acWeekdayExecute();
    void acEveryDayExecute();
    void showApplyMenu();

    std::unique_ptr<Ui::TfrmScheduleUser> ui;
    TScheduleDayModel* m_days = nullptr;
    THolderGridModel* m_common = nullptr;
    THolderGridModel* m_dept = nullptr;
    TDepartmentTreeModel* m_tree = nullptr;
    QMenu* m_applyMenu = nullptr;
    QAction* m_acSave = nullptr;
    QAction* m_acWorkdays = nullptr;
    QAction* m_acWeekday = nullptr;
    QAction* m_acEveryDay = nullptr;
    QTimer m_loadTimer;
    QList<TLoad> m_loads;   // loads on their way, oldest first
    quint32 m_gridUser = 0;
    bool m_noShifts = false; // the shift list is empty: nothing can be stored
    bool m_settingDates = false;
};
