#pragma once
// The chronological query window in its three modes (ReportKind):
//   0 chronological: every stay of each card holder in a period (entry, exit,
//     time spent), grouped by card holder with a total per holder; a single
//     non-modal window;
//   1 subscriptions: passes per subscriber ("Обобщена") and each pass
//     ("Подробна"); modal;
//   2 leave reasons: every absence (an exit and the return), with the reason
//     the operator types in the grid; optionally in real time (the last 480
//     minutes, refreshed whenever a known card holder's card is read); modal.
//
// Filters: the card holder (with a search box), sorting by name or screen
// name, department, job position, controller, the period, and "only working
// time" (the work-time controllers: those whose first or second reader is a
// work-time reader). The server pairs the passes; this window groups, totals,
// colours (see ChronologicalModels.h), previews, prints and exports them
// through the report engine.
//
// Leave reasons known so far are offered in the reason editor's drop-down
// (at most 16). A typed reason is sent as typed; it is added to the
// drop-down, cut to 30 characters, unless a known reason equals the cut text
// ignoring case, so the same long text is never added twice.
#include "ui/common/WindowBase.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmQueryChronological;
}
class TChronologicalModel;
class TTextTableModel;
class QTableView;

class TfrmQueryChronological : public TWindowBase<QWidget> {
    Q_OBJECT
public:
    // The right of each mode: 9, 33, 34.
    static int RightOf(int reportKind);
    TfrmQueryChronological(QWidget* parent, int reportKind);
    ~TfrmQueryChronological() override;

    const int ReportKind;

    // The default period for today: from the first of the month to today; on
    // the first day of a month, the whole previous month.
    static std::pair<QDate, QDate> DefaultPeriod(const QDate& today);
    // The reasons of the drop-down after typed was entered: typed (trimmed,
    // cut to 30 characters) in front unless empty or already known (ignoring
    // case); at most 16 kept.
    static QStringList ReasonsAfterTyping(const QStringList& known, const QString& typed);
    static constexpr int kReasonLength = 30;
    static constexpr int kDropDownCount = 15;

    // Selects a card holder in the user box (the main list's selection).
    void selectUser(quint64 id);
    // Runs the query of the mode (Ctrl+Q).
    void acQueryExecute();
    // Opens the preview of the visible grid.
    void acPreviewExecute();
    // Ticks or unticks real-time mode (mode 2).
    void setRealTime(bool on);
    bool realTime() const;
    // A card event of a known card holder was logged: windows in real-time
    // mode refresh (later, when a reason is being edited or a query runs).
    static void CardEventLogged();

    // The report texts: "Header1" (period, department, job position),
    // "Header2" (user, controller), "userCount" ("Всичко N", empty for 0),
    // and any other report variable by name (row: the dataset row of the
    // data variables).
    QString reportVariable(const QString& name, int row = -1) const;
    int employeeCount() const { return m_employees; }
    QStringList knownReasons() const { return m_reasons; }

    TChronologicalModel* resultModel() const;
    TTextTableModel* commonModel() const { return m_common; }
    TTextTableModel* detailsModel() const { return m_details; }
    QTableView* visibleGrid() const;

protected:
    void onAnswer(const QString& uid, int code) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setupMode();
    void setupGrid(QTableView* grid);
    void retranslateTexts();
    void fillUsers();
    void fillControllers();
    void fillDepartments();
    void fillJobPositions();
    void onSearchChanged(const QString& text);
    void onWorkTimeToggled(bool on);
    QString workTimeControllers() const;
    QString controllerFilter() const;
    void showStays();
    void showAbsences();
    void showSubscriptions();
    void onReasonEdited(int row, const QString& text);
    void onEditorClosed();
    void runRealTimeRefresh();
    void gridDoubleClicked(const QModelIndex& index);
    void showGridMenu(QTableView* grid, const QPoint& pos);
    QString userText(int row, bool details) const;

    std::unique_ptr<Ui::TfrmQueryChronological> ui;
    TChronologicalModel* m_stays = nullptr;    // KG
    TChronologicalModel* m_absences = nullptr; // KG3
    TTextTableModel* m_common = nullptr;       // AGrid1
    TTextTableModel* m_details = nullptr;      // AGrid2
    QStringList m_reasons;                     // the drop-down's known reasons
    int m_employees = 0;
    bool m_editing = false;          // a reason is being edited
    bool m_refreshDeferred = false;  // a real-time refresh waits for the edit or the running query
    bool m_realTimeQuery = false;    // the running query is a real-time refresh
    bool m_queryRunning = false;

    static QList<QPointer<TfrmQueryChronological>>& openWindows();
};
