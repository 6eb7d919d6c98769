/*
 * Query window for three reports chosen by the kind, clamped to 0 to 2. Kind 0 shows chronological
 * stays, kind 1 shows subscriptions in a summary grid and a detail grid, and kind 2 shows absences
 * with editable leave reasons and an optional real-time mode. The user, department, job position,
 * controller and period filters feed acQueryExecute, which sends the matching client request
 * through ask. onAnswer dispatches answers by uid to refill filter boxes, the reason list or one
 * of the models. m_queryRunning, m_refreshDeferred and m_editing defer a real-time refresh while a
 * query runs or a reason editor is open. reportVariable serves captions and cell texts to
 * acPreviewExecute's printed layout. A static list of open windows lets CardEventLogged reach
 * every window in real-time mode.
 */
#include "ui/reports/frmQueryChronological.h"

#include "app/DM.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "model/QueryChronological.h"
#include "model/ReportAbonamenti.h"
#include "model/UserList.h"
#include "platform/DateTimeText.h"
#include "ui/reports/ChronologicalModels.h"
#include "ui/reports/engine/ReportPreview.h"
#include "ui/reports/engine/ReportWindowState.h"
#include "wire/Uids.h"
#include "ui_frmQueryChronological.h"

#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace {

// Length of the real-time window. acQueryExecute asks for the 480 minutes, eight hours, up to now.
constexpr int kRealTimeMinutes = 480;
// Settings section for the window state and the open-after-export choice.
const char* const kSection = Setting::Window::ChronologicalQuery;

// The reason cell's editor: an editable drop-down of the known reasons, at
// most 30 characters typed.
class TReasonDelegate : public QStyledItemDelegate {
public:
    // The reasons function is called at each editor creation, so the drop-down always shows the
    // current list.
    TReasonDelegate(std::function<QStringList()> reasons, QObject* parent)
        : QStyledItemDelegate(parent), m_reasons(std::move(reasons))
    {
    }
    // Optional callback run on editor creation. The window uses it to set m_editing.
    std::function<void()> onOpen;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cbReasonEditor"));
        box->setEditable(true);
        // NoInsert keeps typed text out of this editor's items. The window keeps its own list
        // through ReasonsAfterTyping instead.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxVisibleItems(TfrmQueryChronological::kDropDownCount);
        box->addItems(m_reasons());
        box->lineEdit()->setMaxLength(TfrmQueryChronological::kReasonLength);
        if (onOpen)
            onOpen();
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        box->setEditText(index.data(Qt::EditRole).toString());
        // Selecting all lets typing replace the old reason.
        box->lineEdit()->selectAll();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // currentText covers both a typed and a picked reason.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    std::function<QStringList()> m_reasons;
};

// Joins the parts with single spaces and the screen name in brackets. For example, A, B, C and x
// give "A B C (x)". An empty middle part leaves two spaces.
QString joinName(const QString& first, const QString& middle, const QString& last, const QString& screen)
{
    return first + QLatin1Char(' ') + middle + QLatin1Char(' ') + last + QStringLiteral(" (") + screen +
           QLatin1Char(')');
}

} // namespace

// A function-local static created on first use. QPointer entries read as null once their window is
// destroyed.
QList<QPointer<TfrmQueryChronological>>& TfrmQueryChronological::openWindows()
{
    static QList<QPointer<TfrmQueryChronological>> all;
    return all;
}

// Any kind other than 1 or 2 gets the chronological report right.
int TfrmQueryChronological::RightOf(int reportKind)
{
    switch (reportKind) {
    case 1:
        return rightSubscriptionsReport;
    case 2:
        return rightAbsenceReasonsReport;
    default:
        return rightChronologicalReport;
    }
}

std::pair<QDate, QDate> TfrmQueryChronological::DefaultPeriod(const QDate& today)
{
    // On the first of a month the default is the whole previous month, so 1 April gives 1 March to
    // 31 March. Otherwise it runs from the first of the month to today, so 17 April gives 1 April
    // to 17 April.
    if (today.day() == 1) {
        const QDate first = today.addMonths(-1);
        return {first, today.addDays(-1)};
    }
    return {QDate(today.year(), today.month(), 1), today};
}

QStringList TfrmQueryChronological::ReasonsAfterTyping(const QStringList& known, const QString& typed)
{
    // Compared after the cut, so a long text is recognised the next time.
    const QString reason = typed.trimmed().left(kReasonLength);
    QStringList out = known;
    if (!reason.isEmpty() && !known.contains(reason, Qt::CaseInsensitive))
        out.prepend(reason);
    // A new reason goes to the front, and the list is cut from the end to kDropDownCount + 1
    // entries. A case-insensitive duplicate is neither added nor moved.
    while (out.size() > kDropDownCount + 1)
        out.removeLast();
    return out;
}

TfrmQueryChronological::TfrmQueryChronological(QWidget* parent, int reportKind)
    : TWindowBase<QWidget>(parent, RightOf(reportKind)), ReportKind(qBound(0, reportKind, 2)),
      ui(std::make_unique<Ui::TfrmQueryChronological>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("frmQueryChronological"));
    // Registered for CardEventLogged. The destructor removes it again.
    openWindows().append(this);

    // Stays and absences use TChronologicalModel, built with 0 and 2, the kinds that show them.
    // The two subscription grids use plain text models.
    m_stays = new TChronologicalModel(0, this);
    m_absences = new TChronologicalModel(2, this);
    m_common = new TTextTableModel(this);
    m_details = new TTextTableModel(this);
    // Column 0, the number, and column 5, the count, are marked as numbers in the summary.
    m_common->setNumberColumns({0, 5});
    m_details->setNumberColumns({0});
    ui->KG->setModel(m_stays);
    ui->KG3->setModel(m_absences);
    ui->AGrid1->setModel(m_common);
    ui->AGrid2->setModel(m_details);
    for (QTableView* g : {ui->KG, ui->KG3, ui->AGrid1, ui->AGrid2})
        setupGrid(g);

    // The lambda reads m_reasons at each editor creation, so updates from onAnswer and
    // onReasonEdited reach the next editor.
    auto* reasons = new TReasonDelegate([this] { return m_reasons; }, this);
    reasons->onOpen = [this] { m_editing = true; };
    ui->KG3->setItemDelegateForColumn(TChronologicalModel::ColReason, reasons);
    // Only KG3 overrides the NoEditTriggers that setupGrid sets. Double click or the edit key
    // opens the reason delegate where the model flags a cell editable.
    ui->KG3->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Closing the editor clears m_editing and releases a deferred refresh.
    connect(reasons, &QAbstractItemDelegate::closeEditor, this, &TfrmQueryChronological::onEditorClosed);
    connect(m_absences, &TChronologicalModel::reasonEdited, this, &TfrmQueryChronological::onReasonEdited);

    // Actions: Ctrl+Q from anywhere in the window, the grids' menu.
    addActions({ui->acQuery, ui->acPreview, ui->acOpenAfterExport});
    // WindowShortcut lets Ctrl+Q work from any child of this window.
    ui->acQuery->setShortcutContext(Qt::WindowShortcut);
    connect(ui->acQuery, &QAction::triggered, this, [this] {
        // The checks make Ctrl+Q do nothing in real-time mode, where setRealTime hides the button.
        if (ui->btnQuery->isEnabled() && ui->btnQuery->isVisible())
            acQueryExecute();
    });
    connect(ui->btnQuery, &QPushButton::clicked, this, &TfrmQueryChronological::acQueryExecute);
    connect(ui->acPreview, &QAction::triggered, this, &TfrmQueryChronological::acPreviewExecute);
    connect(ui->btnPreview, &QPushButton::clicked, this, &TfrmQueryChronological::acPreviewExecute);
    // The toggle writes straight to the stored setting, shared by every window of this section.
    ui->acOpenAfterExport->setChecked(ReportWindowState::openAfterExport(kSection));
    connect(ui->acOpenAfterExport, &QAction::toggled, this,
            [](bool on) { ReportWindowState::setOpenAfterExport(kSection, on); });
    // Escape closes the window, and closeEvent then commits an open reason editor.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(ui->eSearch, &QLineEdit::textChanged, this, &TfrmQueryChronological::onSearchChanged);
    connect(ui->cbWorkTime, &QCheckBox::toggled, this, &TfrmQueryChronological::onWorkTimeToggled);
    // This box is shown only in kind 2, and showAbsences returns at once for the other kinds.
    connect(ui->cbExitInWorkTime, &QCheckBox::toggled, this, [this] {
        if (realTime())
            runRealTimeRefresh();
        else
            showAbsences(); // the last answer again, through the new filter
    });
    connect(ui->cbRealTime, &QCheckBox::toggled, this, &TfrmQueryChronological::setRealTime);
    // Enter in a filter runs the query.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->eSearch, ui->cbUser, ui->cbDept, ui->cbJobPos,
                                                      ui->cController, ui->dtpFrom, ui->dtpTo})
        w->installEventFilter(this);

    // For example, opening on 1 April gives the whole of March.
    const auto [from, to] = DefaultPeriod(QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);

    // setupMode runs before the fills. In kind 2 it ticks work time, which reaches
    // onWorkTimeToggled but changes nothing while real time is off.
    setupMode();
    fillUsers();
    fillControllers();
    fillDepartments();
    fillJobPositions();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmQueryChronological::retranslateTexts);

    // The state is restored before the width check, so the restored width is the one compared.
    ReportWindowState::restore(this, kSection);
    // The leave reasons show their reason column without scrolling.
    if (ReportKind == 2) {
        // The start is 40 plus the widths of the visible columns. With the minimum widths 40, 200,
        // 150, 140, 150, 140 and 80, plus the reason's 200, and the marker and log id hidden, it
        // gives 40 + 1100 = 1140.
        int needed = 40;
        for (int c = 0; c < m_absences->columnCount(); ++c)
            needed += ui->KG3->isColumnHidden(c) ? 0 : ui->KG3->columnWidth(c);
        if (width() < needed)
            resize(needed, height());
    }

    setBusyWidgets({ui->btnQuery});
    // Departments, job positions and leave reasons are requested up front. Their answers come back
    // through onAnswer.
    if (ClientThread) {
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
        ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
        ask(QLatin1String(Uid::get_leave_reasons), [&] { return ClientThread->GetLeaveReasons(handle()); });
    }
}

TfrmQueryChronological::~TfrmQueryChronological()
{
    // The geometry is stored while the widgets still exist.
    ReportWindowState::store(this, kSection);
    openWindows().removeAll(QPointer<TfrmQueryChronological>(this));
    // The second removeAll drops entries of windows already destroyed, whose QPointers are null.
    openWindows().removeAll(QPointer<TfrmQueryChronological>());
    // The child widgets outlive this class while the base destroys them: their
    // last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmQueryChronological::setupGrid(QTableView* grid)
{
    grid->verticalHeader()->setVisible(false);
    // Fixed row heights: the view never measures 100,000 rows.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is one text line plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    // Grids start read-only. The constructor makes KG3's reason column editable afterwards.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { showGridMenu(grid, pos); });
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmQueryChronological::gridDoubleClicked);
}

void TfrmQueryChronological::setupMode()
{
    // The results page index equals the kind, so the form's pages must stay in the order 0, 1, 2.
    ui->pgResults->setCurrentIndex(ReportKind);
    switch (ReportKind) {
    case 0:
        ui->cbExitInWorkTime->hide();
        ui->cbRealTime->hide();
        break;
    case 1:
        ui->rbSortName->hide();
        ui->rbSortScreenName->hide();
        ui->cbWorkTime->hide();
        ui->cbExitInWorkTime->hide();
        ui->cbRealTime->hide();
        break;
    default:
        // Absences are counted on the work-time readers only.
        ui->cbWorkTime->setChecked(true);
        ui->cbWorkTime->hide();
        ui->cController->hide();
        ui->lblController->hide();
        break;
    }
    // Both grids hide the marker. KG3 also hides the log id, which showAbsences uses to keep the
    // selection.
    ui->KG->setColumnHidden(TChronologicalModel::ColMarker, true);
    ui->KG3->setColumnHidden(TChronologicalModel::ColMarker, true);
    ui->KG3->setColumnHidden(TChronologicalModel::ColLogId, true);
}

void TfrmQueryChronological::retranslateTexts()
{
    // Kind 0 keeps the title set in the form.
    if (ReportKind == 1)
        setWindowTitle(ResStr(Rs::ChronoCaptionAbonamenti));
    else if (ReportKind == 2)
        setWindowTitle(ResStr(Rs::ChronoCaptionLeaveReasons));
    if (ui->cbUser->count() > 0)
        ui->cbUser->setItemText(0, ResStr(Rs::ChronoAllUsers));

    const QString no = ResStr(Rs::ChronoColNo), user = ResStr(Rs::ChronoColUser), dt = ResStr(Rs::ChronoColDateTime);
    const QString in = ResStr(Rs::ChronoColRfidIn), out = ResStr(Rs::ChronoColRfidOut), stay = ResStr(Rs::ChronoColStay);
    // There are eight stay headers, the last one empty for the hidden marker.
    m_stays->setHeaders({no, user, in, dt, out, dt, stay, QString()});
    // An absence starts with an exit: the first pair is the exit.
    m_absences->setHeaders({no, user, out, dt, in, dt, stay, QString(), ResStr(Rs::ChronoColReason), QString()});
    const QStringList names{no, user, ResStr(Rs::ChronoColName), ResStr(Rs::ChronoColMiddleName),
                            ResStr(Rs::ChronoColFamilyName)};
    // The summary gets the five name headers plus the count. The details get them plus controller,
    // IP, RFID and date-time.
    m_common->setHeaders(names + QStringList{ResStr(Rs::ChronoColCount)});
    m_details->setHeaders(names + QStringList{ResStr(Rs::ChronoColController), ResStr(Rs::ChronoColIP),
                                              ResStr(Rs::ChronoColRFID), dt});

    // Wide enough for their captions and a date with seconds.
    const QFontMetrics fm = ui->KG->horizontalHeader()->fontMetrics();
    // The width is at least 140 pixels, or the sample date-time text plus 16 pixels of padding if
    // that is wider.
    const int dtWidth = qMax(140, fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    // Widths for columns 0 to 6 of both stay and absence grids. The reason column is set on its
    // own below.
    const int widths[] = {40, 200, 150, dtWidth, 150, dtWidth, qMax(80, fm.horizontalAdvance(stay) + 16)};
    for (QTableView* g : {ui->KG, ui->KG3})
        for (int c = 0; c < int(std::size(widths)); ++c)
            g->setColumnWidth(c, widths[c]);
    ui->KG3->setColumnWidth(TChronologicalModel::ColReason, 200);
    const int common[] = {30, 200, 120, 120, 120, 80};
    for (int c = 0; c < int(std::size(common)); ++c)
        ui->AGrid1->setColumnWidth(c, common[c]);
    const int details[] = {30, 200, 120, 120, 120, 160, 100, 120, 140};
    for (int c = 0; c < int(std::size(details)); ++c)
        ui->AGrid2->setColumnWidth(c, details[c]);
}

// --- Filters ------------------------------------------------------------------------

void TfrmQueryChronological::fillUsers()
{
    // Display text and user id, kept together through the sort.
    struct Item {
        QString text;
        quint64 id;
    };
    std::vector<Item> items;
    items.reserve(size_t(UserList().size()));
    for (const auto& u : UserList())
        items.push_back({joinName(u->FIRST_NAME(), u->SUR_NAME(), u->LAST_NAME(), u->MANDATORY_INFO()), u->ID()});
    // Names are sorted with Bulgarian collation, ignoring case.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return collator.compare(a.text, b.text) < 0; });
    // Signals are blocked while rebuilding. Entry 0, with id 0, is the all-users choice.
    QSignalBlocker block(ui->cbUser);
    ui->cbUser->clear();
    ui->cbUser->addItem(ResStr(Rs::ChronoAllUsers), quint64(0));
    for (const Item& i : items)
        ui->cbUser->addItem(i.text, i.id);
    ui->cbUser->setCurrentIndex(0);
}

void TfrmQueryChronological::selectUser(quint64 id)
{
    const int at = ui->cbUser->findData(id);
    if (at >= 0)
        ui->cbUser->setCurrentIndex(at);
}

void TfrmQueryChronological::onSearchChanged(const QString& text)
{
    // An empty search leaves the selection unchanged. Otherwise the first name containing the text
    // is selected, searching from item 1 so the all-users entry is skipped.
    if (text.isEmpty())
        return;
    for (int i = 1; i < ui->cbUser->count(); ++i)
        if (ui->cbUser->itemText(i).contains(text, Qt::CaseInsensitive)) {
            ui->cbUser->setCurrentIndex(i);
            return;
        }
}

void TfrmQueryChronological::fillControllers()
{
    ui->cController->clear();
    // The empty first entry has id 0. controllerFilter then sends the text "0".
    ui->cController->addItem(QString(), qint64(0));
    for (const auto& c : ControllerList())
        ui->cController->addItem(c->IP() + QLatin1Char(' ') + c->Description(), qint64(c->ID()));
}

void TfrmQueryChronological::fillDepartments()
{
    // The chosen department survives a refill, since this runs again when the department answer
    // arrives. If the id is gone, findData's -1 becomes entry 0.
    const qint64 keep = ui->cbDept->currentData().toLongLong();
    ui->cbDept->clear();
    ui->cbDept->addItem(QString(), qint64(0));
    // The list's first entry is the company itself.
    for (qsizetype i = 1; i < DepartmentList().size(); ++i)
        ui->cbDept->addItem(DepartmentList().at(i)->Dept_name(), qint64(DepartmentList().at(i)->ID()));
    ui->cbDept->setCurrentIndex(qMax(0, ui->cbDept->findData(keep)));
}

void TfrmQueryChronological::fillJobPositions()
{
    // Same keep-and-restore as departments, for the answer to the job position request.
    const qint64 keep = ui->cbJobPos->currentData().toLongLong();
    ui->cbJobPos->clear();
    ui->cbJobPos->addItem(QString(), qint64(0));
    for (const auto& p : PositionList())
        ui->cbJobPos->addItem(p->Description(), qint64(p->ID()));
    ui->cbJobPos->setCurrentIndex(qMax(0, ui->cbJobPos->findData(keep)));
}

void TfrmQueryChronological::onWorkTimeToggled(bool on)
{
    // In kind 0, ticking work time resets the controller box to its empty entry and locks it.
    // controllerFilter then sends the work-time list instead.
    if (ReportKind == 0) {
        if (on)
            ui->cController->setCurrentIndex(0);
        ui->cController->setEnabled(!on);
    }
    if (realTime())
        runRealTimeRefresh();
}

QString TfrmQueryChronological::workTimeControllers() const
{
    QStringList ids;
    // A controller is listed when RFID_WorkTime(1) or RFID_WorkTime(2) is set. The ids are joined
    // by commas, as in "3,7,12", and the result is empty when none qualify.
    for (const auto& c : ControllerList())
        if (c->RFID_WorkTime(1) || c->RFID_WorkTime(2))
            ids << QString::number(c->ID());
    return ids.join(QLatin1Char(','));
}

QString TfrmQueryChronological::controllerFilter() const
{
    // Kind 2 always sends the work-time list, and so does kind 0 with work time ticked. Otherwise
    // a single controller id is sent.
    if (ReportKind == 2 || (ReportKind == 0 && ui->cbWorkTime->isChecked()))
        return workTimeControllers();
    return QString::number(ui->cController->currentData().toLongLong());
}

// --- Query ---------------------------------------------------------------------------

void TfrmQueryChronological::acQueryExecute()
{
    if (!ClientThread)
        return;
    // While a query runs, a real-time request is remembered and replayed from onAnswer. Other
    // requests are dropped.
    if (m_queryRunning) {
        if (realTime())
            m_refreshDeferred = true;
        return;
    }
    const bool live = realTime();
    // Live refreshes keep the old rows until the answer arrives. Normal queries clear all four
    // models first.
    if (!live) {
        m_stays->clear();
        m_absences->clear();
        m_common->clear();
        m_details->clear();
    }
    ui->lblUsersCount->setText(QStringLiteral("-"));
    const qint64 user = ui->cbUser->currentData().toLongLong();
    const qint64 dept = ui->cbDept->currentData().toLongLong();
    const qint64 jobPos = ui->cbJobPos->currentData().toLongLong();
    const QString ctrls = controllerFilter();
    const QDate from = ui->dtpFrom->date(), to = ui->dtpTo->date();
    // Sort key 2 means screen name and 1 means name. Kind 1 hides the radio buttons and always
    // sends 1.
    const int orderBy = ReportKind != 1 && ui->rbSortScreenName->isChecked() ? 2 : 1;
    const quint32 hndl = handle();

    // The flags are set before sending, so anything arriving meanwhile sees the query as running.
    m_queryRunning = true;
    m_realTimeQuery = live;
    m_refreshDeferred = false;
    if (!live)
        ShowProgressNotice(this, ResStr(Rs::ChronoRetrieving));
    bool sent = false;
    if (ReportKind == 0) {
        sent = ask(QLatin1String(Uid::report_chronological), [&] {
            return ClientThread->ReportChronological(user, dept, jobPos, ctrls, from, to, orderBy, hndl, 0);
        });
    } else if (ReportKind == 1) {
        sent = ask(QLatin1String(Uid::report_abonamenti), [&] {
            return ClientThread->ReportAbonamenti(user, dept, jobPos, ctrls, from, to, orderBy, hndl, 0x4000);
        });
    } else {
        // Kind 2 sends full date-times, from the start of the first day to 23:59:59 of the last.
        // For example, 1 to 17 April gives 1 April 00:00:00 to 17 April 23:59:59. In real time
        // both ends become the last 480 minutes up to now.
        QDateTime d1 = from.startOfDay(), d2(to, QTime(23, 59, 59));
        if (live) {
            d2 = QDateTime::currentDateTime();
            d1 = d2.addSecs(-qint64(kRealTimeMinutes) * 60);
        }
        sent = ask(QLatin1String(Uid::report_leave_reasons), [&] {
            return ClientThread->ReportLeaveReasons(user, dept, jobPos, ctrls, d1, d2, orderBy, hndl);
        });
    }
    // An unsent request clears the running flag and the notice, so later queries are not blocked.
    if (!sent) {
        m_queryRunning = false;
        CloseProgressNotice();
    }
}

void TfrmQueryChronological::onAnswer(const QString& uid, int code)
{
    // Only the three report answers clear the running flag. Filter-list and reason-saving answers
    // leave it alone.
    const bool report = uid == QLatin1String(Uid::report_chronological) ||
                        uid == QLatin1String(Uid::report_abonamenti) ||
                        uid == QLatin1String(Uid::report_leave_reasons);
    if (report) {
        m_queryRunning = false;
        CloseProgressNotice();
    }
    if (code != ResultCode::Ready) {
        // On failure, the label that acQueryExecute set to "-" gets back the previous count.
        if (report)
            ui->lblUsersCount->setText(QString::number(m_employees));
        showFailure(code);
    } else if (uid == QLatin1String(Uid::getdepartmentstream)) {
        fillDepartments();
    } else if (uid == QLatin1String(Uid::job_position_list)) {
        fillJobPositions();
    } else if (uid == QLatin1String(Uid::get_leave_reasons)) {
        // Keeps at most kDropDownCount + 1 reasons, the same cap ReasonsAfterTyping applies.
        m_reasons = LeaveReasonTexts.mid(0, kDropDownCount + 1);
    } else if (uid == QLatin1String(Uid::report_chronological)) {
        showStays();
    } else if (uid == QLatin1String(Uid::report_abonamenti)) {
        showSubscriptions();
    } else if (uid == QLatin1String(Uid::report_leave_reasons)) {
        showAbsences();
    }
    // A refresh deferred during this query is replayed on the next event-loop turn, after this
    // handler returns. Failed answers also trigger the replay.
    if (report && m_refreshDeferred && realTime())
        QTimer::singleShot(0, this, &TfrmQueryChronological::runRealTimeRefresh);
}

void TfrmQueryChronological::showStays()
{
    std::vector<const TQueryChronological*> records;
    records.reserve(size_t(ChronologicalList().size()));
    for (const auto& r : ChronologicalList())
        records.push_back(r.get());
    // A progress notice is shown only above 1000 records. fillStays returns the employee count
    // shown in the label.
    if (records.size() > 1000)
        ShowProgressNotice(this, ResStr(Rs::ChronoProcessing), int(records.size()));
    m_employees = m_stays->fillStays(records, ResStr(Rs::ChronoTotalTime));
    ui->lblUsersCount->setText(QString::number(m_employees));
    CloseProgressNotice();
}

void TfrmQueryChronological::showAbsences()
{
    if (ReportKind != 2)
        return;
    // The selected absence stays selected across refreshes.
    const QModelIndex current = ui->KG3->currentIndex();
    // The selected row is remembered by its log id, 0 when nothing is selected, and searched again
    // after the rebuild. If the row is gone, the selection is not restored.
    const qint64 keep = current.isValid() ? m_absences->row(current.row()).logId : 0;
    std::vector<const TQueryLeaveReasons*> records;
    records.reserve(size_t(LeaveReasonsReportList().size()));
    for (const auto& r : LeaveReasonsReportList())
        records.push_back(r.get());
    m_absences->fillAbsences(records, ui->cbExitInWorkTime->isChecked());
    // Absences show no employee count. With m_employees at 0, reportVariable's usercount prints
    // nothing.
    m_employees = 0;
    ui->lblUsersCount->setText(QStringLiteral("0"));
    if (keep != 0)
        for (int r = 0; r < m_absences->rows(); ++r)
            if (m_absences->row(r).logId == keep) {
                // The same column as before is selected in the found row.
                ui->KG3->setCurrentIndex(m_absences->index(r, current.column()));
                break;
            }
}

void TfrmQueryChronological::showSubscriptions()
{
    std::vector<QStringList> common, details;
    common.reserve(size_t(AbonamentiCommonList().size()));
    for (const auto& c : AbonamentiCommonList())
        common.push_back({QString::number(common.size() + 1), c->MandatoryInfo, c->FirstName, c->SurName,
                          c->LastName, QString::number(c->Count)});
    details.reserve(size_t(AbonamentiDetailsList().size()));
    for (const auto& d : AbonamentiDetailsList())
        details.push_back({QString::number(details.size() + 1), d->MandatoryInfo, d->FirstName, d->SurName,
                           d->LastName, d->Descr, d->IP, d->RFID,
                           DateTimeText::formatDateTime(ReadRules::ToQDateTime(d->date_time_))});
    // The employee count is the number of summary rows.
    m_employees = int(common.size());
    m_common->setRows(std::move(common));
    m_details->setRows(std::move(details));
    ui->lblUsersCount->setText(QString::number(m_employees));
}

// --- Leave reasons and real time ---------------------------------------------------------

void TfrmQueryChronological::onReasonEdited(int row, const QString& text)
{
    // Rows with log id 0 are not saved. The answer reaches onAnswer, where a Ready code matches no
    // branch and a failure is shown. The reason list is updated either way.
    const qint64 logId = m_absences->row(row).logId;
    if (ClientThread && logId != 0)
        ask(QLatin1String(Uid::set_leave_reasons), [&] { return ClientThread->SetLeaveReasons(logId, text, handle()); });
    m_reasons = ReasonsAfterTyping(m_reasons, text);
}

void TfrmQueryChronological::onEditorClosed()
{
    m_editing = false;
    // m_editing is cleared first, so the replayed runRealTimeRefresh is not deferred again.
    if (m_refreshDeferred && realTime())
        // After the editor is gone: the refresh replaces the rows.
        QTimer::singleShot(0, this, &TfrmQueryChronological::runRealTimeRefresh);
}

bool TfrmQueryChronological::realTime() const
{
    // Real time exists only in kind 2, whatever the box shows.
    return ReportKind == 2 && ui->cbRealTime->isChecked();
}

void TfrmQueryChronological::setRealTime(bool on)
{
    if (ReportKind != 2)
        return;
    // Lets code switch real time on or off. The actual work runs only on the re-entry, when box
    // and value agree.
    if (ui->cbRealTime->isChecked() != on) {
        ui->cbRealTime->setChecked(on); // comes back here through toggled
        return;
    }
    // Hiding the period and the button also disables Enter and Ctrl+Q, since both check the
    // button's visibility.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblFrom, ui->dtpFrom, ui->lblTo, ui->dtpTo, ui->btnQuery})
        w->setVisible(!on);
    if (on) {
        runRealTimeRefresh();
    } else {
        // Switching off drops any pending refresh.
        m_refreshDeferred = false;
        m_realTimeQuery = false;
    }
}

void TfrmQueryChronological::runRealTimeRefresh()
{
    if (!realTime())
        return;
    // A busy window only records the request. onEditorClosed or onAnswer replays it later.
    if (m_editing || m_queryRunning) {
        m_refreshDeferred = true;
        return;
    }
    acQueryExecute();
}

void TfrmQueryChronological::CardEventLogged()
{
    // Walks every open window, skipping destroyed ones and those not in real time. Each window
    // defers the refresh itself if busy.
    for (const QPointer<TfrmQueryChronological>& w : openWindows())
        if (w && w->realTime())
            w->runRealTimeRefresh();
}

// --- Report ------------------------------------------------------------------------------

QTableView* TfrmQueryChronological::visibleGrid() const
{
    switch (ReportKind) {
    case 0:
        return ui->KG;
    case 1:
        // Kind 1 uses the grid of the current tab: the summary on tab 0, the details otherwise.
        return ui->pcAbonamenti->currentIndex() == 0 ? ui->AGrid1 : ui->AGrid2;
    default:
        return ui->KG3;
    }
}

TChronologicalModel* TfrmQueryChronological::resultModel() const
{
    return ReportKind == 2 ? m_absences : m_stays;
}

QString TfrmQueryChronological::userText(int row, bool details) const
{
    const TTextTableModel* m = details ? m_details : m_common;
    if (!details)
        return m->cell(row, 1);
    // Detail rows rebuild the "first middle last (screen)" name from columns 2, 3, 4 and 1.
    // Summary rows give column 1 alone.
    return joinName(m->cell(row, 2), m->cell(row, 3), m->cell(row, 4), m->cell(row, 1));
}

QString TfrmQueryChronological::reportVariable(const QString& name, int row) const
{
    // Names are compared in lower case, so "Header1" and "header1" match.
    const QString n = name.toLower();
    if (n == QLatin1String("header1")) {
        QString forPeriod = ResStr(Rs::ChronoForPeriod).trimmed();
        // The empty check keeps forPeriod[0] from being read on an empty text.
        if (!forPeriod.isEmpty())
            forPeriod[0] = forPeriod.at(0).toUpper();
        QString h = forPeriod + QStringLiteral(": ") + DateTimeText::formatDate(ui->dtpFrom->date()) +
                    QStringLiteral(" - ") + DateTimeText::formatDate(ui->dtpTo->date());
        // Department and job position are added only when an entry above index 0 is chosen.
        if (ui->cbDept->currentIndex() > 0)
            h += QStringLiteral(";   ") + ResStr(Rs::ChronoDepartment) + QStringLiteral(": ") + ui->cbDept->currentText();
        if (ui->cbJobPos->currentIndex() > 0)
            h += QStringLiteral(";   ") + ResStr(Rs::ChronoJobPosition) + QStringLiteral(": ") +
                 ui->cbJobPos->currentText();
        return h;
    }
    if (n == QLatin1String("header2")) {
        QString h = ResStr(Rs::ChronoColUser) + QStringLiteral(": ") + ui->cbUser->currentText();
        // The controller is added only outside kind 2, where its box is hidden.
        if (ReportKind != 2 && ui->cController->currentIndex() > 0)
            h += QStringLiteral(";   ") + ResStr(Rs::ChronoColController) + QStringLiteral(": ") +
                 ui->cController->currentText();
        return h;
    }
    if (n == QLatin1String("usercount"))
        return m_employees == 0 ? QString() : ResStr(Rs::ChronoTotal) + QLatin1Char(' ') + QString::number(m_employees);
    if (n == QLatin1String("strreportchronological"))
        return ReportKind == 2 ? ResStr(Rs::ChronoCaptionLeaveReasons) : ResStr(Rs::ChronoReportTitle);
    if (n == QLatin1String("strreportabonamenticommon"))
        return ResStr(Rs::ChronoAbonCommonTitle);
    if (n == QLatin1String("strreportabonamentidetails"))
        return ResStr(Rs::ChronoAbonDetailsTitle);
    // Fixed caption names, each mapped to its text resource.
    static const std::pair<const char*, quint32> labels[] = {
        {"strrfidin", Rs::ChronoColRfidIn},       {"strrfidout", Rs::ChronoColRfidOut},
        {"stremployee", Rs::ChronoEmployee},      {"strdatetimein", Rs::ChronoDateTimeIn},
        {"strdatetimeout", Rs::ChronoDateTimeOut}, {"strname2", Rs::ChronoColName},
        {"strsurname", Rs::ChronoColMiddleName},  {"strlastname", Rs::ChronoColFamilyName},
        {"strip", Rs::ChronoColIP},               {"strrfid", Rs::ChronoColRFID},
        {"strdt", Rs::ChronoColDateTime},
    };
    for (const auto& [key, id] : labels)
        if (n == QLatin1String(key))
            return ResStr(id);
    if (n == QLatin1String("strtotal"))
        return ReportKind == 2 ? ResStr(Rs::ChronoColReason) : ResStr(Rs::ChronoTotal);

    // Data variables of dataset row `row` of the visible grid.
    if (row < 0)
        return Report::variable(name);
    // From here on, row is a data row, since negative rows have already fallen back. Kind 1 reads
    // the text model of the visible tab, whose column meanings differ between summary and details.
    if (ReportKind == 1) {
        const bool details = visibleGrid() == ui->AGrid2;
        const TTextTableModel* m = details ? m_details : m_common;
        if (n == QLatin1String("no"))
            return m->cell(row, 0);
        if (n == QLatin1String("user_"))
            return userText(row, details);
        if (n == QLatin1String("name2"))
            return m->cell(row, 2);
        if (n == QLatin1String("surname"))
            return m->cell(row, 3);
        if (n == QLatin1String("lastname"))
            return m->cell(row, 4);
        // total exists only in the summary; controller, ip, rfid and dt only in details. Any other
        // name falls back to Report::variable.
        if (!details && n == QLatin1String("total"))
            return m->cell(row, 5);
        if (details && n == QLatin1String("controller"))
            return m->cell(row, 5);
        if (details && n == QLatin1String("ip"))
            return m->cell(row, 6);
        if (details && n == QLatin1String("rfid"))
            return m->cell(row, 7);
        if (details && n == QLatin1String("dt"))
            return m->cell(row, 8);
        return Report::variable(name);
    }
    const TChronologicalModel* m = resultModel();
    // A row past the end gives an empty text.
    if (row >= m->rows())
        return QString();
    static const std::pair<const char*, int> cells[] = {
        {"no", TChronologicalModel::ColNo},         {"user_", TChronologicalModel::ColUser},
        {"rfid_in", TChronologicalModel::ColRfidIn}, {"dt_in", TChronologicalModel::ColTimeIn},
        {"rfid_out", TChronologicalModel::ColRfidOut}, {"dt_out", TChronologicalModel::ColTimeOut},
    };
    for (const auto& [key, column] : cells)
        if (n == QLatin1String(key))
            return m->index(row, column).data().toString();
    if (n == QLatin1String("leave"))
        return m->index(row, ReportKind == 2 ? TChronologicalModel::ColReason : TChronologicalModel::ColStay)
            .data()
            .toString();
    return Report::variable(name);
}

void TfrmQueryChronological::acPreviewExecute()
{
    Report::Definition def;
    Report::ExportSettings ex;
    ex.windowKey = kSection;
    // The capitalised names work because reportVariable lower-cases them.
    def.periodLines = {reportVariable(QStringLiteral("Header1")), reportVariable(QStringLiteral("Header2"))};
    def.footerNote = reportVariable(QStringLiteral("userCount"));
    def.orientation = Report::Orientation::Landscape;
    auto caption = [this](const char* variable) { return reportVariable(QLatin1String(variable)); };
    const QString no = ResStr(Rs::ChronoColNo);
    if (ReportKind == 1) {
        const bool details = visibleGrid() == ui->AGrid2;
        ex.baseName = QStringLiteral("ReportSubscription");
        // Subscription exports always have opening after export switched off.
        ex.openAfterExport = false;
        if (details) {
            def.model = m_details;
            def.title = caption("strReportAbonamentiDetails");
            // The printed employee column shows the joined name from userText, not the cell text.
            const Report::CellText user = [this](const QModelIndex& i) { return userText(i.row(), true); };
            def.columns = {{no, 40, Qt::AlignRight, 0},
                           {caption("strEmployee"), 260, Qt::AlignLeft, 1, user},
                           {ResStr(Rs::ChronoColController), 200, Qt::AlignLeft, 5},
                           {caption("strIP"), 110, Qt::AlignLeft, 6},
                           {caption("strRFID"), 120, Qt::AlignLeft, 7},
                           {caption("strDT"), 150, Qt::AlignLeft, 8}};
        } else {
            def.model = m_common;
            def.title = caption("strReportAbonamentiCommon");
            def.columns = {{no, 40, Qt::AlignRight, 0},
                           {caption("strEmployee"), 220, Qt::AlignLeft, 1},
                           {caption("strName2"), 150, Qt::AlignLeft, 2},
                           {caption("strSurName"), 150, Qt::AlignLeft, 3},
                           {caption("strLastName"), 150, Qt::AlignLeft, 4},
                           {ResStr(Rs::ChronoColCount), 80, Qt::AlignRight, 5}};
        }
    } else {
        using M = TChronologicalModel;
        def.model = resultModel();
        def.title = caption("strReportChronological");
        ex.baseName = ReportKind == 2 ? QStringLiteral("LeaveReasons") : QStringLiteral("ReportChronological");
        // In an absence the exit comes first.
        const bool absences = ReportKind == 2;
        // The model columns stay fixed and only the captions swap in kind 2, so the exit captions
        // head ColRfidIn and ColTimeIn.
        def.columns = {{no, 45, Qt::AlignRight, M::ColNo},
                       {caption("strEmployee"), 230, Qt::AlignLeft, M::ColUser},
                       {caption(absences ? "strRFIDOut" : "strRFIDIn"), 150, Qt::AlignLeft, M::ColRfidIn},
                       {caption(absences ? "strDateTimeOut" : "strDateTimeIn"), 140, Qt::AlignLeft, M::ColTimeIn},
                       {caption(absences ? "strRFIDIn" : "strRFIDOut"), 150, Qt::AlignLeft, M::ColRfidOut},
                       {caption(absences ? "strDateTimeIn" : "strDateTimeOut"), 140, Qt::AlignLeft, M::ColTimeOut},
                       {absences ? ResStr(Rs::ChronoColStay) : caption("strTotal"), 80, Qt::AlignRight, M::ColStay}};
        if (absences)
            def.columns.append({caption("strTotal"), 180, Qt::AlignLeft, M::ColReason});
    }
    Report::openPreview(this, def, ex);
}

void TfrmQueryChronological::gridDoubleClicked(const QModelIndex& index)
{
    // A double click on a reason edits it; anywhere else it previews.
    if (ReportKind == 2 && index.column() == TChronologicalModel::ColReason &&
        (m_absences->flags(index) & Qt::ItemIsEditable))
        return;
    acPreviewExecute();
}

void TfrmQueryChronological::showGridMenu(QTableView* grid, const QPoint& pos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmGrid"));
    menu.addAction(ui->acPreview);
    menu.addAction(ui->acOpenAfterExport);
    // The menu lives on the stack and closes on return. Its actions are the window's own, so the
    // checked state stays shared.
    menu.exec(grid->viewport()->mapToGlobal(pos));
}

// --- Window ------------------------------------------------------------------------------

bool TfrmQueryChronological::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter runs the query only while the button is enabled and visible, and the key is then
        // consumed. Any other case goes to the base filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->btnQuery->isEnabled() && ui->btnQuery->isVisible()) {
            acQueryExecute();
            return true;
        }
    }
    return TWindowBase<QWidget>::eventFilter(watched, e);
}

void TfrmQueryChronological::closeEvent(QCloseEvent* e)
{
    // An open reason editor is committed first, so a typed reason is not lost.
    if (m_editing)
        ui->KG3->setFocus();
    // A progress notice still showing is closed along with the window.
    CloseProgressNotice();
    TWindowBase<QWidget>::closeEvent(e);
}
