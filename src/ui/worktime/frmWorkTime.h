#pragma once
// The work-time report window: how much each ticked employee worked in a
// period of at most 100 days, and how much of it was late, early, overtime,
// on a rest day or on a holiday.
//
// The operator ticks employees (one by one, by department, by job position,
// or the users selected in the main window), sets the counting options and
// asks (F5). The server answers one "report_worktime_advanced" with four
// tables; the window shows them in five views (summary, daily, detailed,
// second layout, first entry and last exit) and derives the per-day and
// per-employee sums, the second layout's overtime and the unspecified-time
// columns itself (WorkTimeFigures.h). Every view previews, prints and exports
// through the report engine (Ctrl+P).
//
// The day columns of the daily view follow the period that was asked for,
// whatever the pickers show when the answer arrives. The shift-finish
// setting travels as a 16-bit count of minutes, so its number is limited to
// 1092 hours or 65535 minutes and the window says so.
#include "ui/common/WindowBase.h"
#include "ui/reports/engine/ReportPreview.h"
#include "ui/worktime/WorkTimeFigures.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmWorkTime;
}
class QAction;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TDepartmentTreeModel;
class TWorkTimeGridModel;
class TWorkTimeUserModel;

class TfrmWorkTime : public TWindowBase<QWidget> {
    Q_OBJECT
public:
    // The window's tag, sent as ID_Tag (the request's MOD).
    static constexpr quint32 kTag = 256;
    // The longest period that can be asked for, in days between from and to.
    static constexpr int kMaxPeriodDays = 100;
    enum View { Common, Daily, Detail, Ver2, Filo };

    explicit TfrmWorkTime(QWidget* parent);
    ~TfrmWorkTime() override;

    // Unticks everyone, then ticks these users (the main list's selection).
    void selectUsers(const QList<quint64>& ids);
    void setTicked(quint32 id, bool on);
    QList<quint32> tickedIds() const;
    void markAll();
    void unmarkAll();
    void invertMarks();

    // "Генериране на справка" (F5).
    void acGenerateExecute();
    // "Добавяне на колони и изчисление".
    void btnAddColumnsClick();
    // "Преглед (Ctrl+P)": the preview of the visible view.
    void acPreviewExecute();
    // Brings a view's tab to the front.
    void showView(View view);
    // The preview while it is open.
    QWidget* currentPreview() const;

    // The report of a view as it is now, and its export choices.
    Report::Definition reportDefinition(View view) const;
    Report::ExportSettings exportSettings(View view) const;
    // The title of the printed table of the daily view (and of the others
    // when the customer variant prints every view as a table).
    QString tableTitle(View view) const;
    // The page-header line of the dedicated reports ("Interval_").
    QString intervalText() const;

    TWorkTimeGridModel* model(View view) const;
    QTableView* grid(View view) const;
    QAction* generateAction() const { return m_acGenerate; }
    QString deptSelected() const { return DeptSelected; }
    QString jobPositionSelected() const { return JPosSelected; }
    bool unspecifiedColumnsAdded() const { return Work_Unspecified_Cols_Added; }

protected:
    void onAnswer(const QString& uid, int code) override;
    void showEvent(QShowEvent* e) override;

private:
    void setupGrid(QTableView* grid, TWorkTimeGridModel* model);
    void retranslateTexts();
    void fillUsers();
    void fillJobPositions();
    void onPeriodChanged();
    void onQuickChoice(int index);
    void onShiftFinishChanged();
    void onUnitChanged(int unit);
    void onDepartmentSelected(const QModelIndex& index);
    void onJobPositionSelected(const QModelIndex& index);
    void onSearch(const QString& text);
    void searchView(View view, const QString& text);
    void updateActions();
    void showAnswer();
    void rebuildDaily();
    void rebuildDetail();
    QString selectedNodeText(const QStandardItemModel* model, const QModelIndex& current) const;
    QList<Report::Column> tableColumns(View view) const;

    std::unique_ptr<Ui::TfrmWorkTime> ui;
    TWorkTimeUserModel* m_users = nullptr;
    TDepartmentTreeModel* m_departments = nullptr;
    QStandardItemModel* m_jobPositions = nullptr;
    TWorkTimeGridModel* m_models[5] = {};
    QSortFilterProxyModel* m_proxies[5] = {};
    QAction* m_acGenerate = nullptr;
    QAction* m_acPreview = nullptr;
    QAction* m_acMarkAll = nullptr;
    QAction* m_acUnmarkAll = nullptr;
    QAction* m_acInvert = nullptr;

    QString DeptSelected;
    QString JPosSelected;
    bool fIsShowSchedule = false;
    bool Work_Unspecified_Cols_Added = false;
    bool rcvDeptStream = false;
    bool m_generating = false;
    QPointer<QObject> m_preview;
    QDate m_askedFrom;  // the period of the request on its way
    QDate m_askedTo;
    QDate m_shownFrom;  // the period of the answer shown
    QDate m_shownTo;
    std::vector<WorkTime::Unspecified> m_unspecified; // per daily row, once the columns are added
};
