/*
 * Lists, adds, edits and removes scheduled outputs, each naming a controller, its relays, its week
 * days and a start and end time. The window keeps its own copies of the server's schedules in
 * m_items, and m_current is the row shown in the editor; a schedule with ID -1 has not been stored
 * by the server yet. FIsLoading keeps markEdited quiet while showSchedule or showNone fill the
 * controls. FIsEdited refuses changing row, adding and closing until the changes are saved. Every
 * successful answer other than the list itself asks for the list again, and refill rebuilds
 * m_items from it.
 */
#include "ui/controllers/frmScheduleEnabledOutput.h"

#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/ScheduleOutput.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "wire/Uids.h"
#include "ui_frmScheduleEnabledOutput.h"

#include <QCloseEvent>
#include <QSignalBlocker>

namespace {

// Audit codes of the changes made here.
constexpr int kAuditAdd = 17;
constexpr int kAuditEdit = 18;
constexpr int kAuditDelete = 19;

// The description box takes at most this many characters.
constexpr int kMaxDescription = 50;

} // namespace

TfrmScheduleEnabledOutput::TfrmScheduleEnabledOutput(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightScheduledOutput),
      ui(std::make_unique<Ui::TfrmScheduleEnabledOutput>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmScheduleEnabledOutput"));
    // As a dialog's default button, Save is triggered by Enter.
    ui->btnSave->setDefault(true);

    connect(ui->lvSchedules, &QListWidget::currentRowChanged, this,
            &TfrmScheduleEnabledOutput::lvSchedulesRowChanged);
    connect(ui->cbController, &QComboBox::currentIndexChanged, this,
            &TfrmScheduleEnabledOutput::cbControllerChanged);
    connect(ui->eDescription, &QLineEdit::textEdited, this, &TfrmScheduleEnabledOutput::markEdited);
    connect(ui->tpStart, &QTimeEdit::timeChanged, this, &TfrmScheduleEnabledOutput::markEdited);
    connect(ui->tpEnd, &QTimeEdit::timeChanged, this, &TfrmScheduleEnabledOutput::markEdited);
    // Toggling any relay or day box marks the shown schedule edited; markEdited ignores the
    // toggles that happen while a schedule is being loaded.
    for (QCheckBox* b : relayBoxes() + dayBoxes())
        connect(b, &QCheckBox::toggled, this, &TfrmScheduleEnabledOutput::markEdited);
    // clicked fires only on the operator's clicks, so when showSchedule sets cbAll the day boxes
    // are not overwritten.
    connect(ui->cbAll, &QCheckBox::clicked, this, &TfrmScheduleEnabledOutput::cbAllClicked);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmScheduleEnabledOutput::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmScheduleEnabledOutput::btnSaveClick);
    connect(ui->btnRemove, &QPushButton::clicked, this, &TfrmScheduleEnabledOutput::btnRemoveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QWidget::close);

    setBusyWidgets({ui->lvSchedules, ui->cbController, ui->eDescription, ui->tpStart, ui->tpEnd,
                    ui->gbOutputs, ui->gbDays, ui->btnAdd, ui->btnSave, ui->btnRemove});

    // Controllers are filled first, because showNone selects no controller and resets the relay
    // captions. With ScheduleOutputNewID at -1, the first list shows row 0.
    fillControllers();
    showNone();
    ScheduleOutputNewID = -1;
    requestList();
}

TfrmScheduleEnabledOutput::~TfrmScheduleEnabledOutput()
{
    // The child widgets outlive this class while the base destroys them: their
    // last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

const TScheduleOutput* TfrmScheduleEnabledOutput::schedule(qsizetype row) const
{
    // Rows out of range, including -1, give null.
    return row >= 0 && row < scheduleCount() ? m_items[size_t(row)].get() : nullptr;
}

QList<QCheckBox*> TfrmScheduleEnabledOutput::relayBoxes() const
{
    return {ui->cbRelay1, ui->cbRelay2, ui->cbRelay3, ui->cbRelay4};
}

QList<QCheckBox*> TfrmScheduleEnabledOutput::dayBoxes() const
{
    return {ui->cbMonday, ui->cbTuesday, ui->cbWednesday, ui->cbThursday,
            ui->cbFriday, ui->cbSaturday, ui->cbSunday};
}

void TfrmScheduleEnabledOutput::requestList()
{
    if (!ClientThread)
        return;
    ask(QLatin1String(Uid::schedule_output_list), [&] { return ClientThread->ScheduleOutputList(handle()); });
}

void TfrmScheduleEnabledOutput::fillControllers()
{
    // Blocking keeps clearing and refilling from reaching cbControllerChanged.
    const QSignalBlocker block(ui->cbController);
    ui->cbController->clear();
    for (const auto& c : ControllerList())
        ui->cbController->addItem(c->IP() + QLatin1Char(' ') + c->Description(), qint64(c->ID()));
    ui->cbController->setCurrentIndex(-1);
}

void TfrmScheduleEnabledOutput::setRelayCaptions(qint64 controllerId)
{
    const qsizetype at = FindControllerIndex(controllerId);
    const QList<QCheckBox*> boxes = relayBoxes();
    for (int n = 1; n <= 4; ++n) {
        // An unknown controller, or -1, gives numbered captions for all four relays.
        QString text = at >= 0 ? ControllerList().at(at)->Output_Description(n) : QString();
        if (text.isEmpty())
            text = ResStr(Rs::ScheduleRelayN).arg(n);
        boxes[n - 1]->setText(text);
    }
}

void TfrmScheduleEnabledOutput::setEditorEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->cbController), static_cast<QWidget*>(ui->eDescription),
                       static_cast<QWidget*>(ui->tpStart), static_cast<QWidget*>(ui->tpEnd),
                       static_cast<QWidget*>(ui->gbOutputs), static_cast<QWidget*>(ui->gbDays),
                       static_cast<QWidget*>(ui->btnRemove)})
        w->setEnabled(on);
    // The list and Add stay usable with no schedule shown, so a schedule can always be picked or
    // added.
    ui->lvSchedules->setEnabled(true);
    ui->btnAdd->setEnabled(true);
    // Save is enabled only while a schedule is shown and has changes.
    ui->btnSave->setEnabled(on && FIsEdited);
}

void TfrmScheduleEnabledOutput::setEdited(bool on)
{
    FIsEdited = on;
    ui->btnSave->setEnabled(on && m_current >= 0);
}

void TfrmScheduleEnabledOutput::markEdited()
{
    // Changes made while loading, or with no schedule shown, do not count as edits.
    if (!FIsLoading && m_current >= 0)
        setEdited(true);
}

void TfrmScheduleEnabledOutput::showNone()
{
    // The flag is set before the controls change, so their change signals do not mark an edit.
    FIsLoading = true;
    m_current = -1;
    ui->eDescription->clear();
    {
        const QSignalBlocker block(ui->cbController);
        ui->cbController->setCurrentIndex(-1);
    }
    for (QCheckBox* b : relayBoxes() + dayBoxes())
        b->setChecked(false);
    ui->cbAll->setChecked(false);
    setRelayCaptions(-1);
    FIsLoading = false;
    // The edited state is cleared only after loading ends, so nothing during the fill can set it
    // again.
    setEdited(false);
    setEditorEnabled(false);
}

void TfrmScheduleEnabledOutput::showSchedule(int row)
{
    const TScheduleOutput* s = schedule(row);
    if (!s) {
        showNone();
        return;
    }
    FIsLoading = true;
    m_current = row;
    ui->eDescription->setText(s->Description);
    ui->tpStart->setTime(ReadRules::ToQTime(s->StartTime));
    ui->tpEnd->setTime(ReadRules::ToQTime(s->EndTime));
    const QList<QCheckBox*> relays = relayBoxes();
    for (int i = 0; i < 4; ++i)
        relays[i]->setChecked(s->Relay[size_t(i)] == 1);
    const QList<QCheckBox*> days = dayBoxes();
    // cbAll is ticked only when all seven days are; a schedule for Monday to Friday leaves it
    // clear.
    bool all = true;
    for (int i = 0; i < 7; ++i) {
        days[i]->setChecked(s->Days[size_t(i)] == 1);
        all = all && days[i]->isChecked();
    }
    ui->cbAll->setChecked(all);
    {
        const QSignalBlocker block(ui->cbController);
        // If the schedule's controller is missing from the box, findData gives -1 and no
        // controller is chosen; Save then refuses until one is picked.
        ui->cbController->setCurrentIndex(ui->cbController->findData(qint64(s->ID_Controller)));
    }
    setRelayCaptions(s->ID_Controller);
    FIsLoading = false;
    setEdited(false);
    setEditorEnabled(true);
}

void TfrmScheduleEnabledOutput::fillList(int select)
{
    // Blocking keeps clear() and setCurrentRow() from reaching lvSchedulesRowChanged, so callers
    // show the row themselves.
    const QSignalBlocker block(ui->lvSchedules);
    ui->lvSchedules->clear();
    for (const auto& s : m_items)
        ui->lvSchedules->addItem(s->Description);
    ui->lvSchedules->setCurrentRow(select);
}

// The server's list replaces the stored schedules. Schedules not yet saved
// stay, after the stored ones; a schedule with unsaved changes stays shown
// with what the operator typed.
void TfrmScheduleEnabledOutput::refill()
{
    const TScheduleOutput* shown = schedule(m_current);
    const qint32 shownId = shown ? shown->ID() : -1;
    // A shown schedule with unsaved changes keeps its editor contents; refill only finds its row
    // again.
    const bool keepShown = FIsEdited && shown;

    // Moving the pointers keeps each unsaved schedule at its address, so an unsaved shown schedule
    // can still be matched by address below.
    std::vector<std::unique_ptr<TScheduleOutput>> unsaved;
    for (auto& s : m_items)
        if (s->ID() == -1)
            unsaved.push_back(std::move(s));
    m_items.clear();
    for (const auto& s : ScheduleOutputList())
        m_items.push_back(std::make_unique<TScheduleOutput>(*s));
    for (auto& s : unsaved)
        m_items.push_back(std::move(s));

    auto rowOf = [this](const std::function<bool(const TScheduleOutput&)>& match) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (match(*m_items[i]))
                return int(i);
        return -1;
    };

    if (keepShown) {
        const int row = shownId == -1 ? rowOf([shown](const TScheduleOutput& s) { return &s == shown; })
                                      : rowOf([shownId](const TScheduleOutput& s) { return s.ID() == shownId; });
        // If the edited schedule is no longer in the list, the code falls through and shows
        // another row, and the typed changes are dropped.
        if (row >= 0) {
            m_current = row;
            fillList(row);
            setEditorEnabled(true);
            return;
        }
    }
    int row = -1;
    // A schedule whose ID equals ScheduleOutputNewID is selected; otherwise, or if it is missing,
    // the first row is selected, or none when the list is empty.
    if (ScheduleOutputNewID != -1)
        row = rowOf([](const TScheduleOutput& s) { return s.ID() == ScheduleOutputNewID; });
    if (row < 0 && !m_items.empty())
        row = 0;
    fillList(row);
    showSchedule(row);
}

bool TfrmScheduleEnabledOutput::refuseWhileEdited()
{
    if (!FIsEdited)
        return false;
    const TScheduleOutput* s = schedule(m_current);
    MessageBox::show(ResStr(Rs::ScheduleCaptionSave),
                     ResStr(Rs::ScheduleEdited).arg(s ? ui->eDescription->text() : QString()),
                     MessageBox::Kind::Warning);
    return true;
}

void TfrmScheduleEnabledOutput::lvSchedulesRowChanged(int row)
{
    // Re-selecting the shown row, or a row of -1, changes nothing.
    if (row == m_current || row < 0)
        return;
    if (refuseWhileEdited()) {
        const QSignalBlocker block(ui->lvSchedules);
        // The selection goes back without a signal, so the edited schedule stays shown.
        ui->lvSchedules->setCurrentRow(m_current);
        return;
    }
    showSchedule(row);
}

void TfrmScheduleEnabledOutput::cbControllerChanged()
{
    if (FIsLoading || m_current < 0)
        return;
    setRelayCaptions(ui->cbController->currentData().toLongLong());
    markEdited();
}

void TfrmScheduleEnabledOutput::cbAllClicked(bool on)
{
    for (QCheckBox* b : dayBoxes())
        b->setChecked(on);
    markEdited();
}

void TfrmScheduleEnabledOutput::btnAddClick()
{
    if (refuseWhileEdited())
        return;
    const std::optional<QString> name = InputBox::ask(ResStr(Rs::NewScheduleCaption), ResStr(Rs::NewSchedulePrompt));
    // Cancel or a blank name adds nothing.
    if (!name || name->trimmed().isEmpty())
        return;
    // The name is cut to kMaxDescription characters: a 60-character name keeps its first 50. The
    // schedule exists only in this window until it is saved.
    m_items.push_back(std::make_unique<TScheduleOutput>(name->left(kMaxDescription)));
    // Cleared so that the next list does not jump to a schedule added earlier.
    ScheduleOutputNewID = -1;
    const int row = int(m_items.size()) - 1;
    fillList(row);
    showSchedule(row);
    // The new schedule counts as edited at once, so Save is enabled and leaving it unsaved is
    // refused.
    setEdited(true);
}

void TfrmScheduleEnabledOutput::btnSaveClick()
{
    TScheduleOutput* s = m_current >= 0 && m_current < int(m_items.size()) ? m_items[size_t(m_current)].get()
                                                                             : nullptr;
    if (!s) {
        MessageBox::show(ResStr(Rs::ScheduleCaptionSave), ResStr(Rs::SelectSchedule), MessageBox::Kind::Warning);
        return;
    }
    // The description and the list text change before the controller check, so they stay in the
    // item even when the save is refused.
    s->Description = ui->eDescription->text();
    ui->lvSchedules->item(m_current)->setText(s->Description);
    const int at = ui->cbController->currentIndex();
    // The chosen controller must also still be in the controller list.
    if (at < 0 || FindControllerIndex(ui->cbController->itemData(at).toLongLong()) < 0) {
        MessageBox::show(ResStr(Rs::ScheduleCaptionSave), ResStr(Rs::SelectScheduleController),
                         MessageBox::Kind::Warning);
        return;
    }
    s->ID_Controller = qint32(ui->cbController->itemData(at).toLongLong());
    const QList<QCheckBox*> relays = relayBoxes();
    for (int i = 0; i < 4; ++i)
        s->Relay[size_t(i)] = relays[i]->isChecked() ? 1 : 0;
    const QList<QCheckBox*> days = dayBoxes();
    for (int i = 0; i < 7; ++i)
        s->Days[size_t(i)] = days[i]->isChecked() ? 1 : 0;
    s->StartTime = ReadRules::FromQTime(ui->tpStart->time());
    s->EndTime = ReadRules::FromQTime(ui->tpEnd->time());
    // Without a client thread the item keeps the edits, but nothing is sent and the schedule stays
    // marked edited.
    if (!ClientThread)
        return;
    const bool isNew = s->ID() == -1;
    // The audit code is set before the request is made, and it differs for an add and an edit.
    ClientThread->setLogFunction(isNew ? kAuditAdd : kAuditEdit);
    const bool sent = isNew ? ask(QLatin1String(Uid::schedule_output_add),
                                  [&] { return ClientThread->ScheduleOutputAdd(*s, handle()); })
                            : ask(QLatin1String(Uid::schedule_output_edit),
                                  [&] { return ClientThread->ScheduleOutputEdit(*s, handle()); });
    if (sent) {
        // m_adding remembers the new object so the add answer can drop it; the server's list then
        // brings it back with its ID.
        m_adding = isNew ? s : nullptr;
        // Only a request that went out clears the edited state.
        setEdited(false);
    }
}

void TfrmScheduleEnabledOutput::btnRemoveClick()
{
    if (m_current < 0) {
        MessageBox::show(ResStr(Rs::ScheduleCaptionSave), ResStr(Rs::SelectSchedule), MessageBox::Kind::Warning);
        return;
    }
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::AskRemoveSchedule), MessageBox::Kind::Question))
        return;
    const TScheduleOutput* s = schedule(m_current);
    if (s->ID() == -1) {
        // Never stored: it only leaves the list.
        m_items.erase(m_items.begin() + m_current);
        m_current = -1;
        setEdited(false);
        const int row = m_items.empty() ? -1 : 0;
        fillList(row);
        showSchedule(row);
        return;
    }
    if (!ClientThread)
        return;
    // The edited state is cleared before the answer, so the refill after the delete does not try
    // to keep this row shown.
    setEdited(false);
    const qint64 id = s->ID();
    ClientThread->setLogFunction(kAuditDelete);
    ask(QLatin1String(Uid::schedule_output_delete), [&] { return ClientThread->ScheduleOutputDelete(id, handle()); });
}

void TfrmScheduleEnabledOutput::onAnswer(const QString& uid, int code)
{
    // The wait re-enabled every busy widget: put back what the state allows.
    setEditorEnabled(m_current >= 0);
    if (code != ResultCode::Ready) {
        // The list and the shown schedule stay as they were; a new schedule
        // whose add failed stays in the list, unsaved, until it is saved or removed.
        CloseProgressNotice();
        showFailure(code);
        // The failed new schedule stays in the list with ID -1; clearing m_adding keeps a later
        // add answer from removing it.
        m_adding = nullptr;
        return;
    }
    if (uid == QLatin1String(Uid::schedule_output_list)) {
        refill();
        return;
    }
    if (uid == QLatin1String(Uid::schedule_output_add) && m_adding) {
        // Stored now: the server's list brings it back with its ID.
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].get() != m_adding)
                continue;
            // Removing a row shifts the rows after it: if the shown row is removed, m_current
            // becomes -1; if m_current is 3 and row 1 is removed, it becomes 2.
            const bool wasShown = int(i) == m_current;
            m_items.erase(m_items.begin() + qsizetype(i));
            if (wasShown || int(i) < m_current)
                m_current = wasShown ? -1 : m_current - 1;
            break;
        }
        m_adding = nullptr;
        // When nothing is shown, the editor is cleared; the refill that follows selects
        // ScheduleOutputNewID's schedule or the first row.
        fillList(m_current);
        if (m_current < 0)
            showNone();
    }
    // Each successful edit, delete or add fetches the list again.
    requestList();
}

void TfrmScheduleEnabledOutput::reject()
{
    // Escape reaches reject and the Exit button reaches closeEvent; both are refused while there
    // are unsaved changes.
    if (refuseWhileEdited())
        return;
    TWindowBase<QDialog>::reject();
}

void TfrmScheduleEnabledOutput::closeEvent(QCloseEvent* e)
{
    if (refuseWhileEdited()) {
        // Ignoring the event keeps the window open with the edits.
        e->ignore();
        return;
    }
    TWindowBase<QDialog>::closeEvent(e);
}
