/*
 * Edits employees' shift schedules over a period of at most 40 days, one department or everybody
 * at a time. A schedule manager holds the data and answers the server; a month grid model shows
 * it, a combo-box delegate edits one day by shift index, and a context menu fills a range of days
 * with a shift or template for one row or all. Saving is asynchronous: saveThen stores callbacks
 * that the manager's saved signal runs once, so a period or department change waits for the save
 * before reloading, and puts the old choice back when the save is refused. The m_filling flag
 * mutes the department and picker handlers while the code changes those widgets itself or a
 * message box takes the focus.
 */
#include "ui/worktime/fmrMonthSchedule.h"

#include "app/ScheduleManager.h"
#include "link/ClientThread.h"
#include "model/Holders.h"
#include "model/Schedule.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/DateTimeText.h"
#include "platform/Dialogs.h"
#include "platform/MonthWorkbook.h"
#include "platform/ResStrings.h"
#include "platform/Shell.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/MonthGridModel.h"
#include "ui_fmrMonthSchedule.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <climits>
#include <cmath>

namespace {

// The longest period periodChanged accepts, counting both end days.
constexpr int kMaxDays = 40;
constexpr int kDayColumnWidth = 130;
// Bit of ClientVariantFlags that shows the import, prepare and month controls.
constexpr quint16 kFlagImport = 0x0020;

// A day cell's editor: the shift list, picked by its index (names may repeat).
// Picking commits at once.
class TShiftDelegate : public QStyledItemDelegate {
public:
    TShiftDelegate(TScheduleManager* manager, QObject* parent) : QStyledItemDelegate(parent), m_manager(manager) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Items go in the manager's schedule order, so an item's index is the value the model
        // stores and hands back through setEditorData and setModelData.
        auto* box = new QComboBox(parent);
        box->setMaxVisibleItems(25);
        for (const TScheduleManager::TNamedID& s : m_manager->Schedules())
            box->addItem(s.Name);
        // commitData and closeEditor are signals, which can only be emitted on a non-const object,
        // while createEditor is const.
        auto* self = const_cast<TShiftDelegate*>(this);
        // activated fires only on a user's pick (even of the item already shown), not on the
        // setCurrentIndex in setEditorData, so loading the editor commits nothing.
        connect(box, &QComboBox::activated, self, [self, box] {
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = qobject_cast<QComboBox*>(editor);
        // An empty box (index -1) writes nothing to the model.
        if (box && box->currentIndex() >= 0)
            model->setData(index, box->currentIndex(), Qt::EditRole);
    }

private:
    TScheduleManager* m_manager;
};

// Turns a day fraction into minutes after midnight: the fractional part of its absolute value
// times 1440, rounded. For example 1.75 gives 0.75 × 1440 = 1080, and a fraction that rounds up to
// 1440 wraps to 0.
int minutesOfDay(double fraction)
{
    const double f = std::fmod(std::fabs(fraction), 1.0);
    return int(std::lround(f * 1440)) % 1440;
}

// The screen name inside the brackets of "First Middle Last (screen)".
QString screenName(const QString& fullName)
{
    const qsizetype open = fullName.indexOf(QLatin1Char('('));
    if (open < 0)
        return fullName.trimmed();
    // Takes everything after the first '(' except the last character, so "First Last (fl)" gives
    // "fl".
    return fullName.mid(open + 1, fullName.size() - open - 2);
}

QString withSuffix(const QString& file)
{
    // ".xlsx" is added only when the name has no suffix at all; a name with another suffix is kept
    // as it is.
    return QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".xlsx") : file;
}

} // namespace

std::function<QDate()>& TfmrMain::today()
{
    // The date source that fillMonths and prepareFile read; assigning another function to it
    // changes the date they use.
    static std::function<QDate()> f = [] { return QDate::currentDate(); };
    return f;
}

QDate TfmrMain::PreparedMonth(int month, const QDate& today)
{
    // Picks the first month, counting from last month, whose number is the given one, within
    // twelve months. With today in March, previous is 1 February: month 2 gives February (offset
    // 0), month 3 March (offset 1), and month 1 gives (1 − 2 + 12) % 12 = 11 months on, January of
    // next year.
    const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
    return previous.addMonths((month - previous.month() + 12) % 12);
}

TfmrMain::TfmrMain(QWidget* parent) : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfmrMain>())
{
    ui->setupUi(this);
    m_manager = new TScheduleManager(handle(), true, this);
    m_model = new TMonthGridModel(m_manager, this);
    // The model colours its cells from the grid's palette; changeEvent passes it again when the
    // palette changes.
    m_model->setPalette(ui->Grid->palette());
    ui->Grid->setModel(m_model);
    ui->Grid->setItemDelegate(new TShiftDelegate(m_manager, this));
    ui->Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    // One line per employee, rows of one height: long names are elided.
    ui->Grid->setWordWrap(false);
    ui->Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->Grid->verticalHeader()->setDefaultSectionSize(ui->Grid->fontMetrics().height() + 8);
    ui->Grid->horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 shows no sort arrow, so the rows start in the model's order; rebuild clears it
    // again.
    ui->Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(this);
        // Only the middle label gets stretch factor 1, so the period text takes the spare width.
        ui->StatusBar->addWidget(m_status[i], i == 1 ? 1 : 0);
    }
    m_status[0]->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    m_status[2]->setMinimumWidth(fontMetrics().averageCharWidth() * 6);

    const bool importing = (ClientVariantFlags & kFlagImport) != 0;
    for (QWidget* w : {static_cast<QWidget*>(ui->btnImport), static_cast<QWidget*>(ui->btnPrepare),
                       static_cast<QWidget*>(ui->lblMonth), static_cast<QWidget*>(ui->cbMonth)})
        w->setVisible(importing);

    addAction(ui->acRefresh);
    addAction(ui->acSave);
    connect(ui->acRefresh, &QAction::triggered, this, &TfmrMain::refresh);
    connect(ui->acSave, &QAction::triggered, this, &TfmrMain::save);
    connect(ui->acExport76, &QAction::triggered, this, &TfmrMain::exportForm76);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfmrMain::save);
    connect(ui->btnImport, &QPushButton::clicked, this, &TfmrMain::importFile);
    connect(ui->btnPrepare, &QPushButton::clicked, this, &TfmrMain::prepareFile);
    // Leaving a picker, or a day picked in its calendar, applies the period;
    // the steps of typing a date (or of the arrow keys) do not.
    for (QDateEdit* picker : {ui->dtpFrom, ui->dtpTo}) {
        connect(picker, &QDateEdit::editingFinished, this, &TfmrMain::periodChanged);
        if (QCalendarWidget* calendar = picker->calendarWidget())
            connect(calendar, &QCalendarWidget::clicked, this, &TfmrMain::periodChanged, Qt::QueuedConnection);
    }
    connect(ui->cbDepartment, &QComboBox::currentIndexChanged, this, [this] {
        // Filling or restoring the box from code must not count as the operator choosing a
        // department.
        if (!m_filling)
            departmentChanged();
    });
    connect(ui->Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu is owned by the pointer and deleted once exec returns.
        const std::unique_ptr<QMenu> menu = contextMenuFor(ui->Grid->indexAt(pos));
        menu->exec(ui->Grid->viewport()->mapToGlobal(pos));
    });
    // By keyboard (the menu key or Shift+F10) the menu opens at the current cell.
    auto* menuKey = new QAction(ui->Grid);
    menuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    // The shortcut works only while the grid itself has the focus.
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    ui->Grid->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        const QModelIndex current = ui->Grid->currentIndex();
        const QRect cell = ui->Grid->visualRect(current);
        const std::unique_ptr<QMenu> menu = contextMenuFor(current);
        // With no current cell the menu opens at the viewport's top-left corner.
        menu->exec(ui->Grid->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
    });

    connect(m_manager, &TScheduleManager::departmentsReloaded, this, [this] {
        fillDepartments();
        CloseProgressNotice();
    });
    // The same 1, 0 pair that fillRange passes when every row was edited, so all rows are
    // refreshed with the reloaded shift names.
    connect(m_manager, &TScheduleManager::schedulesReloaded, this, [this] { m_model->rowsEdited(1, 0); });
    connect(m_manager, &TScheduleManager::usersReloaded, this, [this] {
        rebuild();
        CloseProgressNotice();
    });
    connect(m_manager, &TScheduleManager::saved, this, [this](bool ok) {
        // Each callback is taken out before it runs, so it runs at most once; a callback that
        // stores new ones does not have them wiped afterwards.
        auto afterSaved = std::exchange(m_afterSaved, nullptr);
        auto afterRefused = std::exchange(m_afterRefused, nullptr);
        if (ok && afterSaved)
            afterSaved();
        else if (!ok && afterRefused)
            afterRefused();
    });
    connect(m_manager, &TScheduleManager::failed, this, [](const QString&, int code) {
        CloseProgressNotice();
        showFailure(code);
    });

    // Departments come first so that reload sends the selected department; the pickers get the
    // manager's period without firing periodChanged.
    fillDepartments();
    fillMonths();
    showPeriod(m_manager->FromDate(), m_manager->ToDate());
    rebuild();
    reload();
}

TfmrMain::~TfmrMain()
{
    // The pickers report leaving them while the dialog hides on the way out;
    // nothing of this window may run by then.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfmrMain::onAnswer(const QString& uid, int code)
{
    // Only the import answer is handled here; every other answer and notice goes to the manager.
    if (uid == QLatin1String(Uid::import_file)) {
        CloseProgressNotice();
        if (code != ResultCode::Ready) {
            showFailure(code);
            return;
        }
        const TResultEvent* notice = currentNotice();
        const QVariant value = notice ? notice->data.value : QVariant();
        // When the notice carries no value, ImportStatus is shown instead.
        showImportStatus(value.isValid() ? value.toInt() : ImportStatus);
        return;
    }
    m_manager->handleResult(uid, code);
}

void TfmrMain::onNotice(const QString& name, int code)
{
    m_manager->handleResult(name, code);
}

void TfmrMain::changeEvent(QEvent* event)
{
    TWindowBase<QDialog>::changeEvent(event);
    // Coming back to the window refills the month names; fillMonths keeps the month already
    // picked.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        fillMonths();
    else if (event->type() == QEvent::PaletteChange)
        m_model->setPalette(ui->Grid->palette());
    else if (event->type() == QEvent::LanguageChange)
        updateStatus();
}

// --- Filling --------------------------------------------------------------------------------

void TfmrMain::fillDepartments()
{
    // The department is remembered by ID before clearing and looked up again by ID; an ID no
    // longer listed, or 0, selects the first entry. m_shownDepartment keeps the index that
    // departmentChanged compares against.
    const qint64 shown = chosenDepartment();
    m_filling = true;
    ui->cbDepartment->clear();
    for (const TScheduleManager::TNamedID& d : m_manager->Departments())
        ui->cbDepartment->addItem(d.Name, d.ID);
    int index = shown > 0 ? ui->cbDepartment->findData(shown) : -1;
    if (index < 0)
        index = ui->cbDepartment->count() > 0 ? 0 : -1;
    ui->cbDepartment->setCurrentIndex(index);
    m_shownDepartment = index;
    m_filling = false;
}

void TfmrMain::fillMonths()
{
    const QStringList names = ResStr(Rs::MgMonths).split(QLatin1Char(','));
    // The pick is kept only when the box already holds a full year.
    const int keep = ui->cbMonth->count() == 12 ? ui->cbMonth->currentIndex() : -1;
    ui->cbMonth->clear();
    for (int m = 0; m < 12; ++m)
        ui->cbMonth->addItem(names.value(m, QString::number(m + 1)).trimmed());
    // The month after the current one, unless the operator picked one already.
    ui->cbMonth->setCurrentIndex(keep >= 0 ? keep : today()().month() % 12);
}

qint64 TfmrMain::chosenDepartment() const
{
    // The first entry is the whole organisation: everybody.
    const int index = ui->cbDepartment->currentIndex();
    // Both the first entry and an empty box (index -1) give 0.
    return index > 0 ? ui->cbDepartment->itemData(index).toLongLong() : 0;
}

void TfmrMain::showPeriod(const QDate& from, const QDate& to)
{
    const QSignalBlocker a(ui->dtpFrom), b(ui->dtpTo);
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
}

void TfmrMain::rebuild()
{
    // Column widths are set again after the reload because the number of day columns follows the
    // period; the sort arrow is cleared because the rows come back in model order.
    m_model->reload();
    ui->Grid->setColumnHidden(TMonthGridModel::IDColumn, true);
    ui->Grid->setColumnWidth(TMonthGridModel::DepartmentColumn, 200);
    ui->Grid->setColumnWidth(TMonthGridModel::NameColumn, 200);
    for (int c = TMonthGridModel::FirstDayColumn; c < m_model->columnCount(); ++c)
        ui->Grid->setColumnWidth(c, kDayColumnWidth);
    ui->Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (m_model->rowCount() > 0)
        ui->Grid->setCurrentIndex(m_model->index(0, TMonthGridModel::DepartmentColumn));
    updateStatus();
}

void TfmrMain::updateStatus()
{
    m_status[0]->setText(ResStr(Rs::MgEmployees).arg(m_model->rowCount()));
    // The period is shown only once the manager holds loaded days.
    if (m_manager->LoadedDaysCount() > 0)
        m_status[1]->setText(ResStr(Rs::MgStatusPeriod)
                                 .arg(m_manager->LoadedFrom().toString(QStringLiteral("dd.MM.yy ")),
                                      m_manager->LoadedTo().toString(QStringLiteral("dd.MM.yy ")))
                                 .arg(m_manager->LoadedDaysCount()));
    else
        m_status[1]->clear();
}

bool TfmrMain::reload()
{
    ShowProgressNotice(this, ResStr(Rs::MgFetching));
    m_manager->setDepartmentID(chosenDepartment());
    // When ReloadData refuses, no answer will close the notice, so it is closed here; otherwise
    // the reloaded or failed signals close it.
    if (m_manager->ReloadData(chosenDepartment()))
        return true;
    CloseProgressNotice();
    return false;
}

// --- Period, department, refresh, save ---------------------------------------------------

void TfmrMain::saveThen(std::function<void()> afterSaved, std::function<void()> afterRefused)
{
    // A refused save runs afterRefused at once and stores nothing; an accepted one leaves both
    // callbacks for the saved signal.
    if (!m_manager->Save()) {
        CloseProgressNotice();
        if (afterRefused)
            afterRefused();
        return;
    }
    m_afterSaved = std::move(afterSaved);
    m_afterRefused = std::move(afterRefused);
}

void TfmrMain::periodChanged()
{
    const QDate from = ui->dtpFrom->date();
    const QDate to = ui->dtpTo->date();
    // An unchanged period does nothing; this also covers editingFinished when the operator leaves
    // a picker without changing it.
    if (m_filling || (from == m_manager->FromDate() && to == m_manager->ToDate()))
        return;
    const QDate oldFrom = m_manager->FromDate();
    const QDate oldTo = m_manager->ToDate();
    // Both ends count, so the 1st to the 31st is 31 days; a reversed period gives 0 and is
    // refused.
    const qint64 days = from <= to ? from.daysTo(to) + 1 : 0;
    if (days < 1 || days > kMaxDays) {
        showPeriod(oldFrom, oldTo);
        m_filling = true; // the box takes the focus from the pickers
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::MgPeriodTooLong), MessageBox::Kind::Error);
        m_filling = false;
        return;
    }
    m_filling = true;
    // The question is asked only with unsaved edits; a no answer, or nothing to save, goes
    // straight to reload for the new period.
    const bool saveFirst = !m_manager->IsSaved()
                           && MessageBox::show(ResStr(Rs::MgQuestion), ResStr(Rs::MgAskSave), MessageBox::Kind::Question);
    m_filling = false;
    // The new period is set before the save; the refused branch restores it from the loaded period
    // and shows that in the pickers.
    m_manager->setFromDate(from);
    m_manager->setToDate(to);
    if (!saveFirst) {
        reload();
        return;
    }
    // The edited days are saved under the period they were loaded for; the new
    // period is loaded once they are stored.
    saveThen([this] { reload(); },
             [this] {
                 m_manager->setFromDate(m_manager->LoadedFrom());
                 m_manager->setToDate(m_manager->LoadedTo());
                 showPeriod(m_manager->FromDate(), m_manager->ToDate());
             });
}

void TfmrMain::departmentChanged()
{
    const int index = ui->cbDepartment->currentIndex();
    // Also stops here after putBack has restored the shown index.
    if (index == m_shownDepartment)
        return;
    auto putBack = [this] {
        m_filling = true;
        ui->cbDepartment->setCurrentIndex(m_shownDepartment);
        m_filling = false;
    };
    if (m_manager->IsSaved()) {
        m_shownDepartment = index;
        reload();
        return;
    }
    m_filling = true;
    const bool yes = MessageBox::show(ResStr(Rs::MgQuestion), ResStr(Rs::MgAskSave), MessageBox::Kind::Question);
    m_filling = false;
    // Unlike a period change, a no answer here keeps the old department and its edits.
    if (!yes) {
        putBack();
        return;
    }
    saveThen(
        [this, index] {
            m_shownDepartment = index;
            reload();
        },
        putBack);
}

void TfmrMain::reject()
{
    // A yes answer keeps the dialog open; a no answer, or nothing unsaved, closes it.
    if (!m_manager->IsSaved()
        && MessageBox::show(ResStr(Rs::MgQuestion), ResStr(Rs::AbsUnsavedAsk), MessageBox::Kind::Question))
        return;
    TWindowBase<QDialog>::reject();
}

void TfmrMain::refresh()
{
    // Refreshing drops unsaved edits only after a yes.
    if (!m_manager->IsSaved()
        && !MessageBox::show(ResStr(Rs::MgQuestion), ResStr(Rs::MgAskRefresh), MessageBox::Kind::Question))
        return;
    reload();
}

void TfmrMain::save()
{
    ShowProgressNotice(this, ResStr(Rs::MgFetching));
    // A stored save reloads the grid; a refused one closes the notice that was opened here.
    saveThen([this] { reload(); }, [] { CloseProgressNotice(); });
}

// --- Range filling ----------------------------------------------------------------------

std::unique_ptr<QMenu> TfmrMain::contextMenuFor(const QModelIndex& index)
{
    auto menu = std::make_unique<QMenu>(this);
    const int row = index.isValid() ? index.row() : -1;
    const TScheduleManager::TScheduleUser* user = m_manager->UserByIndex(row);
    // A click outside the day columns fills from day 0.
    const int startDay = index.isValid() && index.column() >= TMonthGridModel::FirstDayColumn
                             ? index.column() - TMonthGridModel::FirstDayColumn
                             : 0;
    QString start, end;
    if (user && !user->Schedules.isEmpty()) {
        // The caption shows the clicked day's date, or the first day's when the index lies beyond
        // the user's days, up to the last day.
        start = DateTimeText::formatDate(user->Schedules.value(startDay, user->Schedules.first()).SDate);
        end = DateTimeText::formatDate(user->Schedules.last().SDate);
    }
    // Two submenus with the same captions: false fills only the clicked row, true every row.
    for (const bool all : {false, true}) {
        QMenu* item = menu->addMenu(ResStr(all ? Rs::MgMenuAll : Rs::MgMenuCurrent).arg(start, end));
        item->setEnabled(user != nullptr && !user->Schedules.isEmpty());
        QMenu* rotation = item->addMenu(ResStr(Rs::MgRotation));
        for (const TScheduleManager::TNamedID& s : m_manager->Schedules()) {
            const qint32 id = qint32(s.ID);
            // The shift ID and range are captured by value, so the action still works after the
            // menu is gone.
            rotation->addAction(s.Name, this, [this, all, row, startDay, id] { fillRange(all, row, startDay, id); });
        }
        for (int t = 0; t < m_manager->TemplatesCount(); ++t)
            item->addAction(m_manager->TemplateByIndex(t)->Name, this,
                            [this, all, row, startDay, t] { fillRangeWithTemplate(all, row, startDay, t); });
    }
    menu->addSeparator();
    menu->addAction(ui->acExport76);
    return menu;
}

void TfmrMain::fillRange(bool all, int row, int startDay, qint32 shiftID)
{
    // INT_MAX as the end day leaves the range open to the end.
    if (all)
        m_manager->EditAllUsers(startDay, INT_MAX, shiftID);
    else
        m_manager->EditUsers(row, startDay, INT_MAX, shiftID);
    // The 1, 0 pair stands for every row; otherwise only the edited row is refreshed.
    m_model->rowsEdited(all ? 1 : row, all ? 0 : row);
}

void TfmrMain::fillRangeWithTemplate(bool all, int row, int startDay, int templateIndex)
{
    const TScheduleManager::TTemplate* t = m_manager->TemplateByIndex(templateIndex);
    // A template that could not be found and one without items get different messages.
    if (!t || t->Items.isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(t ? Rs::MgTemplateEmpty : Rs::MgTemplateError),
                         MessageBox::Kind::Error);
        return;
    }
    if (all)
        m_manager->EditAllUsersWithTemplate(startDay, INT_MAX, templateIndex);
    else
        m_manager->EditUserWithTemplate(row, startDay, INT_MAX, templateIndex);
    m_model->rowsEdited(all ? 1 : row, all ? 0 : row);
}

// --- Files ---------------------------------------------------------------------------------

void TfmrMain::importFile()
{
    const QString file = FileDialog::getOpenFileName(QString(), QString(), QStringLiteral("Excel|*.xlsx"));
    if (file.isEmpty())
        return;
    ShowProgressNotice(this, ResStr(Rs::MgProcessing));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::MgFileOpenError), MessageBox::Kind::Error);
        CloseProgressNotice();
        return;
    }
    const QByteArray data = f.readAll();
    const QString name = QFileInfo(file).fileName();
    // When there is no client thread or the request cannot be sent, no answer will come, so the
    // notice is closed here; otherwise onAnswer closes it.
    if (!ask(QString::fromLatin1(Uid::import_file),
             [&] { return ClientThread && ClientThread->ImportFile(name, data, 1, handle()); }))
        CloseProgressNotice();
}

void TfmrMain::showImportStatus(qint32 status)
{
    quint32 text = Rs::MgImportUnknown;
    // Status codes 0 to 6 from the import each have a text; any other value shows the
    // unknown-status text.
    switch (status) {
    case 0: text = Rs::MgImportLoaded; break;
    case 1: text = Rs::MgImportWrongType; break;
    case 2: text = Rs::MgImportReadError; break;
    case 3: text = Rs::MgImportWrongDate; break;
    case 4: text = Rs::MgImportDbError; break;
    case 5: text = Rs::MgImportNoUser; break;
    case 6: text = Rs::MgImportNoShift; break;
    default: break;
    }
    MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(text), MessageBox::Kind::Warning);
    // Only a successful import (0) reloads, so the imported shifts appear.
    if (status == 0)
        reload();
}

void TfmrMain::prepareFile()
{
    MonthWorkbook::TMonthSheet sheet;
    // Without a picked month it takes next month's number: in December 12 % 12 + 1 gives 1.
    const int month = ui->cbMonth->currentIndex() >= 0 ? ui->cbMonth->currentIndex() + 1 : today()().month() % 12 + 1;
    sheet.month = PreparedMonth(month, today()());
    // The title always names the first entry, the whole organisation, and adds the department only
    // when one is chosen.
    sheet.title = ResStr(Rs::MgTitleEmployees) + QLatin1Char(' ') + ui->cbDepartment->itemText(0);
    if (ui->cbDepartment->currentIndex() > 0)
        sheet.title += QStringLiteral(", ") + ResStr(Rs::MgTitleDepartment) + QLatin1Char(' ') + ui->cbDepartment->currentText();
    const QStringList months = ResStr(Rs::MgMonths).split(QLatin1Char(','));
    sheet.monthLine = ResStr(Rs::MgForMonth) + QLatin1Char(' ') + months.value(sheet.month.month() - 1).trimmed() +
                      QStringLiteral(", ") + QString::number(sheet.month.year());
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // The holder's own screen name, which the import looks up; the text in
        // the name cell's brackets only when the holder is not in the list.
        const quint64 id = m_model->index(r, TMonthGridModel::IDColumn).data().toULongLong();
        const qsizetype at = FindUserIndex(id);
        sheet.names.append(at >= 0 ? UserList().at(at)->MANDATORY_INFO().trimmed()
                                   : screenName(m_model->index(r, TMonthGridModel::NameColumn).data().toString()));
    }
    for (qsizetype i = 0; i < ScheduleList().size(); ++i) {
        const TSchedule* s = ScheduleList().at(i);
        // Shift and rest times are stored as day fractions and written as minutes after midnight.
        MonthWorkbook::TShiftLegend legend{s->Name(), minutesOfDay(s->STARTTIME()), minutesOfDay(s->ENDTIME()), {}};
        for (qsizetype k = 0; k < s->Rest().size(); ++k)
            legend.rests.append({minutesOfDay(s->Rest().at(k)->STARTTIME()), minutesOfDay(s->Rest().at(k)->ENDTIME())});
        sheet.legend.append(legend);
    }
    const QString file = FileDialog::getSaveFileName(QString(), QString(), QStringLiteral("Excel|*.xlsx"));
    if (file.isEmpty())
        return;
    QString error;
    if (!MonthWorkbook::WriteMonthSheet(withSuffix(file), sheet, &error))
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::MgFileNotWritten).arg(error), MessageBox::Kind::Error);
}

void TfmrMain::exportForm76()
{
    MonthWorkbook::TForm76Sheet sheet;
    // The sheet uses the loaded period, not whatever the pickers show now.
    sheet.from = m_manager->LoadedFrom();
    sheet.to = m_manager->LoadedTo();
    for (int u = 0; u < m_manager->UsersCount(); ++u) {
        const TScheduleManager::TScheduleUser* user = m_manager->UserByIndex(u);
        MonthWorkbook::TForm76Row row{user->Department, user->Name, {}};
        for (const TScheduleManager::TSchedule_& d : user->Schedules) {
            const qint32 id = d.ShownScheduleID();
            // A day with schedule ID 0 gets an empty cell.
            row.days.append(id == 0 ? QString() : m_manager->ScheduleNameByID(id));
        }
        sheet.rows.append(row);
    }
    const QString file = FileDialog::getSaveFileName(QString(), QCoreApplication::applicationDirPath(),
                                                     QStringLiteral("Excel (*.xlsx)|*.xlsx"));
    if (file.isEmpty())
        return;
    QString error;
    const QString target = withSuffix(file);
    if (!MonthWorkbook::WriteForm76(target, sheet, &error)) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::MgFileNotWritten).arg(error), MessageBox::Kind::Error);
        return;
    }
    // Only a file written without error is opened.
    Shell::instance().open(target);
}
