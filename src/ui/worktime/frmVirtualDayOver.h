#pragma once
// Virtual passages for the work-time computation: a service stop (a virtual
// exit, as a rule at the end of the shift) or a service start (a virtual
// entry) when an employee did not register the end or the start of a shift.
//
// Top: the period of the list of recorded virtual passages ("Вземи данни",
// F5; quick choice of this or the previous month), the list with its quick
// search in every column, removal (Del, confirmed) and its report. Below, two
// pages:
//  - "За служител": one employee, one day, at a chosen time or at the
//    employee's shift time (a stop by a shift over midnight is on the next
//    day);
//  - "За отдел" (right 30, and not under the one partner company's branding):
//    every employee of a department whose shift of the day qualifies
//    (VirtualDayRules.h), for one day or day by day over a period.
//
// Day changes are taken 500 ms after the last one (a quick second change is
// the one that counts). Shift times are asked per day and shown only on the
// page whose day they are. The period run is a chain of answers: the day's
// shift times, then the day's records, then the list, then the next day;
// a time-out, a lost link or a server error ends it with a message saying on
// which day it stopped.
//
// A single window (listed in the main window's window menu). The operator
// closing it is asked first; the program closing it (sign-out) is not.
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TfrmVirtualDayOver;
}
class QStandardItemModel;
class QTableView;
class QLineEdit;
class QLabel;

class TfrmVirtualDayOver : public TWindowBase<QWidget> {
    Q_OBJECT
public:
    // How long day changes are gathered before one is taken.
    static constexpr int kDayChangeDelayMs = 500;

    explicit TfrmVirtualDayOver(QWidget* parent = nullptr);
    ~TfrmVirtualDayOver() override;

    // Whether the department page is offered (right 30, branding).
    bool departmentPageShown() const;
    // The current time the department page qualifies against (tests replace it).
    void setNowSource(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Takes a waiting day change now (as the delay running out does).
    void flushDayChanges();
    bool dayChangePending() const;

    void btnGetDataClick();
    void btnSaveClick();     // the employee page
    void btnDeptSaveClick(); // the department page
    void btnRemoveClick();
    void btnReportClick();
    // "Изход" and Escape: asks, then closes.
    void btnCloseClick();
    void showDepartmentPage();

    bool periodRunning() const { return m_run.active; }
    QStandardItemModel* listModel() const { return m_list; }
    QStandardItemModel* userModel() const { return m_users; }
    QStandardItemModel* deptModel() const { return m_dept; }

protected:
    void onAnswer(const QString& uid, int code) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Page { User = 1, Dept = 2 };
    struct TDateAsk {
        QDate day;
        int pages = 0; // Page bits
    };
    enum class RunStep { None, Date, Add, List };
    struct TRun {
        bool active = false;
        QDate day, to;
        RunStep step = RunStep::None;
    };

    void retranslateTexts();
    void applyQuickChoice();
    void requestList();
    void requestDepartments();
    void askDate(const QDate& day, Page page);
    void userDayChanged();
    void deptReload();
    void fillDepartments();
    void fillUsers();
    void fillDeptRows();
    void fillList();
    void fillShifts(const QDate& day, int pages);
    void updateDeptCount();
    void updateShiftOption();
    void copyShiftTime();
    void updateWeekday(QLabel* label, const QDate& day);
    int userDirection() const;
    int deptDirection() const;
    QList<std::pair<QDateTime, quint32>> qualifyingRows() const;
    void sendDeptAdd();
    void startPeriodRun();
    void stopPeriodRun(int code);
    void runNext();
    void setDeptEnabled(bool on);
    void searchGrid(QTableView* view, const QString& text, bool anyColumn);
    QDateTime now() const;
    bool confirmClose();

    std::unique_ptr<Ui::TfrmVirtualDayOver> ui;
    QStandardItemModel* m_list = nullptr;
    QStandardItemModel* m_users = nullptr;
    QStandardItemModel* m_dept = nullptr;
    QTimer m_userDayTimer;
    QTimer m_deptDayTimer;
    QList<TDateAsk> m_dateAsks;
    Page m_addFrom = Page::User;
    qint64 m_deleting = -1;
    bool m_listAgain = false;
    bool m_closeConfirmed = false;
    int m_qualifying = 0;
    TRun m_run;
    std::function<QDateTime()> m_now;
};
