/*
 * Lets an operator set, for one employee and one year, an absence reason on each day, either in
 * the grid or over a date range. It then stores only the days whose reason changed. The
 * TAbsenceDayModel in m_days holds the days; its reason column is edited through a combo-box
 * delegate. Choosing a year or an employee clears the days and arms a single-shot timer, and
 * startLoad asks for the days only once the reason list has arrived. Each request is queued in
 * m_loads, and onAnswer matches answers to requests oldest first, dropping any load no longer
 * current. updateCommands keeps editing, applying and saving off until the employee's days are
 * loaded, and while a save is waiting for its answer.
 */
#include "ui/worktime/frmUserWorktimeStats.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/Absence.h"
#include "model/ReadRules.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/worktime/AbsenceDayModel.h"
#include "ui_frmUserWorktimeStats.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace {

// Passed to ClientThread->setLogFunction just before the save request is sent.
constexpr qint32 kAuditUserStatuses = 7;

// The reason cell's editor: a drop-down of the reasons.
class TReasonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The static cast relies on the delegate being installed only on a grid whose model is a
    // TAbsenceDayModel, as the constructor does for ColReason. Each item carries its reason id as
    // data, and activated commits and closes the editor at once, so a single pick ends the edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->setMaxVisibleItems(20);
        const auto* model = static_cast<const TAbsenceDayModel*>(index.model());
        for (const TAbsenceDayModel::Reason& r : model->reasons())
            box->addItem(r.caption, r.id);
        connect(box, &QComboBox::activated, this, [this, box] {
            // commitData and closeEditor are non-const signals, so the const createEditor reaches
            // them through a const_cast.
            Q_EMIT const_cast<TReasonDelegate*>(this)->commitData(box);
            Q_EMIT const_cast<TReasonDelegate*>(this)->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // findData gives -1 for a stored reason the box does not offer, and std::max turns that
        // into the first entry. For example, a stored id 42 that is missing from the list shows
        // entry 0.
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toInt())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // With an empty reason list nothing is selected, and the model keeps its value.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), Qt::EditRole);
    }
};

} // namespace

// For example, with current 50 and kYearsAround 5, a typed 55 stays 55 and a typed 56 becomes 50.
int TfrmUserWorktimeStats::AcceptedYear(int typed, int current)
{
    return typed >= current - kYearsAround && typed <= current + kYearsAround ? typed : current;
}

TfrmUserWorktimeStats::TfrmUserWorktimeStats(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightManageShifts), ui(std::make_unique<Ui::TfrmUserWorktimeStats>()),
      m_days(new TAbsenceDayModel(this))
{
    ui->setupUi(this);
    ui->spMain->setStretchFactor(0, 2);
    ui->spMain->setStretchFactor(1, 3);
    // Room for a full name with its screen name in brackets; the day grid takes the rest.
    const int listWidth = fontMetrics().averageCharWidth() * 54;
    ui->lbUsers->setMinimumWidth(listWidth);
    ui->spMain->setSizes({listWidth, width() - listWidth});

    QTableView* grid = ui->grdDays;
    grid->setModel(m_days);
    grid->setItemDelegateForColumn(TAbsenceDayModel::ColReason, new TReasonDelegate(grid));
    // Typing does not open the editor, because AnyKeyPressed is not included; Delete is handled in
    // eventFilter instead.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setSectionResizeMode(TAbsenceDayModel::ColDate, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    // eventFilter uses these three filters for Enter, Down and Delete handling.
    grid->installEventFilter(this);
    ui->eSearch->installEventFilter(this);
    ui->seYear->installEventFilter(this);

    connect(ui->lbUsers, &QListWidget::currentRowChanged, this, &TfrmUserWorktimeStats::userRowChanged);
    connect(ui->eSearch, &QLineEdit::textEdited, this, &TfrmUserWorktimeStats::search);
    connect(ui->seYear, &QSpinBox::valueChanged, this, &TfrmUserWorktimeStats::yearEdited);
    connect(ui->btnApply, &QPushButton::clicked, this, &TfrmUserWorktimeStats::btnApplyClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmUserWorktimeStats::btnSaveClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TfrmUserWorktimeStats::reject);
    // Every edit in the model re-runs updateCommands, so Save follows whether changes are pending.
    connect(m_days, &TAbsenceDayModel::edited, this, &TfrmUserWorktimeStats::updateCommands);

    // Restarting a single-shot timer on each selection means only the employee still selected
    // after loadDelayMs is loaded.
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &TfrmUserWorktimeStats::startLoad);

    // Without DM the texts are set once and do not follow language changes.
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmUserWorktimeStats::retranslateTexts);
    retranslateTexts();
    fillUsers();

    const int current = QDate::currentDate().year();
    {
        // Blocked so yearEdited, with its discard question, does not run; setYear is called
        // directly below.
        const QSignalBlocker block(ui->seYear);
        ui->seYear->setValue(current);
    }
    setYear(current);
}

TfrmUserWorktimeStats::~TfrmUserWorktimeStats() = default;

void TfrmUserWorktimeStats::retranslateTexts()
{
    m_days->retranslate();
    // Before the reason list has arrived, the list and the status box are left to onAnswer to
    // fill.
    if (m_reasonsLoaded)
        fillReasons();
}

void TfrmUserWorktimeStats::fillUsers()
{
    struct Entry {
        QString name;
        quint32 id;
    };
    QList<Entry> users;
    for (qsizetype i = 0; i < UserList().size(); ++i) {
        const TUser* u = UserList().at(i);
        // Only ids 1 to 0xFFFFFFFF are listed: they must fit quint32, and 0 means "no employee" in
        // selectedUser.
        if (u->ID() > 0 && u->ID() <= 0xFFFFFFFFull)
            users.append({u->FullName(), quint32(u->ID())});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps UserList's order for names the case-insensitive collator ranks equal.
    std::stable_sort(users.begin(), users.end(),
                     [&](const Entry& a, const Entry& b) { return collator.compare(a.name, b.name) < 0; });
    // Blocked so clearing and refilling the list does not fire currentRowChanged into
    // userRowChanged.
    const QSignalBlocker block(ui->lbUsers);
    ui->lbUsers->clear();
    for (const Entry& e : users) {
        auto* item = new QListWidgetItem(e.name, ui->lbUsers);
        item->setData(Qt::UserRole, e.id);
    }
}

void TfrmUserWorktimeStats::fillReasons()
{
    // "No absence" first, unless the server offers a reason 0 itself.
    QList<TAbsenceDayModel::Reason> reasons;
    bool hasZero = false;
    for (qsizetype i = 0; i < AbsentReasonList().size(); ++i)
        hasZero |= AbsentReasonList().at(i)->ID() == 0;
    if (!hasZero)
        reasons.append({0, ResStr(Rs::AbsNoReason)});
    for (qsizetype i = 0; i < AbsentReasonList().size(); ++i) {
        const TAbsentReason* r = AbsentReasonList().at(i);
        reasons.append({r->ID(), r->Name_Long() + QStringLiteral(" (") + r->Name_Short() + QStringLiteral(" )")});
    }
    m_days->setReasons(reasons);
    // The chosen status survives a refill by its reason id; -1 when nothing was chosen.
    const qint32 keep = ui->cbStatus->currentData().isValid() ? ui->cbStatus->currentData().toInt() : -1;
    ui->cbStatus->clear();
    for (const TAbsenceDayModel::Reason& r : reasons)
        ui->cbStatus->addItem(r.caption, r.id);
    // The first real reason is proposed.
    const int index = ui->cbStatus->findData(keep);
    // A missing id falls back to index 1, to 0 with a single entry, or to -1 with none (count 0
    // gives min(1, -1) = -1). btnApplyClick refuses an index below 0.
    ui->cbStatus->setCurrentIndex(index >= 0 ? index : std::min(1, ui->cbStatus->count() - 1));
}

quint32 TfrmUserWorktimeStats::selectedUser() const
{
    const QListWidgetItem* item = ui->lbUsers->currentItem();
    // 0 when no row is current, the same value fillUsers never lists.
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

bool TfrmUserWorktimeStats::hasPendingChanges() const
{
    return m_days->hasChanges();
}

bool TfrmUserWorktimeStats::saving() const
{
    // A save counts as in progress while the dummyexecsql answer is awaited.
    return waitingFor(QLatin1String(Uid::dummyexecsql));
}

bool TfrmUserWorktimeStats::mayDiscardChanges()
{
    if (!hasPendingChanges())
        return true;
    // Yes: stay (and save); No: go on without the changes.
    return !MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::AbsUnsavedAsk), MessageBox::Kind::Question);
}

// --- Year -----------------------------------------------------------------------------

void TfrmUserWorktimeStats::yearEdited(int typed)
{
    const int accepted = AcceptedYear(typed, QDate::currentDate().year());
    // An out-of-range year is put back in the spin box without a second valueChanged.
    if (accepted != typed) {
        const QSignalBlocker block(ui->seYear);
        ui->seYear->setValue(accepted);
    }
    if (accepted == m_year)
        return;
    // When the operator keeps the changes, the box shows m_year again and nothing reloads.
    if (!mayDiscardChanges()) {
        const QSignalBlocker block(ui->seYear);
        ui->seYear->setValue(m_year);
        return;
    }
    setYear(accepted);
}

void TfrmUserWorktimeStats::setYear(int year)
{
    m_year = year;
    m_days->setYear(year);
    // The pickers are limited to the chosen year. In the current year they propose today's month;
    // otherwise January.
    const QDate first(year, 1, 1), last(year, 12, 31);
    const QDate today = QDate::currentDate();
    for (QDateEdit* e : {ui->dtpFrom, ui->dtpTo})
        e->setDateRange(first, last);
    const QDate month = today.year() == year ? QDate(year, today.month(), 1) : first;
    ui->dtpFrom->setDate(month);
    // The first of the next month minus one day gives the month's last day, for example the 29th
    // in a leap-year February.
    ui->dtpTo->setDate(month.addMonths(1).addDays(-1));
    scrollToToday();

    // Both flags are reset so nothing is applied or edited until this year's reasons and days
    // arrive again.
    m_reasonsLoaded = false;
    m_loaded = false;
    ask(QLatin1String(Uid::get_absent_list), [&] { return ClientThread && ClientThread->GetAbsentList(handle()); });

    // The first employee, loaded again for the new year.
    if (ui->lbUsers->count() > 0 && ui->lbUsers->currentRow() != 0) {
        ui->lbUsers->setCurrentRow(0);
    } else {
        m_userRow = ui->lbUsers->currentRow();
        employeeSelected();
    }
}

void TfrmUserWorktimeStats::scrollToToday()
{
    const QDate today = QDate::currentDate();
    // Does nothing for any other year, or while the grid has no rows.
    if (today.year() != m_year || m_days->rowCount() == 0)
        return;
    const int row = m_days->rowOf(today);
    ui->grdDays->setCurrentIndex(m_days->index(row, TAbsenceDayModel::ColReason));
    // The target row is clamped to the last row, so the year's final days do not scroll past the
    // end.
    ui->grdDays->scrollTo(m_days->index(std::min(row + 2, m_days->rowCount() - 1), 0));
}

void TfrmUserWorktimeStats::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    if (m_firstShow) {
        m_firstShow = false;
        // Once the grid has its size.
        QTimer::singleShot(0, this, &TfrmUserWorktimeStats::scrollToToday);
    }
}

// --- Employee -------------------------------------------------------------------------

void TfrmUserWorktimeStats::userRowChanged(int row)
{
    // Guards against re-entry, because the setCurrentRow below fires this slot again.
    if (m_reverting)
        return;
    // Re-selecting the same row skips the question.
    if (row != m_userRow && !mayDiscardChanges()) {
        // Stay with the employee the changes belong to.
        m_reverting = true;
        ui->lbUsers->setCurrentRow(m_userRow);
        m_reverting = false;
        return;
    }
    m_userRow = row;
    employeeSelected();
}

void TfrmUserWorktimeStats::employeeSelected()
{
    m_gridUser = selectedUser();
    m_loaded = false;
    // The grid empties and m_loaded falls, so updateCommands stops editing until this employee's
    // answer.
    m_days->clearDays();
    m_loadTimer.start(loadDelayMs);
    updateCommands();
}

void TfrmUserWorktimeStats::startLoad()
{
    if (m_gridUser == 0)
        return;
    if (!m_reasonsLoaded) {
        // Loaded once the reasons are there; a failed reason list ends the wait.
        if (waitingFor(QLatin1String(Uid::get_absent_list)))
            m_loadTimer.start(loadDelayMs);
        return;
    }
    // The user and year are captured at request time, so onAnswer can tell whether the answer
    // still matches the window.
    const TLoad load{m_gridUser, m_year};
    // A load is queued only when the request went out, so m_loads lists exactly the answers still
    // pending.
    if (ask(QLatin1String(Uid::get_absent_list_user), [&] {
            return ClientThread
                   && ClientThread->GetAbsentList_User(handle(), load.user, QDate(load.year, 1, 1),
                                                       QDate(load.year, 12, 31));
        }))
        m_loads.append(load);
    updateCommands();
}

void TfrmUserWorktimeStats::showLoaded()
{
    const auto& result = AbsentUserResult();
    for (qsizetype i = 0; i < result->AbsentList.size(); ++i) {
        const TAbsentUserField* f = result->AbsentList.at(i);
        // Each returned record sets its reason on its date's row; days with no record stay as
        // clearDays left them.
        m_days->setLoaded(m_days->rowOf(ReadRules::ToQDate(f->Date_())), f->ID_Reason(), f->Str_Reason());
    }
    m_loaded = true;
}

void TfrmUserWorktimeStats::search(const QString& text)
{
    if (text.isEmpty())
        return;
    for (int r = 0; r < ui->lbUsers->count(); ++r)
        if (ui->lbUsers->item(r)->text().contains(text, Qt::CaseInsensitive)) {
            ui->lbUsers->setCurrentRow(r);
            return;
        }
}

// --- Answers --------------------------------------------------------------------------

void TfrmUserWorktimeStats::onAnswer(const QString& uid, int code)
{
    if (uid == QLatin1String(Uid::get_absent_list_user)) {
        // Answers come oldest first, so takeFirst pairs this one with its request. An empty queue
        // yields {0, 0}, which never counts as current.
        const TLoad load = m_loads.isEmpty() ? TLoad{0, 0} : m_loads.takeFirst();
        // Shown only when it is the last load, for the employee and the year
        // still shown, and the answer names that employee.
        const auto& result = AbsentUserResult();
        // For example, employee A is chosen and then B before A's answer arrives: load.user A
        // differs from m_gridUser B, so A's days are dropped. An armed timer means a newer
        // selection is still to be loaded.
        const bool current = m_loads.isEmpty() && load.user != 0 && load.user == m_gridUser && load.year == m_year
                             && !m_loadTimer.isActive();
        if (code == ResultCode::Ready && current && result && result->ID_User() == load.user)
            showLoaded();
        else if (code != ResultCode::Ready && current)
            showFailure(code);
    } else if (uid == QLatin1String(Uid::get_absent_list)) {
        if (code == ResultCode::Ready) {
            fillReasons();
            m_reasonsLoaded = true;
        } else {
            showFailure(code);
        }
    } else if (uid == QLatin1String(Uid::dummyexecsql)) {
        // m_sent is emptied whatever the result. Only a ready answer passes those days to
        // acceptSaved, so after a time-out or failure they still count as changed.
        const QList<QPair<QDate, qint32>> sent = std::exchange(m_sent, {});
        if (code == ResultCode::Ready) {
            m_days->acceptSaved(sent);
            updateCommands();
            MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::AbsSaved), MessageBox::Kind::Information);
        } else if (code == ResultCode::Timeout) {
            updateCommands();
            MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::AbsSaveUnconfirmed), MessageBox::Kind::Error);
        } else {
            updateCommands();
            showFailure(code);
        }
    } else if (code != ResultCode::Ready) {
        showFailure(code);
    }
    // A time-out ends the oldest ask, which may have been another one: loads
    // no longer waited for are over.
    if (!waitingFor(QLatin1String(Uid::get_absent_list_user)))
        m_loads.clear();
    updateCommands();
}

void TfrmUserWorktimeStats::updateCommands()
{
    const bool busy = saving();
    // Editing needs the days loaded, an employee and no save in progress; Apply also needs the
    // reasons.
    const bool ready = m_loaded && m_gridUser != 0 && !busy;
    m_days->setEditable(ready);
    ui->btnSave->setEnabled(ready && hasPendingChanges());
    ui->btnApply->setEnabled(ready && m_reasonsLoaded);
    // While a save is on its way the days stay with their employee and year.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lbUsers, ui->eSearch, ui->seYear})
        w->setEnabled(!busy);
}

// --- Commands -------------------------------------------------------------------------

void TfrmUserWorktimeStats::btnApplyClick()
{
    // These guards repeat the button state because btnApplyClick is public and can be called
    // directly.
    if (!ui->btnApply->isEnabled() || ui->cbStatus->currentIndex() < 0)
        return;
    m_days->applyReason(ui->dtpFrom->date(), ui->dtpTo->date(), ui->cbStatus->currentData().toInt(),
                        ui->cbExcludeWeekend->isChecked());
    updateCommands();
}

void TfrmUserWorktimeStats::btnSaveClick()
{
    if (!ui->btnSave->isEnabled() || m_gridUser == 0)
        return;
    const QList<QPair<QDate, qint32>> changes = m_days->changes();
    if (changes.isEmpty())
        return;
    QList<TReqUserStatus> list;
    for (const auto& [day, reason] : changes)
        list.append({m_gridUser, day, quint8(std::clamp(reason, 0, 255))});
    if (ClientThread)
        ClientThread->setLogFunction(kAuditUserStatuses);
    const quint32 user = m_gridUser;
    // m_sent is set only when the request went out; onAnswer hands exactly these days to
    // acceptSaved.
    if (ask(QLatin1String(Uid::dummyexecsql),
            [&] { return ClientThread && ClientThread->SetUserWorktimeStats(handle(), user, list); }))
        m_sent = changes;
    updateCommands();
}

void TfrmUserWorktimeStats::reject()
{
    // Escape and the Exit button both arrive here, so unsaved changes are asked about first.
    if (!mayDiscardChanges())
        return;
    TWindowBase<QDialog>::reject();
}

bool TfrmUserWorktimeStats::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TWindowBase<QDialog>::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter or Down in the search box moves to the employee list and is consumed.
    if (watched == ui->eSearch && (enter || key->key() == Qt::Key_Down)) {
        ui->lbUsers->setFocus();
        return true;
    }
    if (watched == ui->seYear && enter) {
        // The typed year is taken, then the employee list is next.
        ui->seYear->interpretText();
        ui->lbUsers->setFocus();
        return true;
    }
    // Delete is consumed even with no current cell, so the view itself never handles it.
    if (watched == ui->grdDays && key->key() == Qt::Key_Delete && m_days->editable()) {
        // Delete clears the day's reason.
        const QModelIndex current = ui->grdDays->currentIndex();
        if (current.isValid())
            m_days->setReason(current.row(), 0);
        return true;
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}
