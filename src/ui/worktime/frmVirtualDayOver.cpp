/*
 * Lists recorded entry and exit passages for a date range, and lets the operator remove one or
 * open a printable report of them. The employee page adds one passage for a chosen employee and
 * day, at a picked time or at the time of that day's shift. The department page adds passages for
 * every qualifying row of a department, for one day or for each day of a period. Shift times are
 * asked for per day through askDate; m_dateAsks pairs each answer with the day and pages that wait
 * for it. onAnswer routes every server answer by its uid and drives the period run in m_run
 * through the steps Date, Add and List for each day. Two single-shot timers debounce the day
 * pickers so only the last day chosen is loaded.
 */
#include "ui/worktime/frmVirtualDayOver.h"

#include "app/DM.h"
#include "app/LinkTexts.h"
#include "app/Settings.h"
#include "i18n/OtherVendor.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/Department.h"
#include "model/ReadRules.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/VirtualDayOver.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/reports/engine/ReportPreview.h"
#include "ui/worktime/VirtualDayRules.h"
#include "ui_frmVirtualDayOver.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QCloseEvent>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QLocale>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabBar>
#include <algorithm>

using namespace VirtualDay;

namespace {

// The list of recorded passages.
enum ListCol { LcEmployee, LcDateTime, LcDirection, LcOperator, LcOnDate, LcId, LcCount };
// The employee grid and the department grid (the flags on the latter only).
enum GridCol { GcName, GcId, GcStart, GcEnd, GcX1, GcX2, GcX3, GcCount };

constexpr int kKnownRole = Qt::UserRole + 1; // on GcName: the row has a shift that day
constexpr int kTimeRole = Qt::UserRole + 2;  // on GcStart / GcEnd: the QTime

const QColor kQualifying(166, 202, 240); // sky blue

QString dash()
{
    return QStringLiteral("-");
}

// Maps CurrentLanguage codes 1 to 5 to fixed locales for weekday names; any other code gives
// Bulgarian.
QLocale interfaceLocale()
{
    switch (CurrentLanguage()) {
    case 1: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 2: return QLocale(QLocale::Romanian);
    case 3: return QLocale(QLocale::Greek);
    case 4: return QLocale(QLocale::Macedonian);
    case 5: return QLocale(QLocale::German);
    default: return QLocale(QLocale::Bulgarian);
    }
}

// Any direction other than kExit or kEntry, including the -1 used in retranslateTexts, shows a
// dash.
QString directionText(int direction)
{
    if (direction == kExit)
        return ResStr(Rs::VdDirExit);
    if (direction == kEntry)
        return ResStr(Rs::VdDirEntry);
    return dash();
}

// Builds one row of GcCount cells. Start and End show a dash and kKnownRole is false until
// fillShifts fills the row, so a fresh row neither qualifies nor offers the shift option.
QList<QStandardItem*> gridRow(const QString& name, quint64 id)
{
    QList<QStandardItem*> row;
    for (int c = 0; c < GcCount; ++c)
        row << new QStandardItem(c == GcStart || c == GcEnd ? dash() : QString());
    row[GcName]->setText(name);
    row[GcName]->setData(false, kKnownRole);
    row[GcId]->setText(QString::number(id));
    for (int c : {int(GcStart), int(GcEnd), int(GcX1), int(GcX2), int(GcX3)})
        row[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

void sortByName(QList<QList<QStandardItem*>>& rows)
{
    // The collator's locale is fixed to Bulgarian whatever the interface language; stable_sort
    // keeps UserList's order for equal names.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a[GcName]->text(), b[GcName]->text()) < 0;
    });
}

// Every row back to "no shift known" (the flags as a fresh department list has them).
void clearShifts(QStandardItemModel* model)
{
    {
        // Signals are blocked so per-cell changes do not reach the views one by one. A single
        // dataChanged over all cells follows, and only when there are rows, since an empty model
        // has no valid corner indices.
        const QSignalBlocker block(model);
        for (int r = 0; r < model->rowCount(); ++r) {
            model->item(r, GcName)->setData(false, kKnownRole);
            for (int c : {int(GcStart), int(GcEnd)}) {
                model->item(r, c)->setText(dash());
                model->item(r, c)->setData(QVariant(), kTimeRole);
            }
        }
    }
    if (model->rowCount() > 0)
        emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, GcCount - 1));
}

void setupGrid(QTableView* view, QStandardItemModel* model)
{
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // The name column is set to stretch in the constructor, so the last column keeps its measured
    // width.
    view->horizontalHeader()->setStretchLastSection(false);
    view->setWordWrap(false);
}

} // namespace

TfrmVirtualDayOver::TfrmVirtualDayOver(QWidget* parent)
    : TWindowBase<QWidget>(parent, rightCloseDay), ui(std::make_unique<Ui::TfrmVirtualDayOver>())
{
    ui->setupUi(this);
    // Makes the widget a top-level window even when it has a parent.
    setWindowFlag(Qt::Window);

    m_list = new QStandardItemModel(0, LcCount, this);
    m_users = new QStandardItemModel(0, GcCount, this);
    m_dept = new QStandardItemModel(0, GcCount, this);
    setupGrid(ui->lvList, m_list);
    setupGrid(ui->grdUsers, m_users);
    setupGrid(ui->grdDept, m_dept);
    // The hidden LcId column still holds the record id used by remove, by the refill's selection
    // keeping and by the delete answer.
    ui->lvList->setColumnHidden(LcOnDate, true);
    ui->lvList->setColumnHidden(LcId, true);
    // Widths are measured once per fill (a header that measures on every
    // change makes a list of hundreds of rows crawl).
    ui->lvList->horizontalHeader()->setSectionResizeMode(LcEmployee, QHeaderView::Stretch);
    for (QTableView* v : {ui->grdUsers, ui->grdDept}) {
        // Hides GcId and X1 to X3 on both grids; qualifyingRows still reads those cells from the
        // model.
        for (int c = GcId; c < GcCount; ++c)
            v->setColumnHidden(c, c == GcId || c >= GcX1);
        v->horizontalHeader()->setSectionResizeMode(GcName, QHeaderView::Stretch);
    }

    // Day pickers never go past today.
    const QDate today = QDate::currentDate();
    // The list range pickers are not limited here; only the four day pickers are.
    for (QDateEdit* d : {ui->dtpDay, ui->dtpDeptDay, ui->dtpPeriodFrom, ui->dtpPeriodTo}) {
        d->setMaximumDate(today);
        d->setDate(today);
    }
    ui->dtpTime->setTime(QTime(0, 0));
    // Two empty entries whose captions retranslateTexts sets: index 0 is the current month and 1
    // the previous month.
    ui->cbQuick->addItem(QString());
    ui->cbQuick->addItem(QString());
    for (QWidget* w : {static_cast<QWidget*>(ui->lblPeriodFrom), static_cast<QWidget*>(ui->dtpPeriodFrom),
                       static_cast<QWidget*>(ui->lblPeriodTo), static_cast<QWidget*>(ui->dtpPeriodTo)})
        w->setVisible(false);
    // The shift option stays off until fillShifts has the current day's shift times.
    ui->rbShift->setEnabled(false);
    ui->dtpTime->setEnabled(true);
    ui->btnDeptSave->setEnabled(false);

    // Day changes: the last one within the delay is taken.
    for (QTimer* t : {&m_userDayTimer, &m_deptDayTimer}) {
        t->setSingleShot(true);
        t->setInterval(kDayChangeDelayMs);
    }
    connect(&m_userDayTimer, &QTimer::timeout, this, &TfrmVirtualDayOver::userDayChanged);
    connect(&m_deptDayTimer, &QTimer::timeout, this, &TfrmVirtualDayOver::deptReload);
    // The shift times shown belong to the old day until the new day's arrive.
    connect(ui->dtpDay, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        updateWeekday(ui->lblWeekday, d);
        // Old shift times are cleared at once, so a save in the meantime cannot use the previous
        // day's times; updateShiftOption then falls back to the picked time.
        clearShifts(m_users);
        updateShiftOption();
        m_userDayTimer.start();
    });
    connect(ui->dtpDeptDay, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        updateWeekday(ui->lblDeptWeekday, d);
        // During a period run the run sets the day itself; nothing is cleared or reloaded here.
        if (m_run.active)
            return;
        clearShifts(m_dept);
        updateDeptCount();
        m_deptDayTimer.start();
    });

    connect(ui->cbQuick, &QComboBox::currentIndexChanged, this, [this] { applyQuickChoice(); });
    connect(ui->btnGetData, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnGetDataClick);
    connect(ui->btnRemove, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnRemoveClick);
    connect(ui->btnReport, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnReportClick);
    connect(ui->lvList, &QTableView::doubleClicked, this, [this] { btnReportClick(); });
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnSaveClick);
    connect(ui->btnDeptSave, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnDeptSaveClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnCloseClick);
    connect(ui->btnDeptClose, &QPushButton::clicked, this, &TfrmVirtualDayOver::btnCloseClick);

    connect(ui->eSearch, &QLineEdit::textChanged, this,
            [this](const QString& t) { searchGrid(ui->grdUsers, t, false); });
    connect(ui->eSearchAll, &QLineEdit::textChanged, this,
            [this](const QString& t) { searchGrid(ui->lvList, t, true); });
    ui->eSearch->installEventFilter(this);
    ui->eSearchAll->installEventFilter(this);

    connect(ui->grdUsers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateShiftOption(); });
    connect(ui->rbShift, &QRadioButton::toggled, this, [this](bool on) {
        // By shift, the time picker is locked and shows the shift's time.
        ui->dtpTime->setEnabled(!on);
        if (on)
            copyShiftTime();
    });
    connect(ui->rbExit, &QRadioButton::toggled, this, [this] { updateShiftOption(); });

    // A new department rebuilds its rows, whose shift cells start empty, then asks for the day's
    // shift times again.
    connect(ui->cbDept, &QComboBox::currentIndexChanged, this, [this] {
        fillDeptRows();
        deptReload();
    });
    connect(ui->rbDeptExit, &QRadioButton::toggled, this, [this] { deptReload(); });
    connect(ui->cbPeriod, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(ui->lblPeriodFrom), static_cast<QWidget*>(ui->dtpPeriodFrom),
                           static_cast<QWidget*>(ui->lblPeriodTo), static_cast<QWidget*>(ui->dtpPeriodTo)})
            w->setVisible(on);
        if (on) {
            ui->dtpPeriodFrom->setDate(ui->dtpDeptDay->date());
            ui->dtpPeriodTo->setDate(ui->dtpDeptDay->date());
        }
        // Save is possible for a period, or for a single day with at least one qualifying row, and
        // never during a run.
        ui->btnDeptSave->setEnabled(!m_run.active && (on || m_qualifying > 0));
    });
    connect(ui->pcPages, &QTabWidget::currentChanged, this, [this](int index) {
        if (ui->pcPages->widget(index) == ui->tsDept)
            showDepartmentPage();
    });

    // Each action is a window-wide shortcut, and each checks its button's enabled state, so no key
    // does what a disabled button would not.
    auto shortcut = [this](const QKeySequence& key, std::function<void()> run) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(run));
    };
    shortcut(QKeySequence(Qt::Key_F5), [this] {
        if (ui->btnGetData->isEnabled())
            btnGetDataClick();
    });
    shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (ui->btnRemove->isEnabled())
            btnRemoveClick();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        if (ui->pcPages->currentWidget() == ui->tsDept) {
            if (ui->btnDeptSave->isEnabled())
                btnDeptSaveClick();
        } else if (ui->btnSave->isEnabled()) {
            btnSaveClick();
        }
    });
    // Escape goes through the same confirmation as the Close buttons.
    shortcut(QKeySequence(Qt::Key_Escape), [this] { btnCloseClick(); });

    // The department page: right 30, and not under the one partner company's branding.
    if (!departmentPageShown()) {
        ui->pcPages->removeTab(ui->pcPages->indexOf(ui->tsDept));
        ui->pcPages->tabBar()->hide();
    }

    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, [this] { QTimer::singleShot(0, this, [this] { retranslateTexts(); }); });

    // The order matters: departments are asked for, users filled and today's shift times requested
    // before the quick period is applied. applyQuickChoice runs once directly (its signal
    // blocked), so requestList uses the quick period's dates.
    requestDepartments();
    fillUsers();
    updateWeekday(ui->lblWeekday, ui->dtpDay->date());
    updateWeekday(ui->lblDeptWeekday, ui->dtpDeptDay->date());
    userDayChanged();
    {
        const QSignalBlocker block(ui->cbQuick);
        ui->cbQuick->setCurrentIndex(0);
    }
    applyQuickChoice();
    requestList();
}

TfrmVirtualDayOver::~TfrmVirtualDayOver()
{
    // Closes any progress notice still open from a department load.
    CloseProgressNotice();
}

bool TfrmVirtualDayOver::departmentPageShown() const
{
    const TOtherVendor* vendor = OtherVendor();
    // Needs the department right and no vendor marked restrictedCompany; with no vendor object
    // only the right counts.
    return OperatorHasRight(rightCloseDayForDepartment, false) && !(vendor && vendor->restrictedCompany());
}

QDateTime TfrmVirtualDayOver::now() const
{
    // When m_now is set it supplies the time that qualification is judged against; otherwise the
    // system clock does.
    return m_now ? m_now() : QDateTime::currentDateTime();
}

void TfrmVirtualDayOver::retranslateTexts()
{
    ui->cbQuick->setItemText(0, ResStr(Rs::VdCurrentMonth));
    ui->cbQuick->setItemText(1, ResStr(Rs::VdPreviousMonth));
    m_list->setHorizontalHeaderLabels({ResStr(Rs::VdColEmployee), ResStr(Rs::VdColDateTime),
                                       ResStr(Rs::VdColDirection), ResStr(Rs::VdColOperator),
                                       ResStr(Rs::VdColOnDate), QStringLiteral("ID")});
    const QStringList grid{ResStr(Rs::VdColEmployee), QStringLiteral("ID"), ResStr(Rs::VdColStart),
                           ResStr(Rs::VdColEnd), QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("X3")};
    m_users->setHorizontalHeaderLabels(grid);
    m_dept->setHorizontalHeaderLabels(grid);
    for (int r = 0; r < m_list->rowCount(); ++r) {
        bool ok = false;
        // The raw direction kept in UserRole rebuilds the text; a missing or non-integer value
        // shows a dash.
        const int dir = m_list->item(r, LcDirection)->data(Qt::UserRole).toInt(&ok);
        m_list->item(r, LcDirection)->setText(directionText(ok ? dir : -1));
    }
    updateWeekday(ui->lblWeekday, ui->dtpDay->date());
    updateWeekday(ui->lblDeptWeekday, ui->dtpDeptDay->date());
    updateDeptCount();
}

void TfrmVirtualDayOver::updateWeekday(QLabel* label, const QDate& day)
{
    label->setText(interfaceLocale().dayName(day.dayOfWeek(), QLocale::LongFormat));
}

// --- The list -----------------------------------------------------------------------------

void TfrmVirtualDayOver::applyQuickChoice()
{
    // Only sets the range pickers to the period QuickPeriod gives for this entry and today; the
    // list is not requested.
    const auto [from, to] = QuickPeriod(ui->cbQuick->currentIndex(), QDate::currentDate());
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
}

void TfrmVirtualDayOver::btnGetDataClick()
{
    requestList();
}

void TfrmVirtualDayOver::requestList()
{
    // One list at a time; one asked for while another is on its way is asked
    // when that answer arrives (it may have been read before the newest records).
    if (waitingFor(QLatin1String(Uid::virtual_dayover_list))) {
        // The pending answer may predate the newest records, so a second request is sent when it
        // arrives.
        m_listAgain = true;
        return;
    }
    if (ask(QLatin1String(Uid::virtual_dayover_list), [&] {
            return ClientThread &&
                   ClientThread->VirtualDayOver_List(handle(), ui->dtpFrom->date(), ui->dtpTo->date());
        }))
        ui->btnGetData->setEnabled(false);
}

void TfrmVirtualDayOver::fillList()
{
    // The selection is kept across the refill by record id; -1 when no row is current.
    const qint64 keep = ui->lvList->currentIndex().isValid()
                            ? m_list->item(ui->lvList->currentIndex().row(), LcId)->text().toLongLong()
                            : -1;
    m_list->removeRows(0, m_list->rowCount());
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    int keepRow = -1;
    for (qsizetype i = 0; i < VirtualDayOverList().size(); ++i) {
        const TVirtualDayOverUser* r = VirtualDayOverList().at(i);
        // simplified collapses the gap an empty name part leaves; for example "A", "" and "C" give
        // "A  C", then "A C".
        QString name = QStringList{r->First_Name(), r->Sur_Name(), r->Last_Name()}.join(QLatin1Char(' ')).simplified();
        if (!r->Mandatory_Info().trimmed().isEmpty())
            name += QStringLiteral(" (") + r->Mandatory_Info().trimmed() + QLatin1Char(')');
        QList<QStandardItem*> row;
        row << new QStandardItem(name)
            << new QStandardItem(ReadRules::ToQDateTime(r->Date_Time()).toString(format))
            << new QStandardItem(directionText(r->Direction())) << new QStandardItem(r->Admin())
            << new QStandardItem(dash()) << new QStandardItem(QString::number(r->ID()));
        // The raw direction is kept so retranslateTexts can rebuild the text in another language.
        row[LcDirection]->setData(int(r->Direction()), Qt::UserRole);
        if (qint64(r->ID()) == keep)
            keepRow = m_list->rowCount();
        m_list->appendRow(row);
    }
    for (int c : {int(LcDateTime), int(LcDirection), int(LcOperator)})
        ui->lvList->resizeColumnToContents(c);
    if (keepRow >= 0)
        ui->lvList->selectRow(keepRow);
}

void TfrmVirtualDayOver::btnRemoveClick()
{
    const QModelIndex current = ui->lvList->currentIndex();
    // m_deleting at 0 or above marks a delete awaiting its answer; only one is allowed at a time.
    if (!current.isValid() || m_deleting >= 0)
        return;
    bool ok = false;
    // A row whose hidden id does not parse as a number is not sent.
    const qint64 id = m_list->item(current.row(), LcId)->text().toLongLong(&ok);
    if (!ok)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::VdAskRemove), MessageBox::Kind::Question))
        return;
    if (ask(QLatin1String(Uid::virtual_dayover_del),
            [&] { return ClientThread && ClientThread->VirtualDayOver_Del(handle(), id); })) {
        m_deleting = id;
        ui->btnRemove->setEnabled(false);
        // The list is locked until the answer; the deleted row is then found by its id.
        ui->lvList->setEnabled(false);
    }
}

void TfrmVirtualDayOver::btnReportClick()
{
    Report::Definition def;
    def.model = m_list;
    def.title = ResStr(Rs::VdReportTitle);
    def.orientation = Report::Orientation::Portrait;
    // Report::RowNumber numbers the printed rows; the other columns read the model columns named.
    def.columns = {
        {QStringLiteral("№"), 40, Qt::AlignRight, Report::RowNumber},
        {ResStr(Rs::VdColEmployee), 300, Qt::AlignLeft, LcEmployee},
        {ResStr(Rs::VdColDateTime), 140, Qt::AlignLeft, LcDateTime},
        {ResStr(Rs::VdColDirection), 80, Qt::AlignLeft, LcDirection},
        {ResStr(Rs::VdRepColOperator), 150, Qt::AlignLeft, LcOperator},
    };
    Report::ExportSettings ex;
    // Exports open afterwards as the chronological query's choice says.
    ex.windowKey = Setting::Window::ChronologicalQuery;
    ex.baseName = QStringLiteral("VirtualDayOver");
    Report::openPreview(this, def, ex);
}

// --- Shift times ----------------------------------------------------------------------------

void TfrmVirtualDayOver::askDate(const QDate& day, Page page)
{
    // One request per day on its way: a second page asking for the same day
    // shares its answer.
    for (TDateAsk& a : m_dateAsks)
        if (a.day == day) {
            // A page asking for a day already requested is added to that request's bit mask and
            // sends nothing.
            a.pages |= int(page);
            return;
        }
    // Only requests actually sent are queued, so onAnswer's takeFirst pairs answers with days
    // oldest first.
    if (ask(QLatin1String(Uid::virtual_dayover_date),
            [&] { return ClientThread && ClientThread->VirtualDayOver_Date(handle(), day); }))
        m_dateAsks.append({day, int(page)});
}

void TfrmVirtualDayOver::flushDayChanges()
{
    // Runs any debounced day change now instead of waiting for its timer.
    if (m_userDayTimer.isActive()) {
        m_userDayTimer.stop();
        userDayChanged();
    }
    if (m_deptDayTimer.isActive()) {
        m_deptDayTimer.stop();
        deptReload();
    }
}

bool TfrmVirtualDayOver::dayChangePending() const
{
    return m_userDayTimer.isActive() || m_deptDayTimer.isActive();
}

void TfrmVirtualDayOver::userDayChanged()
{
    askDate(ui->dtpDay->date(), Page::User);
}

void TfrmVirtualDayOver::deptReload()
{
    // The timer is stopped so a pending debounce does not ask again. Nothing is asked when the
    // department page is missing or not current.
    m_deptDayTimer.stop();
    if (ui->pcPages->indexOf(ui->tsDept) < 0 || ui->pcPages->currentWidget() != ui->tsDept)
        return;
    // The notice closes when the day's answer fills this page, or when that request fails.
    ShowProgressNotice(this, ResStr(Rs::VdInitialising));
    askDate(ui->dtpDeptDay->date(), Page::Dept);
}

void TfrmVirtualDayOver::fillShifts(const QDate& day, int pages)
{
    QHash<quint32, const TVirtualDayOverUserDate*> byUser;
    for (qsizetype i = 0; i < VirtualDayOverDateList().size(); ++i) {
        const TVirtualDayOverUserDate* d = VirtualDayOverDateList().at(i);
        // Only the first record for each user counts; user id 0 is skipped.
        if (d->ID_User() != 0 && !byUser.contains(d->ID_User()))
            byUser.insert(d->ID_User(), d);
    }
    auto fill = [&](QStandardItemModel* model, bool flags) {
        // One change for the whole grid, not one per cell.
        const QSignalBlocker block(model);
        for (int r = 0; r < model->rowCount(); ++r) {
            const quint32 id = model->item(r, GcId)->text().toUInt();
            // A row id of 0 is never matched, so that row keeps no shift.
            const TVirtualDayOverUserDate* d = id != 0 ? byUser.value(id) : nullptr;
            model->item(r, GcName)->setData(d != nullptr, kKnownRole);
            if (d) {
                const QTime start = ReadRules::ToQTime(d->ShiftStartTime());
                const QTime end = ReadRules::ToQTime(d->ShiftEndTime());
                model->item(r, GcStart)->setText(start.toString(QStringLiteral("HH:mm:ss")));
                model->item(r, GcStart)->setData(start, kTimeRole);
                model->item(r, GcEnd)->setText(end.toString(QStringLiteral("HH:mm:ss")));
                model->item(r, GcEnd)->setData(end, kTimeRole);
            } else {
                for (int c : {int(GcStart), int(GcEnd)}) {
                    model->item(r, c)->setText(dash());
                    model->item(r, c)->setData(QVariant(), kTimeRole);
                }
            }
            if (!flags)
                continue;
            // A row with no record for the day gets -1 in X1 and X2.
            model->item(r, GcX1)->setText(QString::number(d ? d->X1() : -1));
            model->item(r, GcX2)->setText(QString::number(d ? d->X2() : -1));
            if (d)
                model->item(r, GcX3)->setText(QString::number(d->X3()));
        }
    };
    auto changed = [](QStandardItemModel* model, QTableView* view) {
        if (model->rowCount() > 0)
            emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, GcCount - 1));
        view->resizeColumnToContents(GcStart);
        view->resizeColumnToContents(GcEnd);
    };
    // An answer is applied to a page only if that page asked and its picker still shows the
    // answered day; otherwise it is ignored.
    if ((pages & int(Page::User)) && ui->dtpDay->date() == day) {
        fill(m_users, false);
        changed(m_users, ui->grdUsers);
        // Enabled for the page as a whole; updateShiftOption then narrows it to the selected row.
        ui->rbShift->setEnabled(true);
        updateShiftOption();
    }
    if ((pages & int(Page::Dept)) && ui->dtpDeptDay->date() == day) {
        fill(m_dept, true);
        changed(m_dept, ui->grdDept);
        updateDeptCount();
        CloseProgressNotice();
        ui->grdDept->setFocus();
        // During a run, the arrival of the day's shift times is what sends that day's passages.
        if (m_run.active && m_run.step == RunStep::Date && m_run.day == day)
            sendDeptAdd();
    }
}

// --- The employee page ----------------------------------------------------------------------

void TfrmVirtualDayOver::fillUsers()
{
    QList<QList<QStandardItem*>> rows;
    for (qsizetype i = 0; i < UserList().size(); ++i) {
        const TUser* u = UserList().at(i);
        if (u->ID() == 0 || u->ID() > 0xFFFFFFFFull)
            continue;
        rows << gridRow(u->FullName(), u->ID());
    }
    sortByName(rows);
    m_users->removeRows(0, m_users->rowCount());
    for (auto& r : rows)
        m_users->appendRow(r);
}

int TfrmVirtualDayOver::userDirection() const
{
    return ui->rbEntry->isChecked() ? kEntry : kExit;
}

void TfrmVirtualDayOver::updateShiftOption()
{
    // "Според смяната" only for an employee with that shift time that day.
    const QModelIndex current = ui->grdUsers->currentIndex();
    // Exits use the shift's end time, entries its start time.
    const int col = userDirection() == kExit ? GcEnd : GcStart;
    const bool has = current.isValid() && m_users->item(current.row(), GcName)->data(kKnownRole).toBool() &&
                     m_users->item(current.row(), col)->data(kTimeRole).toTime().isValid();
    ui->rbShift->setEnabled(has);
    // Without a shift time the picked-time option is forced on.
    if (!has)
        ui->rbChosen->setChecked(true);
    else if (ui->rbShift->isChecked())
        copyShiftTime();
}

void TfrmVirtualDayOver::copyShiftTime()
{
    const QModelIndex current = ui->grdUsers->currentIndex();
    if (!current.isValid())
        return;
    const int col = userDirection() == kExit ? GcEnd : GcStart;
    const QTime t = m_users->item(current.row(), col)->data(kTimeRole).toTime();
    if (t.isValid())
        ui->dtpTime->setTime(t);
}

void TfrmVirtualDayOver::btnSaveClick()
{
    const QModelIndex current = ui->grdUsers->currentIndex();
    // Only one add may wait for its answer at a time.
    if (!current.isValid() || waitingFor(QLatin1String(Uid::virtual_dayover_add)))
        return;
    const int row = current.row();
    const quint32 user = m_users->item(row, GcId)->text().toUInt();
    if (user == 0)
        return;
    const int direction = userDirection();
    // By shift counts only while that option is enabled; a disabled but still checked option falls
    // back to the picked time.
    const bool byShift = ui->rbShift->isChecked() && ui->rbShift->isEnabled();
    const QTime start = m_users->item(row, GcStart)->data(kTimeRole).toTime();
    const QTime end = m_users->item(row, GcEnd)->data(kTimeRole).toTime();
    // By the shift, the time is the shift's own (not whatever the picker shows).
    const QTime time = byShift ? (direction == kExit ? end : start) : ui->dtpTime->time();
    const QDateTime at = RecordTime(ui->dtpDay->date(), time, byShift, direction, start, end);
    // Tells onAnswer which page sent the add, for its message and reload.
    m_addFrom = Page::User;
    if (ask(QLatin1String(Uid::virtual_dayover_add),
            [&] { return ClientThread && ClientThread->VirtualDayOver_Add(handle(), user, at, direction); })) {
        ui->btnSave->setEnabled(false);
        ui->btnDeptSave->setEnabled(false);
    }
}

// --- The department page --------------------------------------------------------------------

void TfrmVirtualDayOver::requestDepartments()
{
    ask(QLatin1String(Uid::getdepartmentstream),
        [&] { return ClientThread && ClientThread->GetDepartmentStream(handle()); });
}

void TfrmVirtualDayOver::fillDepartments()
{
    // The department is kept across refills by id. Entry 0 is the empty "all" item with data -1;
    // an id no longer listed gives findData -1, then max gives 0.
    const qint64 keep = ui->cbDept->currentIndex() > 0 ? ui->cbDept->currentData().toLongLong() : -1;
    const QSignalBlocker block(ui->cbDept);
    ui->cbDept->clear();
    ui->cbDept->addItem(QString(), qint64(-1));
    // The list's first entry is the company itself (every department).
    for (qsizetype i = 1; i < DepartmentList().size(); ++i)
        ui->cbDept->addItem(DepartmentList().at(i)->Dept_name(), qint64(DepartmentList().at(i)->ID()));
    const int index = keep >= 0 ? ui->cbDept->findData(keep) : 0;
    ui->cbDept->setCurrentIndex(std::max(index, 0));
}

void TfrmVirtualDayOver::showDepartmentPage()
{
    if (m_run.active)
        return;
    // The direction is set to exit, and to by shift where that is offered, before the page loads.
    ui->rbExit->setChecked(true);
    if (ui->rbShift->isEnabled())
        ui->rbShift->setChecked(true);
    {
        // Signals are blocked so the combo and tab changes do not re-run fillDeptRows, deptReload
        // or this method; both run once below.
        const QSignalBlocker block(ui->cbDept);
        ui->cbDept->setCurrentIndex(0);
    }
    if (ui->pcPages->currentWidget() != ui->tsDept) {
        const QSignalBlocker block(ui->pcPages);
        ui->pcPages->setCurrentWidget(ui->tsDept);
    }
    fillDeptRows();
    deptReload();
}

void TfrmVirtualDayOver::fillDeptRows()
{
    // -1 lists every department's employees.
    const qint64 dept = ui->cbDept->currentIndex() > 0 ? ui->cbDept->currentData().toLongLong() : -1;
    QList<QList<QStandardItem*>> rows;
    for (qsizetype i = 0; i < UserList().size(); ++i) {
        const TUser* u = UserList().at(i);
        if (u->ID() == 0 || u->ID() > 0xFFFFFFFFull)
            continue;
        if (dept >= 0 && qint64(u->ID_DEPARTMENT()) != dept)
            continue;
        auto row = gridRow(u->FullName(), u->ID());
        // X1 starts from the employee's DIRECTION, X2 at -1 and X3 at 0 until fillShifts writes
        // the day's values.
        row[GcX1]->setText(QString::number(u->DIRECTION()));
        row[GcX2]->setText(QStringLiteral("-1"));
        row[GcX3]->setText(QStringLiteral("0"));
        rows << row;
    }
    sortByName(rows);
    m_dept->removeRows(0, m_dept->rowCount());
    for (auto& r : rows)
        m_dept->appendRow(r);
    updateDeptCount();
}

int TfrmVirtualDayOver::deptDirection() const
{
    return ui->rbDeptEntry->isChecked() ? kEntry : kExit;
}

QList<std::pair<QDateTime, quint32>> TfrmVirtualDayOver::qualifyingRows() const
{
    QList<std::pair<QDateTime, quint32>> out;
    const QDate day = ui->dtpDeptDay->date();
    const QDateTime at = now();
    for (int r = 0; r < m_dept->rowCount(); ++r) {
        TShiftDay s;
        s.known = m_dept->item(r, GcName)->data(kKnownRole).toBool();
        s.start = m_dept->item(r, GcStart)->data(kTimeRole).toTime();
        s.end = m_dept->item(r, GcEnd)->data(kTimeRole).toTime();
        bool ok1 = false, ok2 = false, ok3 = false;
        s.x1 = m_dept->item(r, GcX1)->text().toInt(&ok1);
        s.x2 = m_dept->item(r, GcX2)->text().toInt(&ok2);
        s.x3 = m_dept->item(r, GcX3)->text().toInt(&ok3);
        // A row with any flag that does not parse as a number is skipped.
        if (!ok1 || !ok2 || !ok3)
            continue;
        // QualifyingTime decides from the row's shift, the day, the direction and now(); a
        // qualifying row gives its time and user id.
        if (const auto t = QualifyingTime(s, day, deptDirection(), at))
            out.append({*t, m_dept->item(r, GcId)->text().toUInt()});
    }
    return out;
}

void TfrmVirtualDayOver::updateDeptCount()
{
    const QList<std::pair<QDateTime, quint32>> rows = qualifyingRows();
    QSet<quint32> ids;
    for (const auto& r : rows)
        ids.insert(r.second);
    {
        const QSignalBlocker block(m_dept);
        for (int r = 0; r < m_dept->rowCount(); ++r) {
            // Qualifying rows are painted in kQualifying and all others cleared, with one
            // dataChanged afterwards.
            const bool q = ids.contains(m_dept->item(r, GcId)->text().toUInt());
            for (int c = 0; c < GcCount; ++c)
                m_dept->item(r, c)->setData(q ? QVariant(kQualifying) : QVariant(), Qt::BackgroundRole);
        }
    }
    if (m_dept->rowCount() > 0)
        emit m_dept->dataChanged(m_dept->index(0, 0), m_dept->index(m_dept->rowCount() - 1, GcCount - 1));
    m_qualifying = int(rows.size());
    // The title shows the qualifying rows out of all rows.
    ui->gbDeptUsers->setTitle(ResStr(Rs::VdEmployeesCount).arg(m_qualifying).arg(m_dept->rowCount()));
    // During a run the button stays disabled; the run re-enables it when it ends.
    if (!m_run.active)
        ui->btnDeptSave->setEnabled(!waitingFor(QLatin1String(Uid::virtual_dayover_add)) &&
                                    (m_qualifying > 0 || ui->cbPeriod->isChecked()));
}

void TfrmVirtualDayOver::btnDeptSaveClick()
{
    if (m_run.active || waitingFor(QLatin1String(Uid::virtual_dayover_add)))
        return;
    if (ui->cbPeriod->isChecked()) {
        // A From day after the To day sends nothing and puts the focus on From.
        if (ui->dtpPeriodFrom->date() > ui->dtpPeriodTo->date()) {
            ui->dtpPeriodFrom->setFocus();
            return;
        }
        if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::VdAskPeriod), MessageBox::Kind::Question))
            return;
        startPeriodRun();
        return;
    }
    // Rows whose day's shift times have not arrived yet never qualify.
    if (m_qualifying == 0)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::VdAskDepartment).arg(m_qualifying),
                          MessageBox::Kind::Question))
        return;
    sendDeptAdd();
}

void TfrmVirtualDayOver::sendDeptAdd()
{
    QList<TVOverAr> items;
    // Qualification is re-judged at send time with the current now(), not taken from the count the
    // operator confirmed.
    for (const auto& [at, user] : qualifyingRows())
        items.append(TVOverAr{at, user});
    const int direction = deptDirection();
    m_addFrom = Page::Dept;
    if (ask(QLatin1String(Uid::virtual_dayover_add),
            [&] { return ClientThread && ClientThread->VirtualDayOver_Add(handle(), items, direction); })) {
        ui->btnSave->setEnabled(false);
        ui->btnDeptSave->setEnabled(false);
        // The run now waits for the add answer.
        if (m_run.active)
            m_run.step = RunStep::Add;
    } else if (m_run.active) {
        // A request that could not be sent during a run stops it, reported with the time-out code.
        stopPeriodRun(ResultCode::Timeout);
    }
}

void TfrmVirtualDayOver::setDeptEnabled(bool on)
{
    // The department controls, the employee page and the tab bar are locked so the day, department
    // or page cannot change mid-run.
    for (QWidget* w : {static_cast<QWidget*>(ui->cbDept), static_cast<QWidget*>(ui->dtpDeptDay),
                       static_cast<QWidget*>(ui->gbDeptDirection), static_cast<QWidget*>(ui->gbDeptPeriod),
                       static_cast<QWidget*>(ui->tsUser)})
        w->setEnabled(on);
    ui->pcPages->tabBar()->setEnabled(on);
}

void TfrmVirtualDayOver::startPeriodRun()
{
    // The run starts at the From day in the Date step.
    m_run = TRun{true, ui->dtpPeriodFrom->date(), ui->dtpPeriodTo->date(), RunStep::Date};
    setDeptEnabled(false);
    ui->btnDeptSave->setEnabled(false);
    m_deptDayTimer.stop();
    {
        const QSignalBlocker block(ui->dtpDeptDay);
        // Set with signals blocked so the picker's handler neither clears shifts nor restarts the
        // debounce; the run asks for the day itself.
        ui->dtpDeptDay->setDate(m_run.day);
    }
    updateWeekday(ui->lblDeptWeekday, m_run.day);
    ShowProgressNotice(this, ResStr(Rs::VdInitialising));
    askDate(m_run.day, Page::Dept);
}

void TfrmVirtualDayOver::runNext()
{
    // After the list of the day: the next day, or the end of the run.
    if (m_run.day >= m_run.to) {
        m_run = TRun{};
        setDeptEnabled(true);
        updateDeptCount();
        return;
    }
    m_run.day = m_run.day.addDays(1);
    m_run.step = RunStep::Date;
    {
        const QSignalBlocker block(ui->dtpDeptDay);
        ui->dtpDeptDay->setDate(m_run.day);
    }
    updateWeekday(ui->lblDeptWeekday, m_run.day);
    ShowProgressNotice(this, ResStr(Rs::VdInitialising));
    askDate(m_run.day, Page::Dept);
}

void TfrmVirtualDayOver::stopPeriodRun(int code)
{
    // The day is kept before m_run is reset, so the message names the day that failed.
    const QDate day = m_run.day;
    m_run = TRun{};
    CloseProgressNotice();
    setDeptEnabled(true);
    updateDeptCount();
    ui->btnSave->setEnabled(true);
    MessageBox::show(ResStr(Rs::CaptionError),
                     ResStr(Rs::VdPeriodStopped).arg(day.toString(QStringLiteral("dd.MM.yyyy")), ResultFailureText(code)),
                     MessageBox::Kind::Error);
}

// --- Answers --------------------------------------------------------------------------------

void TfrmVirtualDayOver::onAnswer(const QString& uid, int code)
{
    const bool ready = code == ResultCode::Ready;
    if (uid == QLatin1String(Uid::virtual_dayover_date)) {
        // Answers arrive oldest first, so takeFirst matches this one to its day and pages; an
        // empty queue yields a default TDateAsk.
        const TDateAsk a = m_dateAsks.isEmpty() ? TDateAsk{} : m_dateAsks.takeFirst();
        if (ready) {
            fillShifts(a.day, a.pages);
            return;
        }
        CloseProgressNotice();
        if (m_run.active)
            return stopPeriodRun(code);
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::virtual_dayover_add)) {
        // Save is re-enabled whatever the answer; the department button is handled through
        // updateDeptCount or the run.
        ui->btnSave->setEnabled(true);
        if (!ready) {
            CloseProgressNotice();
            if (m_run.active)
                return stopPeriodRun(code);
            updateDeptCount();
            showFailure(code);
            return;
        }
        if (m_run.active)
            m_run.step = RunStep::List;
        else if (m_addFrom == Page::User)
            MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::VdSaved), MessageBox::Kind::Information);
        requestList();
        // The department's flags change with the new records.
        if (!m_run.active && m_addFrom == Page::Dept)
            deptReload();
        updateDeptCount();
        return;
    }
    if (uid == QLatin1String(Uid::virtual_dayover_list)) {
        ui->btnGetData->setEnabled(true);
        // Remove stays disabled while a delete is still pending.
        ui->btnRemove->setEnabled(m_deleting < 0);
        if (ready)
            fillList();
        // The repeated request returns before the run step is checked, so only the final list
        // answer advances a run.
        if (m_listAgain) {
            m_listAgain = false;
            requestList();
            return;
        }
        if (m_run.active && m_run.step == RunStep::List) {
            if (!ready)
                return stopPeriodRun(code);
            return runNext();
        }
        CloseProgressNotice();
        if (!ready)
            showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::virtual_dayover_del)) {
        const qint64 id = m_deleting;
        // Cleared before any other step, so a failed delete also allows a new one.
        m_deleting = -1;
        ui->btnRemove->setEnabled(true);
        ui->lvList->setEnabled(true);
        if (!ready) {
            showFailure(code);
            return;
        }
        // The row of the record that was removed, wherever it is now.
        for (int r = 0; r < m_list->rowCount(); ++r)
            if (m_list->item(r, LcId)->text().toLongLong() == id) {
                m_list->removeRow(r);
                break;
            }
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        if (!ready) {
            showFailure(code);
            return;
        }
        fillDepartments();
        // Department rows are rebuilt only while that page is shown and no run is in progress.
        if (ui->pcPages->currentWidget() == ui->tsDept && !m_run.active) {
            fillDeptRows();
            deptReload();
        }
        return;
    }
    // Answers for any other uid go to the base class.
    TWindowBase<QWidget>::onAnswer(uid, code);
}

// --- Keyboard, search, closing ---------------------------------------------------------------

void TfrmVirtualDayOver::searchGrid(QTableView* view, const QString& text, bool anyColumn)
{
    if (text.isEmpty())
        return;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            // The employee grid is searched by name only, the passage list by any visible column;
            // the first match in row order is selected.
            if ((!anyColumn && c != GcName) || view->isColumnHidden(c))
                continue;
            if (model->index(r, c).data().toString().contains(text, Qt::CaseInsensitive)) {
                view->selectRow(r);
                view->scrollTo(model->index(r, 0));
                return;
            }
        }
}

bool TfrmVirtualDayOver::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == ui->eSearch || watched == ui->eSearchAll)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // These keys leave the search box: it is cleared without firing textChanged, so the
        // selection stays, and the focus moves on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
            auto* edit = static_cast<QLineEdit*>(watched);
            {
                const QSignalBlocker block(edit);
                edit->clear();
            }
            if (watched == ui->eSearch)
                ui->dtpDay->setFocus();
            else
                ui->lvList->setFocus();
            return true;
        }
    }
    return TWindowBase<QWidget>::eventFilter(watched, e);
}

bool TfrmVirtualDayOver::confirmClose()
{
    return MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::VdAskExit), MessageBox::Kind::Question);
}

void TfrmVirtualDayOver::btnCloseClick()
{
    if (!confirmClose())
        return;
    // Set so closeEvent does not ask a second time; it is reset there so a later close asks again.
    m_closeConfirmed = true;
    close();
}

void TfrmVirtualDayOver::closeEvent(QCloseEvent* e)
{
    // The operator closing the window (its title bar, "Изход", Escape) is
    // asked; a close by the program (sign-out, end of session) is not.
    if (e->spontaneous() && !m_closeConfirmed && !confirmClose()) {
        e->ignore();
        return;
    }
    m_closeConfirmed = false;
    CloseProgressNotice();
    TWindowBase<QWidget>::closeEvent(e);
}
