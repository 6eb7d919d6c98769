/*
 * Edits work shifts: the server's list of shifts and, for the current shift, its working time,
 * weekday rows, rests, and late/early/overtime attributes. Selecting a row loads that shift into
 * the controls with m_loading set, so the loading does not count as an edit. Any later change
 * turns on edit mode, which locks the list and the add/edit/delete actions until Apply or Cancel.
 * Apply builds a TSchedule from the controls, sends it as JSON and keeps it in m_pending; onAnswer
 * stores it in ScheduleList only when the server reports success. Adding or deleting asks the
 * server and then reloads the list.
 */
#include "ui/worktime/frmSchedule.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/ReadRules.h"
#include "model/Schedule.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/TimeCellDelegate.h"
#include "ui/worktime/frmTemplates.h"
#include "ui/worktime/frmWorkTimeShift_Rest.h"
#include "ui_frmSchedule.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// This bit of ClientVariantFlags is tested by templatesVariant(). When it is set, one time applies
// to all seven days and the templates button is shown instead of the weekday grid.
constexpr quint16 kTemplatesVariant = 0x10;
// These three values are passed to ClientThread->setLogFunction just before the add, delete and
// confirm requests, in that order.
constexpr qint32 kAuditAdd = 20;
constexpr qint32 kAuditDelete = 21;
constexpr qint32 kAuditConfirm = 22;

// Column indexes for the three grids. Weekday rows run from 0 for Monday to 6 and are sent as days
// 1 to 7.
enum ShiftCol { ColName, ColId };
enum DayCol { ColTick, ColDay, ColStart, ColEnd };
enum RestCol { ColRestNo, ColRestStart, ColRestEnd };

double roundTo2(double v)
{
    // Rounds to two decimals for the coefficients. For example, 1.236 becomes 123.6, then 124,
    // then 1.24; std::round rounds halves away from zero.
    return std::round(v * 100.0) / 100.0;
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTime timeOf(TDateTime v)
{
    // A time part that cannot be read becomes midnight, so pickers and cells always receive a
    // valid time.
    const QTime t = ReadRules::ToQTime(ReadRules::TimePart(v));
    return t.isValid() ? t : QTime(0, 0);
}

TDateTime fromTime(const QTime& t)
{
    return ReadRules::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// A time shown as "hh:nn" goes back with the seconds it was read with, as
// long as its hour and minute are still the ones shown.
QTime keepExact(const QTime& shown, const QTime& exact)
{
    // Worked example: with exact 08:30:45, a shown 08:30 gives back 08:30:45 and a shown 08:31
    // gives 08:31:00. An invalid exact time drops the seconds.
    if (exact.isValid() && shown.hour() == exact.hour() && shown.minute() == exact.minute())
        return exact;
    return QTime(shown.hour(), shown.minute());
}

// The time of a grid cell: its "hh:nn" text, with the exact time it was filled with.
std::optional<QTime> cellTime(const QTableWidgetItem* item)
{
    // A null item or unparsable text gives nullopt. Callers then skip the rest row or fall back to
    // the picker time.
    if (!item)
        return std::nullopt;
    const auto t = TTimeCellDelegate::parse(item->text());
    if (!t)
        return std::nullopt;
    return keepExact(*t, item->data(Qt::UserRole).toTime());
}

} // namespace

std::function<void(QWidget*)>& TfrmSchedule::templatesOpener()
{
    // There is one static function object, and callers get a reference to it. Assigning to it
    // changes what the templates button opens, and an empty one makes the button do nothing.
    static std::function<void(QWidget*)> opener = [](QWidget* parent) {
        TfrmTemplates w(parent);
        // When canOpen() is false, the dialog is destroyed without ever being shown.
        if (w.canOpen())
            w.exec();
    };
    return opener;
}

TfrmSchedule::TfrmSchedule(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightSettingsMenu), ui(std::make_unique<Ui::TfrmSchedule>())
{
    ui->setupUi(this);

    // Shift list: the name, and the ID in a hidden column.
    ui->ngSchedules->verticalHeader()->hide();
    ui->ngSchedules->setColumnWidth(ColName, 160);
    ui->ngSchedules->horizontalHeader()->setStretchLastSection(true);
    // The ID exists only as text in this hidden column, and rowId() parses it back.
    ui->ngSchedules->setColumnHidden(ColId, true);

    // Weekdays, Monday first.
    auto* times = new TTimeCellDelegate(this);
    ui->ngWeekdays->setItemDelegateForColumn(ColStart, times);
    ui->ngWeekdays->setItemDelegateForColumn(ColEnd, times);
    ui->ngWeekdays->verticalHeader()->hide();
    ui->ngWeekdays->setRowCount(7);
    ui->ngWeekdays->setColumnWidth(ColTick, 25);
    ui->ngWeekdays->setColumnWidth(ColDay, 140);
    ui->ngWeekdays->horizontalHeader()->setSectionResizeMode(ColStart, QHeaderView::Stretch);
    ui->ngWeekdays->horizontalHeader()->setSectionResizeMode(ColEnd, QHeaderView::Stretch);
    for (int d = 0; d < 7; ++d) {
        auto* tick = new QTableWidgetItem;
        // Only the tick cell is checkable. The day name is read-only, and the start and end cells
        // are edited through the delegate.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        ui->ngWeekdays->setItem(d, ColTick, tick);
        ui->ngWeekdays->setItem(d, ColDay, readOnlyItem(QString()));
        for (int c : {int(ColStart), int(ColEnd)}) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            ui->ngWeekdays->setItem(d, c, item);
        }
    }
    const int rowHeight = ui->ngWeekdays->verticalHeader()->defaultSectionSize();
    // Makes all seven rows visible without scrolling: the header height, seven default-height rows
    // and a small margin.
    ui->ngWeekdays->setMinimumHeight(ui->ngWeekdays->horizontalHeader()->sizeHint().height() + 7 * rowHeight + 4);

    // Rests: read-only here, edited in their own dialog.
    ui->ngRest->verticalHeader()->hide();
    ui->ngRest->setColumnWidth(ColRestNo, 30);
    ui->ngRest->setColumnWidth(ColRestStart, 75);
    ui->ngRest->setColumnWidth(ColRestEnd, 75);

    // showSchedule keeps the loaded values of these spins in m_held at full precision, and
    // attribValue() reads that held value until the operator changes the spin.
    m_spins = {ui->seLate, ui->eLate, ui->seEarly, ui->eEarly, ui->seOT, ui->eOT, ui->eWorkRestDay, ui->seFloatingRest};

    // The shortcut and the button both reach the same handler through the action. Each handler
    // checks the action's enabled state itself.
    auto action = [this](const QKeySequence& key, void (TfrmSchedule::*run)()) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    m_acAdd = action(QKeySequence(Qt::Key_Insert), &TfrmSchedule::acAddExecute);
    m_acEdit = action(QKeySequence(Qt::Key_F2), &TfrmSchedule::acEditExecute);
    m_acDelete = action(QKeySequence(Qt::Key_Delete), &TfrmSchedule::acDeleteExecute);
    m_acRest = action(QKeySequence(Qt::CTRL | Qt::Key_E), &TfrmSchedule::acRestExecute);
    connect(ui->btnAdd, &QPushButton::clicked, m_acAdd, &QAction::trigger);
    connect(ui->btnEdit, &QPushButton::clicked, m_acEdit, &QAction::trigger);
    connect(ui->btnDelete, &QPushButton::clicked, m_acDelete, &QAction::trigger);
    connect(ui->btnRest, &QPushButton::clicked, m_acRest, &QAction::trigger);
    connect(ui->btnApplyAll, &QPushButton::clicked, this, &TfrmSchedule::btnApplyAllClick);
    connect(ui->btnApply, &QPushButton::clicked, this, &TfrmSchedule::btnApplyClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmSchedule::btnCancelClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmSchedule::reject);
    connect(ui->btnTemplates, &QPushButton::clicked, this, [this] {
        if (templatesOpener())
            templatesOpener()(this);
    });

    connect(ui->ngSchedules, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // fillList sets m_filling while it rebuilds the grid and then picks the row itself through
        // selectRow.
        if (!m_filling && row != previous)
            showSchedule(row);
    });
    connect(ui->dtpStart, &QTimeEdit::timeChanged, this, &TfrmSchedule::changed);
    connect(ui->dtpEnd, &QTimeEdit::timeChanged, this, &TfrmSchedule::changed);
    for (QSpinBox* s : m_spins)
        connect(s, &QSpinBox::valueChanged, this, [this, s] {
            // Changes that showSchedule makes while loading are not edits, and they keep the held
            // unrounded value.
            if (m_loading)
                return;
            m_held.remove(s); // the operator's value from now on
            changed();
        });
    for (QCheckBox* c : {ui->cbLate, ui->cbEarly, ui->cbOT, ui->cbWorkRestDay, ui->cbFloatingRest})
        connect(c, &QCheckBox::toggled, this, &TfrmSchedule::updateAttribDependents);
    connect(ui->cbFloatingRest, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking the floating rest by hand zeroes its duration. While loading, the loaded
        // duration is kept.
        if (!on && !m_loading)
            ui->seFloatingRest->setValue(0);
    });

    // Opening: every weekday row with the pickers' times, Monday to Friday ticked.
    for (int d = 0; d < 7; ++d)
        setDayRow(d, d < 5, ui->dtpStart->time(), ui->dtpEnd->time());
    if (templatesVariant()) {
        // Shifts of these variants apply on every day, with the pickers' times.
        for (int d = 0; d < 7; ++d)
            setDayRow(d, true, ui->dtpStart->time(), ui->dtpEnd->time());
        // In this variant the weekday grid is hidden because scheduleFromControls ignores it and
        // uses the pickers for every day.
        ui->ngWeekdays->hide();
        ui->btnApplyAll->hide();
    } else {
        ui->btnTemplates->hide();
    }
    // Every control starts in browse mode before the list arrives.
    applyEditState();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmSchedule::retranslateTexts);
}

TfrmSchedule::~TfrmSchedule() = default;

bool TfrmSchedule::templatesVariant() const
{
    return (ClientVariantFlags & kTemplatesVariant) != 0;
}

void TfrmSchedule::retranslateTexts()
{
    for (int d = 0; d < 7; ++d)
        ui->ngWeekdays->item(d, ColDay)->setText(WeekdayName(d + 1, false));
}

void TfrmSchedule::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // The list is requested once, on the first show. After that it is reloaded only after an add
    // or a delete.
    if (m_firstShow) {
        m_firstShow = false;
        requestList();
    }
}

void TfrmSchedule::requestList()
{
    // One request at a time: a second one while the first is on its way would
    // be refused as a duplicate and never answered.
    if (waitingFor(QLatin1String(Uid::getschedulelist))) {
        // The extra request is only noted here. onAnswer sends it when the answer to the first
        // request arrives.
        m_listAgain = true;
        return;
    }
    ask(QLatin1String(Uid::getschedulelist), [&] { return ClientThread && ClientThread->GetScheduleList(handle()); });
    // A request may now be waiting, so Apply and the browse actions are re-evaluated.
    applyEditState();
}

void TfrmSchedule::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::getschedulelist)) {
        // The answer to a request made outdated by a later call is dropped, whatever its code.
        // Only the answer to the latest request fills the grid.
        if (m_listAgain) {
            m_listAgain = false;
            requestList();
            return;
        }
        if (code == ResultCode::Ready)
            fillList();
        else
            showFailure(code);
    } else if (uid == QLatin1String(Uid::addschedule)) {
        if (code == ResultCode::Ready) {
            const TResultEvent* notice = currentNotice();
            // The new shift's ID comes back in the notice's count field. fillList then finds that
            // row and opens it in edit mode; without a notice, 0 is searched for.
            m_selectedScheduleId = notice ? qint64(notice->data.count) : 0;
            requestList();
        } else {
            showFailure(code);
        }
    } else if (uid == QLatin1String(Uid::deleteschedule)) {
        if (code == ResultCode::Ready)
            requestList();
        else
            showFailure(code);
    } else if (uid == QLatin1String(Uid::confirmschedule)) {
        // m_pending is taken out in every case, so a refused answer leaves nothing pending for the
        // next Apply.
        std::unique_ptr<TSchedule> sent = std::move(m_pending);
        if (code == ResultCode::Ready) {
            if (sent) {
                auto& list = ScheduleList();
                const int i = FindScheduleIndex(sent->ID());
                // On success the stored shift is replaced at its index, or appended if the list no
                // longer has it. The grid is not rebuilt, since it already shows any name changed
                // by Edit.
                if (i >= 0)
                    list.replace(i, std::move(sent));
                else
                    list.append(std::move(sent));
            }
        } else {
            showFailure(code);
            // Nothing was stored: the edits are still in the controls, to be
            // applied again.
            setScheduleEdited(true);
        }
    }
    applyEditState();
    // Focus returns to the list only after a successful apply that left edit mode.
    if (code == ResultCode::Ready && uid == QLatin1String(Uid::confirmschedule) && !m_edited)
        ui->ngSchedules->setFocus();
}

void TfrmSchedule::fillList()
{
    m_filling = true;
    // Setting the row count to 0 first drops every old item before the new count is set.
    ui->ngSchedules->setRowCount(0);
    const auto& list = ScheduleList();
    ui->ngSchedules->setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const TSchedule* s = list.at(i);
        ui->ngSchedules->setItem(i, ColName, readOnlyItem(s->Name()));
        ui->ngSchedules->setItem(i, ColId, readOnlyItem(QString::number(s->ID())));
    }
    int found = -1;
    // A negative m_selectedScheduleId, as set by a delete, skips the search and leads to browsing
    // from the first row.
    if (m_selectedScheduleId >= 0)
        for (int r = 0; r < ui->ngSchedules->rowCount() && found < 0; ++r)
            if (rowId(r) == m_selectedScheduleId)
                found = r;
    // Focusing the grid may make its first row current: the row to show is
    // chosen below, not by the focus.
    ui->ngSchedules->setEnabled(true);
    ui->ngSchedules->setFocus();
    m_filling = false;
    if (found < 0) {
        // Nothing to go on with (or the new shift is not in the list): browse.
        m_selectedScheduleId = -1;
        if (ui->ngSchedules->rowCount() > 0)
            selectRow(0);
        else
            showSchedule(-1);
        return;
    }
    // A shift just added: shown and in edit mode, ready for its days and rests.
    setScheduleEdited(true);
    selectRow(found);
    // The list stays locked on the new shift. When edit mode ends, applyEditState enables it
    // again.
    ui->ngSchedules->setEnabled(false);
}

void TfrmSchedule::selectRow(int row)
{
    // When the row is already current, the change signal either does not come or is skipped
    // because row equals previous, so the shift is shown directly.
    if (ui->ngSchedules->currentRow() == row)
        showSchedule(row);
    else
        ui->ngSchedules->setCurrentCell(row, ColName);
    if (QTableWidgetItem* item = ui->ngSchedules->item(row, ColName))
        ui->ngSchedules->scrollToItem(item);
}

int TfrmSchedule::currentRow() const
{
    const int r = ui->ngSchedules->currentRow();
    // Returns -1 both when no row is current and when the index lies outside the grid.
    return r >= 0 && r < ui->ngSchedules->rowCount() ? r : -1;
}

qint64 TfrmSchedule::rowId(int row) const
{
    const QTableWidgetItem* item = ui->ngSchedules->item(row, ColId);
    bool ok = false;
    const qint64 id = item ? item->text().toLongLong(&ok) : 0;
    // A missing cell, or one that is not a number, gives 0.
    return ok ? id : 0;
}

void TfrmSchedule::setDayRow(int day, bool ticked, const QTime& start, const QTime& end)
{
    // Each time is kept twice: as "hh:nn" text for display, and exactly in UserRole. cellTime uses
    // the exact value to keep the seconds.
    ui->ngWeekdays->item(day, ColTick)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    ui->ngWeekdays->item(day, ColStart)->setText(TTimeCellDelegate::text(start));
    ui->ngWeekdays->item(day, ColStart)->setData(Qt::UserRole, start);
    ui->ngWeekdays->item(day, ColEnd)->setText(TTimeCellDelegate::text(end));
    ui->ngWeekdays->item(day, ColEnd)->setData(Qt::UserRole, end);
}

void TfrmSchedule::setRestRows(const QList<std::pair<QTime, QTime>>& rests)
{
    // Setting the row count to 0 first drops every previous rest item.
    ui->ngRest->setRowCount(0);
    ui->ngRest->setRowCount(int(rests.size()));
    for (int i = 0; i < int(rests.size()); ++i) {
        ui->ngRest->setItem(i, ColRestNo, readOnlyItem(QString::number(i + 1)));
        for (int c : {int(ColRestStart), int(ColRestEnd)}) {
            const QTime t = c == ColRestStart ? rests[i].first : rests[i].second;
            auto* item = readOnlyItem(TTimeCellDelegate::text(t));
            item->setData(Qt::UserRole, t);
            item->setTextAlignment(Qt::AlignCenter);
            ui->ngRest->setItem(i, c, item);
        }
    }
}

void TfrmSchedule::showSchedule(int row)
{
    const TSchedule* s = nullptr;
    if (row >= 0) {
        m_selectedScheduleId = rowId(row);
        // The shift is looked up in ScheduleList by the row's ID. An ID that is no longer there
        // leaves s null, and the controls are cleared as if no row were chosen.
        const int i = FindScheduleIndex(m_selectedScheduleId);
        s = i >= 0 ? ScheduleList().at(i) : nullptr;
    }

    // From here on, changed() and setScheduleEdited treat every control change as loading, not
    // editing, until m_loading is reset.
    m_loading = true;
    // Cleared so that, with no shift, keepExact drops the seconds instead of reusing the previous
    // shift's seconds.
    m_exactStart = m_exactEnd = QTime();
    if (s) {
        // The shift's own working time: applying sends it back unchanged.
        m_exactStart = timeOf(s->STARTTIME());
        m_exactEnd = timeOf(s->ENDTIME());
        ui->dtpStart->setTime(m_exactStart);
        ui->dtpEnd->setTime(m_exactEnd);
    }
    ui->ngRest->setRowCount(0);
    // Every day starts unticked with the pickers' times. Only the shift's own weekday records tick
    // rows further down.
    for (int d = 0; d < 7; ++d)
        setDayRow(d, false, ui->dtpStart->time(), ui->dtpEnd->time());

    // The attributes of the shift; all 0 for a shift without them, or one
    // that is no longer in the list, so no other shift's values stay behind.
    const TScheduleAttrib none;
    const TScheduleAttrib& a = s && s->Attribs() ? *s->Attribs() : none;
    ui->cbLate->setChecked(a.CHK_LATE != 0);
    ui->cbEarly->setChecked(a.CHK_EARLY != 0);
    ui->cbOT->setChecked(a.CHK_OT != 0);
    ui->cbWorkRestDay->setChecked(a.CHK_WORKRESTDAY != 0);
    ui->cbFloatingRest->setChecked(a.SE_FLOATING_REST > 0);
    const std::pair<QSpinBox*, double> values[] = {
        {ui->seLate, double(a.SE_LATE)},   {ui->eLate, a.E_LATE},
        {ui->seEarly, double(a.SE_EARLY)}, {ui->eEarly, a.E_EARLY},
        {ui->seOT, double(a.SE_OT)},       {ui->eOT, a.E_OT},
        {ui->eWorkRestDay, a.E_WORKRESTDAY}, {ui->seFloatingRest, double(a.SE_FLOATING_REST)},
    };
    m_held.clear();
    for (const auto& [spin, v] : values) {
        // Shown as a whole number, half to even (the spin edit clamps to its range).
        spin->setValue(int(std::clamp(std::nearbyint(v), -1e9, 1e9)));
        // The exact value is held per spin: unless the operator edits that spin, Apply sends back,
        // for example, 1.25 rather than the 1 that is shown.
        m_held.insert(spin, v);
    }

    if (s) {
        for (const auto& w : s->Weekdays()) {
            const int d = w->DayRow();
            // A negative DayRow() marks a record whose day falls outside 1 to 7. Such a record is
            // logged and skipped.
            if (d < 0) {
                LinkStatus().log(QStringLiteral("Shift %1: a weekday record without a valid day (1..7) is not shown")
                                     .arg(s->ID()),
                                 3);
                continue;
            }
            // If several records share one day, the last record wins.
            setDayRow(d, true, timeOf(w->STARTTIME()), timeOf(w->ENDTIME()));
        }
        // In the templates variant, the pickers show the first weekday record's times in place of
        // the shift's own start and end.
        if (templatesVariant() && !s->Weekdays().isEmpty()) {
            m_exactStart = timeOf(s->Weekdays().first()->STARTTIME());
            m_exactEnd = timeOf(s->Weekdays().first()->ENDTIME());
            ui->dtpStart->setTime(m_exactStart);
            ui->dtpEnd->setTime(m_exactEnd);
        }
        QList<std::pair<QTime, QTime>> rests;
        for (const auto& r : s->Rest())
            rests.append({timeOf(r->STARTTIME()), timeOf(r->ENDTIME())});
        setRestRows(rests);
    }
    m_loading = false;
    updateAttribDependents();
}

void TfrmSchedule::setScheduleEdited(bool on)
{
    // Ignored while loading. When the state does not change, nothing happens, so applyEditState
    // runs only on a real switch.
    if (m_loading || on == m_edited)
        return;
    m_edited = on;
    applyEditState();
    if (!on) {
        // Leaving edit mode repaints the list, now enabled again, and moves focus to it.
        ui->ngSchedules->viewport()->update();
        ui->ngSchedules->setFocus();
    }
}

void TfrmSchedule::applyEditState()
{
    const bool on = m_edited;
    // busy means a request is waiting. Apply and the browse actions stay off until onAnswer calls
    // this method again.
    const bool busy = waiting();
    m_acRest->setEnabled(on);
    ui->btnRest->setEnabled(on);
    ui->gbWorkTime->setEnabled(on);
    ui->gbRest->setEnabled(on);
    for (QCheckBox* c : {ui->cbLate, ui->cbEarly, ui->cbOT, ui->cbWorkRestDay, ui->cbFloatingRest})
        c->setEnabled(on);
    ui->btnApply->setEnabled(on && !busy);
    ui->btnCancel->setEnabled(on);
    // The list and the add, edit and delete actions are enabled only outside edit mode and only
    // when no request is waiting.
    const bool browse = !on && !busy;
    for (QAction* a : {m_acAdd, m_acEdit, m_acDelete})
        a->setEnabled(browse);
    for (QPushButton* b : {ui->btnAdd, ui->btnEdit, ui->btnDelete, ui->btnTemplates})
        b->setEnabled(browse);
    ui->ngSchedules->setEnabled(browse);
    updateAttribDependents();
}

void TfrmSchedule::updateAttribDependents()
{
    const bool on = m_edited;
    auto follow = [on](QCheckBox* box, std::initializer_list<QWidget*> dependents) {
        // A dependent control is enabled only in edit mode and only while its checkbox is ticked.
        for (QWidget* w : dependents)
            w->setEnabled(on && box->isChecked());
    };
    follow(ui->cbLate, {ui->lLateMin, ui->seLate, ui->lLateKoef, ui->eLate});
    follow(ui->cbEarly, {ui->lEarlyMin, ui->seEarly, ui->lEarlyKoef, ui->eEarly});
    follow(ui->cbOT, {ui->lOTMin, ui->seOT, ui->lOTKoef, ui->eOT});
    follow(ui->cbWorkRestDay, {ui->lWorkRestDayKoef, ui->eWorkRestDay});
    follow(ui->cbFloatingRest, {ui->lFloatingRest, ui->seFloatingRest});
}

void TfrmSchedule::changed()
{
    if (!m_loading)
        setScheduleEdited(true);
}

double TfrmSchedule::attribValue(const QSpinBox* spin) const
{
    // Returns the held loaded value until the operator changes this spin, and the spin's
    // whole-number value after that.
    return m_held.value(spin, double(spin->value()));
}

std::unique_ptr<TSchedule> TfrmSchedule::scheduleFromControls() const
{
    const int row = currentRow();
    if (row < 0)
        return nullptr;
    // The ID and name are read from the grid row, so a rename made with Edit is part of what Apply
    // sends.
    const quint32 id = quint32(rowId(row));
    const QTableWidgetItem* nameItem = ui->ngSchedules->item(row, ColName);

    auto a = std::make_unique<TScheduleAttrib>();
    a->CHK_LATE = ui->cbLate->isChecked() ? 1 : 0;
    a->CHK_EARLY = ui->cbEarly->isChecked() ? 1 : 0;
    a->CHK_OT = ui->cbOT->isChecked() ? 1 : 0;
    a->CHK_WORKRESTDAY = ui->cbWorkRestDay->isChecked() ? 1 : 0;
    a->CHK_FLOATING_REST = 0; // the floating rest is on exactly when its duration is above 0
    a->SE_LATE = qint32(attribValue(ui->seLate));
    a->SE_EARLY = qint32(attribValue(ui->seEarly));
    a->SE_OT = qint32(attribValue(ui->seOT));
    // An unticked floating rest is sent as 0, even when a held value above 0 exists.
    a->SE_FLOATING_REST = ui->cbFloatingRest->isChecked() ? qint32(attribValue(ui->seFloatingRest)) : 0;
    // Coefficients are sent rounded to two decimals, so a held 1.236 goes out as 1.24.
    a->E_LATE = roundTo2(attribValue(ui->eLate));
    a->E_EARLY = roundTo2(attribValue(ui->eEarly));
    a->E_OT = roundTo2(attribValue(ui->eOT));
    a->E_WORKRESTDAY = roundTo2(attribValue(ui->eWorkRestDay));
    a->INT_BOUND = 0;
    a->INT_BOUND_MIN = 0;

    // While the pickers still show the loaded hour and minute, the loaded seconds are kept: a
    // start of 07:59:30 shown as 07:59 goes back as 07:59:30.
    const QTime start = keepExact(ui->dtpStart->time(), m_exactStart);
    const QTime end = keepExact(ui->dtpEnd->time(), m_exactEnd);
    auto s = std::make_unique<TSchedule>(id, nameItem ? nameItem->text() : QString(), std::move(a),
                                         fromTime(start), fromTime(end));
    for (int r = 0; r < ui->ngRest->rowCount(); ++r) {
        const auto rs = cellTime(ui->ngRest->item(r, ColRestStart));
        const auto re = cellTime(ui->ngRest->item(r, ColRestEnd));
        // A rest row is left out when either its start or its end does not parse.
        if (rs && re)
            s->AddRest(std::make_unique<TRestInterval>(id, fromTime(*rs), fromTime(*re), 1));
    }
    for (int d = 0; d < 7; ++d) {
        const bool all = templatesVariant();
        // In the templates variant every day is sent with the pickers' times, whatever the grid
        // holds.
        const bool ticked = all || ui->ngWeekdays->item(d, ColTick)->checkState() == Qt::Checked;
        if (!ticked)
            continue;
        QTime ds = start, de = end;
        if (!all) {
            // A day cell that does not parse falls back to the picker time.
            ds = cellTime(ui->ngWeekdays->item(d, ColStart)).value_or(start);
            de = cellTime(ui->ngWeekdays->item(d, ColEnd)).value_or(end);
        }
        s->AddWeekday(std::make_unique<TScheduleWeekday>(id, quint32(d + 1), fromTime(ds), fromTime(de)));
    }
    return s;
}

void TfrmSchedule::acAddExecute()
{
    // Both the shortcut and the button reach this handler, so the action's own enabled state is
    // the gate.
    if (!m_acAdd->isEnabled())
        return;
    const auto name = InputBox::ask(ResStr(Rs::ShiftNewCaption), ResStr(Rs::ShiftNewPrompt), QString());
    // Nothing is sent if the input is cancelled, the name is blank, or there is no client thread.
    if (!name || name->trimmed().isEmpty())
        return;
    if (!ClientThread)
        return;
    ClientThread->setLogFunction(kAuditAdd);
    // The name goes as typed; the times are the pickers'.
    ask(QLatin1String(Uid::addschedule), [&] {
        // The new shift starts with the pickers' current times. Its ID arrives with the answer in
        // onAnswer.
        return ClientThread->AddSchedule(*name, ui->dtpStart->time(), ui->dtpEnd->time(), 0, handle());
    });
    applyEditState();
}

void TfrmSchedule::acEditExecute()
{
    const int row = currentRow();
    if (!m_acEdit->isEnabled() || row < 0)
        return;
    const QString current = ui->ngSchedules->item(row, ColName)->text();
    const auto answer = InputBox::ask(ResStr(Rs::ShiftEditCaption), ResStr(Rs::ShiftEditPrompt), current);
    // A cancelled or blank answer changes nothing. The name that is kept is trimmed, unlike the
    // name sent by Add.
    const QString name = answer.value_or(QString()).trimmed();
    if (name.isEmpty())
        return;
    // The new name reaches the server with "Приложи".
    ui->ngSchedules->item(row, ColName)->setText(name);
    // Entering edit mode locks the list on this row until Apply or Cancel.
    m_selectedScheduleId = rowId(row);
    setScheduleEdited(true);
}

void TfrmSchedule::acDeleteExecute()
{
    const int row = currentRow();
    if (!m_acDelete->isEnabled() || row < 0)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::ShiftDeleteAsk), MessageBox::Kind::Question))
        return;
    if (!ClientThread)
        return;
    const qint64 id = rowId(row);
    // Set to -1 so that the reloaded list is browsed from its first row rather than searched for
    // the deleted shift.
    m_selectedScheduleId = -1;
    ClientThread->setLogFunction(kAuditDelete);
    ask(QLatin1String(Uid::deleteschedule), [&] { return ClientThread->DeleteSchedule(id, handle()); });
    applyEditState();
}

void TfrmSchedule::acRestExecute()
{
    const int row = currentRow();
    if (!m_acRest->isEnabled() || row < 0)
        return;
    // The rest dialog receives the shift name, the pickers' times as text, and the current rest
    // rows.
    TfrmWorkTimeShift_Rest dlg(this, ui->ngSchedules->item(row, ColName)->text(),
                               TTimeCellDelegate::text(ui->dtpStart->time()),
                               TTimeCellDelegate::text(ui->dtpEnd->time()));
    QList<TRestRow> rows;
    for (int r = 0; r < ui->ngRest->rowCount(); ++r) {
        const QTableWidgetItem* st = ui->ngRest->item(r, ColRestStart);
        const QTableWidgetItem* et = ui->ngRest->item(r, ColRestEnd);
        rows << TRestRow{st ? st->text() : QString(), et ? et->text() : QString()};
    }
    dlg.setRows(rows);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Rows whose times are not both valid are left out.
    QList<std::pair<QTime, QTime>> rests;
    for (const TRestRow& r : dlg.rows()) {
        const auto st = TTimeCellDelegate::parse(r.start);
        const auto et = TTimeCellDelegate::parse(r.end);
        if (st && et)
            rests.append({*st, *et});
    }
    // This is reached only in edit mode, because the rest action is enabled only there. Parsed
    // rests carry no seconds, so they are stored with :00.
    setRestRows(rests);
}

void TfrmSchedule::btnApplyAllClick()
{
    // Copies the picker times into every day, ticked or not, as text only. The UserRole times are
    // untouched, so cellTime keeps their seconds only where the hour and minute still match.
    for (int d = 0; d < 7; ++d) {
        ui->ngWeekdays->item(d, ColStart)->setText(TTimeCellDelegate::text(ui->dtpStart->time()));
        ui->ngWeekdays->item(d, ColEnd)->setText(TTimeCellDelegate::text(ui->dtpEnd->time()));
    }
}

void TfrmSchedule::btnApplyClick()
{
    if (!m_edited || currentRow() < 0 || waiting())
        return;
    if (!templatesVariant()) {
        bool any = false;
        for (int d = 0; d < 7 && !any; ++d)
            any = ui->ngWeekdays->item(d, ColTick)->checkState() == Qt::Checked;
        // With no day ticked nothing is sent. A warning is shown, and edit mode ends with the
        // controls left as they are.
        if (!any) {
            MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::ShiftNoDay), MessageBox::Kind::Warning);
            setScheduleEdited(false);
            return;
        }
    } else {
        // In the templates variant every row is ticked and given the pickers' times before the
        // shift is built.
        for (int d = 0; d < 7; ++d)
            setDayRow(d, true, ui->dtpStart->time(), ui->dtpEnd->time());
    }
    std::unique_ptr<TSchedule> s = scheduleFromControls();
    if (!s || !ClientThread)
        return;
    // The JSON is made before s moves into m_pending. onAnswer stores m_pending in ScheduleList
    // when the answer is a success.
    const QString json = s->ToJsonString();
    m_pending = std::move(s);
    ClientThread->setLogFunction(kAuditConfirm);
    const bool sent =
        ask(QLatin1String(Uid::confirmschedule), [&] { return ClientThread->ConfirmSchedule(json, handle()); });
    // If the request did not go out, nothing is left pending.
    if (!sent)
        m_pending.reset();
    // Edit mode ends at once. onAnswer turns it back on if the server refuses the change.
    setScheduleEdited(false);
    applyEditState();
}

void TfrmSchedule::btnCancelClick()
{
    // The controls keep what was typed until another shift is selected.
    setScheduleEdited(false);
}

void TfrmSchedule::reject()
{
    // Leaving during edit mode asks first. Declining keeps the dialog open with the edits in
    // place.
    if (m_edited &&
        !MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::ShiftExitAsk), MessageBox::Kind::Question))
        return;
    TWindowBase<QDialog>::reject();
}
