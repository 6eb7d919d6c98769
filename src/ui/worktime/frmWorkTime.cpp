/*
 * Builds the work-time report window. The operator ticks employees by hand, by department or by
 * job position, chooses a period and a shift-finish setting, and asks the server for the advanced
 * work-time report. The answer fills five grids: common, daily, detailed, second layout and
 * first-in/last-out. Ticks live in TWorkTimeUserModel, and each grid shows a TWorkTimeGridModel
 * through its own QSortFilterProxyModel, held in m_models and m_proxies and indexed by View.
 * acGenerateExecute records the period it asked for; onAnswer makes that period the shown one only
 * on success and then rebuilds every grid from the global answer lists. Printing builds a
 * Report::Definition over the current view's proxy and opens one preview at a time, and generating
 * and marking stay off while it is open.
 */
#include "ui/worktime/frmWorkTime.h"

#include "ui_frmWorkTime.h"

#include "app/DM.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Department.h"
#include "model/DepartmentTree.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "ui/main/frmMain.h"
#include "ui/reports/engine/ReportWindowState.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/worktime/WorkTimeGridModel.h"
#include "ui/worktime/PercentFile.h"
#include "wire/Uids.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCollator>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <algorithm>
#include <functional>

using namespace WorkTime;

// --- The employee grid ------------------------------------------------------------------

// "Служител" and the tick "?", one row per user of the main list (sorted by
// name); the department and job position of each row are kept for ticking
// by department or job position.
class TWorkTimeUserModel : public QAbstractTableModel {
public:
    // One employee row. department and jobPosition are compared with the chosen tree node's ID
    // when ticking by department or job position, and ticked is the only field the grid lets the
    // operator change.
    struct Row {
        quint32 id = 0;
        QString name;
        quint64 department = 0;
        quint64 jobPosition = 0;
        bool ticked = false;
    };
    // Column indices; ColCount also bounds the header-change signal sent by retranslateTexts.
    enum { ColName, ColTick, ColCount };

    explicit TWorkTimeUserModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Run only by setData, which serves the view's check box, the Space key and the window's
    // setTicked. tickWhere and the model's own setTicked do not run it, so bulk ticking never
    // clears the department or job-position names.
    std::function<void()> onHandTick; // the operator ticked or unticked a row
    // Filled by retranslateTexts; a section past the list's end gets an empty header, since
    // QStringList::value returns an empty string there.
    QStringList headers;

    // Replaces every row inside a model reset, so attached views drop their current index and
    // selection.
    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return m_rows; }
    // Sets each row's tick to the predicate's result, so rows the predicate rejects are unticked
    // rather than left alone. One dataChanged then covers the whole tick column. Example: with
    // three rows and f true only for department 5, exactly the department-5 rows end up ticked.
    template <class F>
    void tickWhere(F&& f)
    {
        for (Row& r : m_rows)
            r.ticked = f(r);
        // An empty model gets no signal, since its last row index would be -1.
        if (!m_rows.empty())
            emit dataChanged(index(0, ColTick), index(rowCount() - 1, ColTick), {Qt::CheckStateRole});
    }
    // No onHandTick here. row must be a valid position, because m_rows is indexed without a check.
    void setTicked(int row, bool on)
    {
        m_rows[size_t(row)].ticked = on;
        emit dataChanged(index(row, ColTick), index(row, ColTick), {Qt::CheckStateRole});
    }

    // Flat table: any valid parent has no rows and no columns.
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : ColCount; }
    // Only two cells carry data: the name in display role and the tick in check-state role. The
    // tick column shows no text and the name column shows no check box.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row& r = m_rows[size_t(index.row())];
        if (index.column() == ColName && role == Qt::DisplayRole)
            return r.name;
        if (index.column() == ColTick && role == Qt::CheckStateRole)
            return r.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Accepts only check-state edits on the tick column. Any value other than Qt::Checked unticks
    // the row, and every accepted edit counts as a hand tick.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != ColTick || role != Qt::CheckStateRole)
            return false;
        setTicked(index.row(), value.toInt() == Qt::Checked);
        if (onHandTick)
            onHandTick();
        return true;
    }
    // Every cell is enabled and selectable, and only the tick column is user-checkable. No cell is
    // editable as text.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == ColTick)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return headers.value(section);
        return {};
    }

private:
    // Row i is view row i, because gvUser shows this model with no proxy; the window's loops rely
    // on this when they build indexes from positions in rows().
    std::vector<Row> m_rows;
};

namespace {

// Role on each job-position item that holds its ID as qint64; onJobPositionSelected reads it back.
constexpr int kJobIdRole = Qt::UserRole + 1;

// Non-owning pointers to the list's elements, in list order, for the row builders. They are valid
// only while the list still holds those elements.
template <class T>
std::vector<const T*> pointers(const TOwnerList<T>& list)
{
    std::vector<const T*> out;
    out.reserve(list.size());
    for (const auto& p : list)
        out.push_back(p.get());
    return out;
}

// Two dd.MM.yyyy dates joined by a bare hyphen; used in the interval line and in the table titles.
QString periodRange(const QDate& from, const QDate& to)
{
    const QString f = QStringLiteral("dd.MM.yyyy");
    return from.toString(f) + QLatin1Char('-') + to.toString(f);
}

} // namespace

// --- The window -------------------------------------------------------------------------

TfrmWorkTime::TfrmWorkTime(QWidget* parent)
    : TWindowBase<QWidget>(parent, 17), ui(std::make_unique<Ui::TfrmWorkTime>())
{
    // setupUi must come first, because every widget used below is created by it.
    ui->setupUi(this);
    // Makes the widget its own top-level window even when it has a parent.
    setWindowFlag(Qt::Window);

    m_users = new TWorkTimeUserModel(this);
    // A hand tick no longer matches the chosen department or job position, so both names are
    // cleared, and titles built afterwards carry no selection name.
    m_users->onHandTick = [this] {
        DeptSelected.clear();
        JPosSelected.clear();
    };
    // The model is set directly with no proxy, so view rows equal model rows.
    ui->gvUser->setModel(m_users);
    ui->gvUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gvUser->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->gvUser->verticalHeader()->hide();
    ui->gvUser->horizontalHeader()->setSectionResizeMode(TWorkTimeUserModel::ColName, QHeaderView::Stretch);
    ui->gvUser->horizontalHeader()->setSectionResizeMode(TWorkTimeUserModel::ColTick, QHeaderView::Fixed);
    // The tick column keeps a fixed 30-pixel width while the name column stretches over the rest.
    ui->gvUser->setColumnWidth(TWorkTimeUserModel::ColTick, 30);
    // Space ticks the current row.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), ui->gvUser, nullptr, nullptr, Qt::WidgetShortcut);
    // Toggles the current row's tick through setData, so it counts as a hand tick and clears the
    // selection names. When no row is current, the row is -1 and nothing happens.
    connect(space, &QShortcut::activated, this, [this] {
        const int row = ui->gvUser->currentIndex().row();
        if (row >= 0)
            m_users->setData(m_users->index(row, TWorkTimeUserModel::ColTick),
                             m_users->rows()[size_t(row)].ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });

    // Read-only here, with drops off. It stays disabled until the department stream answer fills
    // it with a tree that is not empty.
    m_departments = new TDepartmentTreeModel(this);
    m_departments->setDropsEnabled(false);
    ui->tvDepartments->setModel(m_departments);
    ui->tvDepartments->setEnabled(false);
    // Ticking follows the current node, not the selection, so moving through the tree with the
    // keys reticks the employees at every step.
    connect(ui->tvDepartments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { onDepartmentSelected(index); });
    m_jobPositions = new QStandardItemModel(this);
    ui->tvJobPos->setModel(m_jobPositions);
    connect(ui->tvJobPos->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { onJobPositionSelected(index); });

    // The grid order matches the View values Common, Daily, Detail, Ver2 and Filo. The same order
    // indexes m_models, m_proxies, grid(), showView's page index and the names in exportSettings.
    QTableView* grids[5] = {ui->gvCommon, ui->gvDay, ui->ng, ui->ngVer2, ui->ngFILO};
    for (int v = 0; v < 5; ++v) {
        m_models[v] = new TWorkTimeGridModel(this);
        setupGrid(grids[v], m_models[v]);
        // setupGrid installs a proxy as the view's model. It is read back here so searches and
        // reports work in the sorted order the operator sees.
        m_proxies[v] = qobject_cast<QSortFilterProxyModel*>(grids[v]->model());
    }
    m_models[Common]->setNumericColumns({CommonCol::Minutes, CommonCol::Hours, CommonCol::Rate});
    m_models[Detail]->setNumericColumns({DetailCol::No, DetailCol::Minutes, DetailCol::RestTotal, DetailCol::Late,
                                         DetailCol::Early, DetailCol::Overtime, DetailCol::RestDay,
                                         DetailCol::Holiday, DetailCol::FinalTotal});
    m_models[Ver2]->setNumericColumns({Ver2Col::Hours, Ver2Col::Overtime, Ver2Col::Total});
    m_models[Filo]->setNumericColumns({FiloCol::Minutes, FiloCol::Hours});

    // Period: the current month.
    ui->cbQuick->addItems({QString(), QString()});
    // As with cbQuick above, two placeholder items are added; retranslateTexts gives them their
    // texts, so a language change renames them in place.
    ui->cbUnit->addItems({QString(), QString()});
    for (QDateEdit* e : {ui->dtpFrom, ui->dtpTo})
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Runs before the period signals are connected and before the actions exist. m_acGenerate is
    // still unset then, so the updateActions call reached through onPeriodChanged returns at once.
    onQuickChoice(0);
    connect(ui->dtpFrom, &QDateEdit::dateChanged, this, &TfrmWorkTime::onPeriodChanged);
    connect(ui->dtpTo, &QDateEdit::dateChanged, this, &TfrmWorkTime::onPeriodChanged);
    // activated fires only on the operator's choice, not on index changes made by code.
    connect(ui->cbQuick, &QComboBox::activated, this, &TfrmWorkTime::onQuickChoice);

    // The shift-finish setting from the configuration file.
    {
        // Takes the stored amount and unit through ValidShiftFinish, or ValidShiftFinish(6, 0)
        // when DM is absent.
        const auto [amount, unit] = DM ? ValidShiftFinish(DM->option_CalcWorkTime_via_Pause_amount,
                                                          DM->option_CalcWorkTime_via_Pause_index)
                                       : ValidShiftFinish(6, 0);
        // The maximum for the unit is set before the value, so the stored amount is not clamped to
        // the spin box's earlier range.
        ui->cbUnit->setCurrentIndex(unit);
        ui->seAmount->setMaximum(MaxShiftFinishAmount(unit));
        ui->seAmount->setValue(amount);
    }
    // Connected only after the initial values are in place, so loading them does not write the
    // options back.
    connect(ui->seAmount, &QSpinBox::valueChanged, this, &TfrmWorkTime::onShiftFinishChanged);
    connect(ui->cbUnit, &QComboBox::currentIndexChanged, this, &TfrmWorkTime::onUnitChanged);
    // The same two settings are read again after every successful report answer.
    if (DM) {
        ui->seLow->setValue(int(DM->setting(Setting::WorkTimeUnspecifiedLow)));
        ui->seHigh->setValue(int(DM->setting(Setting::WorkTimeUnspecifiedHigh)));
    }

    // Actions and their keys.
    auto action = [this](QAction*& a, const char* name, const QKeySequence& key, void (TfrmWorkTime::*slot)()) {
        a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
    };
    action(m_acGenerate, "acGenerate", QKeySequence(Qt::Key_F5), &TfrmWorkTime::acGenerateExecute);
    action(m_acPreview, "acPreview", QKeySequence(Qt::CTRL | Qt::Key_P), &TfrmWorkTime::acPreviewExecute);
    action(m_acMarkAll, "acMarkAll", QKeySequence(Qt::Key_F2), &TfrmWorkTime::markAll);
    action(m_acUnmarkAll, "acUnmarkAll", QKeySequence(Qt::Key_F3), &TfrmWorkTime::unmarkAll);
    action(m_acInvert, "acInvert", QKeySequence(Qt::Key_F4), &TfrmWorkTime::invertMarks);
    connect(ui->btnGenerate, &QPushButton::clicked, m_acGenerate, &QAction::trigger);
    connect(ui->btnPreview, &QPushButton::clicked, m_acPreview, &QAction::trigger);
    connect(ui->btnMarkAll, &QPushButton::clicked, m_acMarkAll, &QAction::trigger);
    connect(ui->btnUnmarkAll, &QPushButton::clicked, m_acUnmarkAll, &QAction::trigger);
    connect(ui->btnInvert, &QPushButton::clicked, m_acInvert, &QAction::trigger);
    connect(ui->btnAddColumns, &QPushButton::clicked, this, &TfrmWorkTime::btnAddColumnsClick);
    // Stays off until a report answer succeeds.
    ui->btnAddColumns->setEnabled(false);
    // Escape closes the window through QWidget::close.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Searches.
    connect(ui->eSearch, &QLineEdit::textChanged, this, &TfrmWorkTime::onSearch);
    // Each grid's own search box jumps to the first matching row in that view; eSearch above
    // serves the selection pages through onSearch.
    connect(ui->eSearchCommon, &QLineEdit::textChanged, this, [this](const QString& t) { searchView(Common, t); });
    connect(ui->eSearchDay, &QLineEdit::textChanged, this, [this](const QString& t) { searchView(Daily, t); });
    connect(ui->eSearchDetail, &QLineEdit::textChanged, this, [this](const QString& t) { searchView(Detail, t); });
    connect(ui->eSearchVer2, &QLineEdit::textChanged, this, [this](const QString& t) { searchView(Ver2, t); });
    connect(ui->eSearchFILO, &QLineEdit::textChanged, this, [this](const QString& t) { searchView(Filo, t); });

    // View options redraw their view.
    connect(ui->rbDayMinutes, &QRadioButton::toggled, this, &TfrmWorkTime::rebuildDaily);
    // These daily-view options only rebuild the daily grid from the answer already held; no new
    // request is sent.
    for (QCheckBox* c : {ui->cbEGN, ui->cbCard, ui->cbNDog})
        connect(c, &QCheckBox::toggled, this, &TfrmWorkTime::rebuildDaily);
    // Likewise, the minutes/hours choice only rebuilds the detailed grid.
    connect(ui->rbDetailMinutes, &QRadioButton::toggled, this, &TfrmWorkTime::rebuildDetail);

    // Tab order runs from the selection pages through the search box and the three marking buttons
    // to the start date.
    setTabOrder(ui->pcSelect, ui->eSearch);
    setTabOrder(ui->eSearch, ui->btnMarkAll);
    setTabOrder(ui->btnMarkAll, ui->btnUnmarkAll);
    setTabOrder(ui->btnUnmarkAll, ui->btnInvert);
    setTabOrder(ui->btnInvert, ui->dtpFrom);

    // Both lists are filled from data held locally. Job positions are filled again when the
    // server's list answer arrives.
    fillUsers();
    fillJobPositions();
    // Must run after the actions exist, since it sets m_acGenerate's text. It does not call
    // showAnswer while the common grid has no columns.
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmWorkTime::retranslateTexts);
    ReportWindowState::restore(this, Setting::Window::WorkTime);

    // Both requests go out only when a client thread exists. Their answers come back through
    // onAnswer, where they are told apart by uid.
    if (ClientThread) {
        ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
    }
}

TfrmWorkTime::~TfrmWorkTime()
{
    // Closes the progress notice of a report whose answer never came.
    if (m_generating)
        CloseProgressNotice();
    ReportWindowState::store(this, Setting::Window::WorkTime);
    if (DM) {
        // Saves the shift-finish amount and unit on close, as onShiftFinishChanged does on each
        // change, but without setting the _check option.
        DM->option_CalcWorkTime_via_Pause_amount = ui->seAmount->value();
        DM->option_CalcWorkTime_via_Pause_index = ui->cbUnit->currentIndex();
        DM->WriteOptions();
    }
    // The child widgets outlive this class while the base destroys them:
    // their last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Puts a sorting proxy between the grid and its model, sorting by SortRole with locale-aware
// string comparison. The indicator is set to -1 before sorting is enabled, because enabling
// sorting sorts at once by the indicator's column; rows therefore stay in model order until the
// operator clicks a header.
void TfrmWorkTime::setupGrid(QTableView* grid, TWorkTimeGridModel* model)
{
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(TWorkTimeGridModel::SortRole);
    proxy->setSortLocaleAware(true);
    grid->setModel(proxy);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grids are read-only views of the answer.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    grid->setWordWrap(false);
}

// Sets every language-dependent text. It runs at construction and on each DM::languageChanged.
void TfrmWorkTime::retranslateTexts()
{
    m_users->headers = {ResStr(Rs::WtColEmployee), QStringLiteral("?")};
    // headers is a plain field, so the view has to be told about the change by hand.
    emit m_users->headerDataChanged(Qt::Horizontal, 0, TWorkTimeUserModel::ColCount - 1);
    // The limit text is filled with MaxShiftFinishAmount(0) and kMaxShiftFinishMinutes.
    ui->lblShiftFinishLimit->setText(ResStr(Rs::WtShiftFinishLimit)
                                         .arg(MaxShiftFinishAmount(0))
                                         .arg(kMaxShiftFinishMinutes));
    ui->cbQuick->setItemText(0, ResStr(Rs::WtCurrentMonth));
    ui->cbQuick->setItemText(1, ResStr(Rs::WtPreviousMonth));
    ui->cbUnit->setItemText(0, ResStr(Rs::WtUnitHours));
    ui->cbUnit->setItemText(1, ResStr(Rs::WtUnitMinutes));
    // The generate action takes its text from the button.
    m_acGenerate->setText(ui->btnGenerate->text());
    // Rebuilds the grids with the new headers only once showAnswer has run, which is when the
    // common grid first gets columns.
    if (m_models[Common]->columnCount() > 0)
        showAnswer();
}

void TfrmWorkTime::showEvent(QShowEvent* e)
{
    TWindowBase<QWidget>::showEvent(e);
    // The enabled states are recomputed each time the window is shown.
    updateActions();
}

void TfrmWorkTime::fillUsers()
{
    std::vector<TWorkTimeUserModel::Row> rows;
    rows.reserve(UserList().size());
    for (const auto& u : UserList()) {
        // A user whose ID is 0 is not listed.
        if (u->ID() == 0)
            continue;
        rows.push_back({quint32(u->ID()), u->FullName(), u->ID_DEPARTMENT(), u->ID_JOB_POSITION(), false});
    }
    // Names are ordered by Bulgarian collation, ignoring case. stable_sort keeps users with equal
    // names in their UserList order.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    // The reset starts every row unticked.
    m_users->setRows(std::move(rows));
}

// Rebuilds the list from PositionList each time it is called. clear() also drops the current
// index, so a job-position choice does not survive a refill.
void TfrmWorkTime::fillJobPositions()
{
    m_jobPositions->clear();
    for (const auto& p : PositionList()) {
        auto* item = new QStandardItem(p->Description());
        // The ID is stored as qint64 under kJobIdRole, which is where the selection handler reads
        // it.
        item->setData(qint64(p->ID()), kJobIdRole);
        item->setEditable(false);
        m_jobPositions->appendRow(item);
    }
}

// --- Ticking --------------------------------------------------------------------------------

void TfrmWorkTime::selectUsers(const QList<quint64>& ids)
{
    // Ticks exactly the rows whose id is in ids and unticks all others. An id that has no row is
    // ignored.
    m_users->tickWhere([&](const TWorkTimeUserModel::Row& r) { return ids.contains(quint64(r.id)); });
    // The ticks no longer follow a department or job position, so the selection names are cleared.
    DeptSelected.clear();
    JPosSelected.clear();
    const auto& rows = m_users->rows();
    // Scrolls to the first ticked row in name order, and does not scroll when nothing is ticked.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ticked) {
            ui->gvUser->scrollTo(m_users->index(int(i), 0));
            break;
        }
}

// Goes through setData, so it runs onHandTick like an operator's tick. An id with no row changes
// nothing.
void TfrmWorkTime::setTicked(quint32 id, bool on)
{
    const auto& rows = m_users->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            m_users->setData(m_users->index(int(i), TWorkTimeUserModel::ColTick), on ? Qt::Checked : Qt::Unchecked,
                             Qt::CheckStateRole);
}

// IDs come out in grid order, which is name order.
QList<quint32> TfrmWorkTime::tickedIds() const
{
    QList<quint32> ids;
    for (const auto& r : m_users->rows())
        if (r.ticked)
            ids << r.id;
    return ids;
}

// markAll, unmarkAll and invertMarks all go through tickWhere, so they leave the department and
// job-position names as they were.
void TfrmWorkTime::markAll()
{
    m_users->tickWhere([](const auto&) { return true; });
}

void TfrmWorkTime::unmarkAll()
{
    m_users->tickWhere([](const auto&) { return false; });
}

void TfrmWorkTime::invertMarks()
{
    // Flips each row's tick separately, so ticked rows become unticked and unticked rows become
    // ticked.
    m_users->tickWhere([](const auto& r) { return !r.ticked; });
}

void TfrmWorkTime::onDepartmentSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The selected node's own department: two departments of the same name
    // under different parents are told apart.
    const qint64 id = m_departments->departmentOf(index);
    // A node with no department ID (id <= 0) unticks everyone and leaves DeptSelected unchanged.
    m_users->tickWhere([&](const TWorkTimeUserModel::Row& r) { return id > 0 && qint64(r.department) == id; });
    if (id > 0)
        DeptSelected = m_departments->itemFromIndex(index)->text();
}

void TfrmWorkTime::onJobPositionSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // An item without kJobIdRole reads as 0, which unticks everyone and leaves JPosSelected
    // unchanged.
    const qint64 id = index.data(kJobIdRole).toLongLong();
    m_users->tickWhere([&](const TWorkTimeUserModel::Row& r) { return id > 0 && qint64(r.jobPosition) == id; });
    if (id > 0)
        JPosSelected = index.data(Qt::DisplayRole).toString();
}

// Searches the page now shown. On the employee page, the first name that contains the text,
// ignoring case, becomes current. On the other pages, the tree's first recursive match becomes
// current, which through currentChanged also reticks the employees. Empty text does nothing, so
// clearing the box keeps the current row.
void TfrmWorkTime::onSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    if (ui->pcSelect->currentWidget() == ui->tsUser) {
        const auto& rows = m_users->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name.contains(text, Qt::CaseInsensitive)) {
                ui->gvUser->setCurrentIndex(m_users->index(int(i), 0));
                ui->gvUser->scrollTo(m_users->index(int(i), 0));
                return;
            }
        return;
    }
    // Any page other than the employee and department pages is taken as the job-position page.
    QTreeView* tree = ui->pcSelect->currentWidget() == ui->tsDepartment ? ui->tvDepartments : ui->tvJobPos;
    const QModelIndexList hits = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                      Qt::MatchContains | Qt::MatchRecursive);
    if (!hits.isEmpty()) {
        tree->setCurrentIndex(hits.first());
        tree->scrollTo(hits.first());
    }
}

// Looks through the rows in the proxy's order, so the first hit is the first one visible under the
// current sort. The Daily view searches column 1 and the Ver2 and Filo views search column 0.
void TfrmWorkTime::searchView(View view, const QString& text)
{
    if (text.isEmpty())
        return;
    const int column = view == Common   ? CommonCol::ScreenName
                       : view == Daily  ? 1
                       : view == Detail ? DetailCol::ScreenName
                                        : 0;
    QSortFilterProxyModel* proxy = m_proxies[view];
    for (int r = 0; r < proxy->rowCount(); ++r) {
        // A proxy index can be made current directly, because each grid's model is its proxy.
        const QModelIndex at = proxy->index(r, column);
        if (at.data().toString().contains(text, Qt::CaseInsensitive)) {
            grid(view)->setCurrentIndex(at);
            grid(view)->scrollTo(at);
            return;
        }
    }
}

// --- Options --------------------------------------------------------------------------------

void TfrmWorkTime::onQuickChoice(int index)
{
    // Index 1 means the previous month and any other index the current month. The period runs from
    // the 1st to the month's last day; for example, index 1 chosen during March gives 1 February
    // to the last day of February (28 or 29).
    QDate month = QDate::currentDate();
    month = QDate(month.year(), month.month(), 1);
    if (index == 1)
        month = month.addMonths(-1);
    // Signals are blocked while both dates are set, so the passing pair of new start and old end
    // causes no update. onPeriodChanged then runs once.
    const QSignalBlocker a(ui->dtpFrom);
    const QSignalBlocker b(ui->dtpTo);
    ui->dtpFrom->setDate(month);
    ui->dtpTo->setDate(month.addMonths(1).addDays(-1));
    onPeriodChanged();
}

void TfrmWorkTime::onPeriodChanged()
{
    updateActions();
}

void TfrmWorkTime::updateActions()
{
    if (!m_acGenerate)
        return; // still being built
    // days is negative when the end comes before the start and 0 for a single day. Generating is
    // allowed only when 0 <= days <= kMaxPeriodDays, no report is awaited and no preview is open.
    const qint64 days = ui->dtpFrom->date().daysTo(ui->dtpTo->date());
    const bool previewing = !m_preview.isNull();
    // A period that ends before it starts cannot be asked for either.
    m_acGenerate->setEnabled(!m_generating && !previewing && days >= 0 && days <= kMaxPeriodDays);
    ui->btnGenerate->setEnabled(m_acGenerate->isEnabled());
    // While a preview is open, the marking commands and their buttons are off as well.
    for (QAction* a : {m_acMarkAll, m_acUnmarkAll, m_acInvert})
        a->setEnabled(!previewing);
    for (QPushButton* b : {ui->btnMarkAll, ui->btnUnmarkAll, ui->btnInvert})
        b->setEnabled(!previewing);
}

// Saves the amount and unit on every change and sets the _check option. Without DM, nothing is
// stored.
void TfrmWorkTime::onShiftFinishChanged()
{
    if (!DM)
        return;
    DM->option_CalcWorkTime_via_Pause_amount = ui->seAmount->value();
    DM->option_CalcWorkTime_via_Pause_index = ui->cbUnit->currentIndex();
    DM->option_CalcWorkTime_via_Pause_check = true;
    DM->WriteOptions();
}

void TfrmWorkTime::onUnitChanged(int unit)
{
    // The spin box never offers more than 16 bits of minutes can carry.
    ui->seAmount->setMaximum(MaxShiftFinishAmount(unit));
    // Lowering the maximum may clamp the value, whose valueChanged has then already saved once;
    // this call saves again with the new unit.
    onShiftFinishChanged();
}

// --- Generate -------------------------------------------------------------------------------

QString TfrmWorkTime::selectedNodeText(const QStandardItemModel* model, const QModelIndex& current) const
{
    // Gives the current node's text, or else the first top-level row's text, or else an empty
    // string. So a request names a department or job position whenever the model has any rows.
    if (current.isValid())
        return current.data(Qt::DisplayRole).toString();
    if (model->rowCount() > 0)
        return model->index(0, 0).data(Qt::DisplayRole).toString();
    return {};
}

void TfrmWorkTime::acGenerateExecute()
{
    // Checks the button's conditions again before sending, because the F5 key reaches this slot
    // directly.
    updateActions();
    if (!m_acGenerate->isEnabled() || !ClientThread)
        return;
    // The notice opens before the tick check and closes at once when no employee is ticked, so
    // nothing is sent.
    ShowProgressNotice(this, ResStr(Rs::WtStarting));
    if (DM)
        DM->WriteOptions();
    const QString ids = JoinIds(tickedIds());
    if (ids.isEmpty()) {
        CloseProgressNotice();
        return;
    }
    TReqWorkTimeReport r;
    r.dateFrom = ui->dtpFrom->date();
    r.dateTo = ui->dtpTo->date();
    r.usrList = ids;
    // The value ShiftFinishMinutes makes from the amount and unit is sent and also kept in
    // DM->mins_ShiftFinish.
    r.shiftFinish = ShiftFinishMinutes(ui->seAmount->value(), ui->cbUnit->currentIndex());
    if (DM)
        DM->mins_ShiftFinish = r.shiftFinish;
    r.shiftStart = ui->cbShiftStart->isChecked() ? 1 : 0;
    r.shiftEnd = ui->cbShiftEnd->isChecked() ? 1 : 0;
    r.minus_to_zero = ui->cbMinusToZero->isChecked();
    r.VisualAttribsOnly = ui->cbVisualOnly->isChecked();
    // 2 when the overtime choice is on, 1 when the normal choice is on, otherwise 0.
    r.OutOfShift = ui->rbOutOvertime->isChecked() ? 2 : ui->rbOutNormal->isChecked() ? 1 : 0;
    // The two percentages are read from the percentages file again for each request.
    const auto [p1, p2] = ReadPercentages(WorkTime::PercentFileName());
    r.p1 = p1;
    r.p2 = p2;
    // A department name is sent only after the department stream answer has arrived and the tree
    // has rows; otherwise it is empty.
    r.dept_name = rcvDeptStream && m_departments->rowCount() > 0
                      ? selectedNodeText(m_departments, ui->tvDepartments->currentIndex())
                      : QString();
    r.JPos = selectedNodeText(m_jobPositions, ui->tvJobPos->currentIndex());

    // Stays off until the new answer arrives.
    ui->btnAddColumns->setEnabled(false);
    // Captured at request time, so the daily grid keeps the layout of this answer even if the box
    // is changed later.
    fIsShowSchedule = ui->cbShowSchedule->isChecked();
    // ask returns false when the request could not be sent. The notice then closes and no state
    // changes.
    const bool sent = ask(QLatin1String(Uid::report_worktime_advanced),
                          [&] { return ClientThread->WorkTimeAdvanced(r, handle(), kTag); });
    if (!sent) {
        CloseProgressNotice();
        return;
    }
    // Kept apart from the shown period. onAnswer copies it over only on success, so a failed
    // report leaves titles and daily columns on the earlier period.
    m_askedFrom = r.dateFrom;
    m_askedTo = r.dateTo;
    // Blocks a second request until the answer comes back.
    m_generating = true;
    updateActions();
}

void TfrmWorkTime::onAnswer(const QString& uid, int code)
{
    // Any report answer, success or failure, ends the waiting state and closes the notice.
    const bool report = uid == QLatin1String(Uid::report_worktime_advanced);
    if (report) {
        m_generating = false;
        CloseProgressNotice();
        updateActions();
    }
    if (code != ResultCode::Ready) {
        // The views keep the previous answer.
        showFailure(code);
        // After a failed report, Add columns comes back only if an earlier answer is still shown.
        if (report)
            ui->btnAddColumns->setEnabled(m_models[Common]->columnCount() > 0);
        return;
    }
    if (report) {
        // From here on, titles and daily columns use the period this answer belongs to.
        m_shownFrom = m_askedFrom;
        m_shownTo = m_askedTo;
        // A new answer drops the added unspecified columns and their figures; the button adds them
        // again.
        Work_Unspecified_Cols_Added = false;
        m_unspecified.clear();
        if (DM) {
            ui->seLow->setValue(int(DM->setting(Setting::WorkTimeUnspecifiedLow)));
            ui->seHigh->setValue(int(DM->setting(Setting::WorkTimeUnspecifiedHigh)));
        }
        showAnswer();
        ui->btnAddColumns->setEnabled(true);
    } else if (uid == QLatin1String(Uid::getdepartmentstream)) {
        TDepartmentTree tree;
        FillDepartmentTree(DepartmentStream, &tree, false);
        if (!tree.isEmpty()) {
            m_departments->setTree(tree, QString());
            ui->tvDepartments->expandAll();
            ui->tvDepartments->setEnabled(true);
        }
        rcvDeptStream = true;
    } else if (uid == QLatin1String(Uid::job_position_list)) {
        // The server's list has replaced the local one, so the job-position page is rebuilt from
        // it.
        fillJobPositions();
    }
}

// --- Showing the answer ---------------------------------------------------------------------

void TfrmWorkTime::showAnswer()
{
    // Bit 0x04 of ClientVariantFlags adds the rate column here and chooses the rate layout of the
    // common report.
    const bool rate = ClientVariantFlags & 0x04;
    QStringList common{ResStr(Rs::WtColScreenName), ResStr(Rs::WtColEmployee) + QString(30, QLatin1Char(' ')),
                       ResStr(Rs::WtColMinutes), ResStr(Rs::WtColHours)};
    if (rate)
        common << ResStr(Rs::WtColRate);
    // Every grid is rebuilt from the global answer lists, and pointers() lends their elements to
    // the row builders.
    m_models[Common]->reset(common, CommonRows(pointers(WorkTimeCommonList()), rate));
    for (int c : {CommonCol::Minutes, CommonCol::Hours, CommonCol::Rate})
        m_models[Common]->setAlignment(c, Qt::AlignRight);
    // The loop stops at the model's column count, so without the rate column the fifth width goes
    // unused.
    const int commonWidths[] = {180, 250, 90, 90, 90};
    for (int c = 0; c < m_models[Common]->columnCount(); ++c)
        ui->gvCommon->setColumnWidth(c, commonWidths[c]);

    // Daily and detail have their own builders because their view options also call them.
    rebuildDaily();
    rebuildDetail();

    m_models[Ver2]->reset({ResStr(Rs::WtColScreenName), ResStr(Rs::WtColEmployee), ResStr(Rs::WtColDepartment),
                           ResStr(Rs::WtColIn), ResStr(Rs::WtColOut), ResStr(Rs::WtColShift),
                           ResStr(Rs::WtColHours), ResStr(Rs::WtColOvertime), ResStr(Rs::WtColTotal)},
                          Ver2Rows(pointers(WorkTimeDetailList())));
    for (int c : {Ver2Col::Hours, Ver2Col::Overtime, Ver2Col::Total})
        m_models[Ver2]->setAlignment(c, Qt::AlignRight);
    const int ver2Widths[] = {150, 200, 140, 130, 130, 120, 70, 70, 70};
    for (int c = 0; c < Ver2Col::Count; ++c)
        ui->ngVer2->setColumnWidth(c, ver2Widths[c]);

    m_models[Filo]->reset({ResStr(Rs::WtColScreenName), ResStr(Rs::WtColEmployee), ResStr(Rs::WtColIn),
                           ResStr(Rs::WtColOut), ResStr(Rs::WtColMinutes), ResStr(Rs::WtColHours)},
                          FiloRows(pointers(WorkTimeFILOList())));
    for (int c : {FiloCol::Minutes, FiloCol::Hours})
        m_models[Filo]->setAlignment(c, Qt::AlignRight);
    const int filoWidths[] = {150, 220, 140, 140, 80, 80};
    for (int c = 0; c < FiloCol::Count; ++c)
        ui->ngFILO->setColumnWidth(c, filoWidths[c]);
}

// Adds the two unspecified columns after the total when they were asked for, and sets the widths
// and alignments of the day columns.
void TfrmWorkTime::rebuildDaily()
{
    // Nothing is built before a successful answer has set the shown period; the view options can
    // call this earlier.
    if (!m_shownFrom.isValid())
        return;
    DailyOptions o;
    o.from = m_shownFrom;
    o.to = m_shownTo;
    o.minutesMode = ui->rbDayMinutes->isChecked();
    o.personalNumber = ui->cbEGN->isChecked();
    o.card = ui->cbCard->isChecked();
    o.contract = ui->cbNDog->isChecked();
    o.shifts = fIsShowSchedule;
    // The first day column and the total column both depend on the options, so they are taken from
    // the same o that built the rows.
    QStringList headers = DailyHeaders(o);
    Rows rows = DailyRows(pointers(WorkTimeDailyList()), o);
    const int first = DailyFirstDayColumn(o);
    const int total = DailyTotalColumn(o);
    // With the unspecified columns added, row i takes its days and overtime hours from entry i of
    // m_unspecified. Rows past the end of that list get a default Unspecified.
    if (Work_Unspecified_Cols_Added) {
        headers << ResStr(Rs::WtColDays) << ResStr(Rs::WtColOvertime) + QStringLiteral("\n(h)");
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& r = rows[i];
            const Unspecified u = i < m_unspecified.size() ? m_unspecified[i] : Unspecified{};
            // Each row gets two default colours in both colour lists and two sort values, one for
            // each cell added.
            for (auto* l : {&r.background, &r.foreground})
                l->append(QColor()), l->append(QColor());
            r.sortValue << u.days << u.hours;
            r.cells << QString::number(u.days) << QString::number(u.hours);
        }
    }
    TWorkTimeGridModel* m = m_models[Daily];
    m->reset(headers, std::move(rows));
    // Every column from the first day column onward is marked numeric, including the total and the
    // added columns.
    m->setNumericColumns([&] {
        QList<int> cols;
        for (int c = first; c < headers.size(); ++c)
            cols << c;
        return cols;
    }());
    QTableView* g = ui->gvDay;
    g->setColumnWidth(0, 180);
    g->setColumnWidth(1, 250);
    for (int c = 2; c < first; ++c)
        g->setColumnWidth(c, 100);
    for (int c = first; c < total; ++c) {
        // With the schedule shown, day columns alternate between value and shift. Even offsets
        // from first are values (40 px, centred) and odd offsets are shifts (100 px,
        // left-aligned); if first were 4, columns 5 and 7 would be shift columns.
        const bool shiftColumn = fIsShowSchedule && (c - first) % 2 == 1;
        g->setColumnWidth(c, shiftColumn ? 100 : 40);
        m->setAlignment(c, shiftColumn ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    // The total comes right after the day columns, and the added columns take total+1 and total+2.
    g->setColumnWidth(total, 80);
    m->setAlignment(total, Qt::AlignRight);
    if (Work_Unspecified_Cols_Added) {
        g->setColumnWidth(total + 1, 65);
        g->setColumnWidth(total + 2, 45);
        m->setAlignment(total + 1, Qt::AlignRight);
        m->setAlignment(total + 2, Qt::AlignRight);
    }
}

void TfrmWorkTime::rebuildDetail()
{
    if (!m_shownFrom.isValid())
        return;
    // Changes both the sixth header and the figures DetailRows produces.
    const bool minutes = ui->rbDetailMinutes->isChecked();
    m_models[Detail]->reset(
        {ResStr(Rs::WtColNo), ResStr(Rs::WtColScreenName), ResStr(Rs::WtColEmployee), ResStr(Rs::WtColIn),
         ResStr(Rs::WtColOut), minutes ? ResStr(Rs::WtColTotalMinutes) : ResStr(Rs::WtColHours),
         ResStr(Rs::WtColRestInterval), ResStr(Rs::WtColRestTotal), ResStr(Rs::WtColLate), ResStr(Rs::WtColEarly),
         ResStr(Rs::WtColOvertime), ResStr(Rs::WtColRestDay), ResStr(Rs::WtColHoliday), ResStr(Rs::WtColTotal)},
        DetailRows(pointers(WorkTimeDetailList()), minutes));
    m_models[Detail]->setAlignment(DetailCol::No, Qt::AlignRight);
    // From Minutes onward every column is right-aligned, except the rest interval.
    for (int c = DetailCol::Minutes; c < DetailCol::Count; ++c)
        if (c != DetailCol::RestInterval)
            m_models[Detail]->setAlignment(c, Qt::AlignRight);
    const int widths[] = {40, 130, 180, 130, 130, 70, 110, 70, 50, 50, 50, 50, 50, 70};
    for (int c = 0; c < DetailCol::Count; ++c)
        ui->ng->setColumnWidth(c, widths[c]);
}

// Sends the low and high bounds with the shift-finish setting and does not wait for the answer,
// which onAnswer only reports when it is not Ready. The figures are computed locally from each
// daily entry's days, in WorkTimeDailyList order, and the daily grid is rebuilt with the two extra
// columns.
void TfrmWorkTime::btnAddColumnsClick()
{
    if (ClientThread)
        ask(QLatin1String(Uid::set_worktime_unspecified), [&] {
            return ClientThread->SetWorktimeUnspecified(handle(), ui->seLow->value(), ui->seHigh->value(),
                                                        ui->seAmount->value(), ui->cbUnit->currentIndex());
        });
    m_unspecified.clear();
    for (const auto& d : WorkTimeDailyList())
        m_unspecified.push_back(
            UnspecifiedFigures(d->Days(), ui->seLow->value(), ui->seHigh->value(), ui->cbPerDay->isChecked()));
    Work_Unspecified_Cols_Added = true;
    rebuildDaily();
}

// --- Printing -------------------------------------------------------------------------------

void TfrmWorkTime::showView(View view)
{
    // The page index equals the View value.
    ui->pcViews->setCurrentIndex(int(view));
}

QWidget* TfrmWorkTime::currentPreview() const
{
    // The open preview as a widget, or null when m_preview holds none.
    return qobject_cast<QWidget*>(m_preview.data());
}

TWorkTimeGridModel* TfrmWorkTime::model(View view) const
{
    return m_models[view];
}

QTableView* TfrmWorkTime::grid(View view) const
{
    // Same order as the array in the constructor.
    QTableView* grids[5] = {ui->gvCommon, ui->gvDay, ui->ng, ui->ngVer2, ui->ngFILO};
    return grids[view];
}

// Names the department or job position only when that page is current; on the employee page only
// the period follows. Example on the department page: the WtForDept text, the department name, ",
// ", the WtForPeriod text and the range.
QString TfrmWorkTime::intervalText() const
{
    QString s;
    if (ui->pcSelect->currentWidget() == ui->tsDepartment)
        s = ResStr(Rs::WtForDept) + DeptSelected + QStringLiteral(", ");
    else if (ui->pcSelect->currentWidget() == ui->tsJobPos)
        s = ResStr(Rs::WtJobPosition) + QStringLiteral(": ") + JPosSelected + QStringLiteral(", ");
    return s + ResStr(Rs::WtForPeriod) + periodRange(m_shownFrom, m_shownTo);
}

QString TfrmWorkTime::tableTitle(View view) const
{
    const QString range = periodRange(m_shownFrom, m_shownTo);
    QString t;
    switch (view) {
    case Common:
        t = ResStr(Rs::WtTitleSchedule) + range + ResStr(Rs::WtTitleCommonSuffix);
        break;
    case Daily:
        t = ResStr(Rs::WtTitleSchedule) + range + ResStr(Rs::WtTitleDailySuffix);
        break;
    case Detail:
        t = ResStr(Rs::WtTitleSchedule) + range + ResStr(Rs::WtTitleDetailSuffix);
        break;
    case Ver2:
        t = ResStr(Rs::WtTitleVer2) + QStringLiteral(" - ") + range;
        break;
    case Filo:
        t = ResStr(Rs::WtTitleFilo) + QStringLiteral(" - ") + range;
        break;
    }
    // The selection suffix follows the same page rule as intervalText.
    if (ui->pcSelect->currentWidget() == ui->tsDepartment)
        t += ResStr(Rs::WtDeptSuffix) + DeptSelected;
    else if (ui->pcSelect->currentWidget() == ui->tsJobPos)
        t += QStringLiteral(", ") + ResStr(Rs::WtJobPosition) + QStringLiteral(": ") + JPosSelected;
    return t;
}

QList<Report::Column> TfrmWorkTime::tableColumns(View view) const
{
    // One column per grid column; in the detailed, second-layout and
    // first-in/last-out views the entry and exit each become a date and a
    // time column.
    QList<Report::Column> cols;
    const TWorkTimeGridModel* m = m_models[view];
    // In is the entry column of the Detail, Ver2 and Filo views, and -1 for the others.
    const int in = view == Detail ? DetailCol::In : view == Ver2 ? Ver2Col::In : view == Filo ? FiloCol::In : -1;
    // Out is taken as the column right after In.
    const int out = in >= 0 ? in + 1 : -1;
    // Name columns are printed 130 wide and all others 50. They are the first two columns, or the
    // first three in Detail, where column No is excluded.
    const int nameColumns = view == Detail ? 3 : 2;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString caption = m->headers().at(c).simplified();
        if (c == in || c == out) {
            cols.append({caption + QLatin1Char(' ') + ResStr(Rs::WtColDate), 75, Qt::AlignLeft, c,
                         [](const QModelIndex& i) { return SplitDateTime(i.data().toString()).first; }});
            cols.append({caption + QLatin1Char(' ') + ResStr(Rs::WtColTime), 60, Qt::AlignLeft, c,
                         [](const QModelIndex& i) { return SplitDateTime(i.data().toString()).second; }});
            continue;
        }
        const bool name = c < nameColumns && !(view == Detail && c == DetailCol::No);
        // The alignment is read from the first row and only its horizontal part is kept; with no
        // rows the column is left-aligned.
        const Qt::Alignment a = Qt::Alignment(m->data(m->index(0, c), Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        cols.append({caption, name ? 130 : 50, m->rowCount() > 0 ? a : Qt::AlignLeft, c});
    }
    return cols;
}

Report::Definition TfrmWorkTime::reportDefinition(View view) const
{
    Report::Definition def;
    // The report reads the proxy, so rows print in the grid's current sort.
    def.model = m_proxies[view];
    // The daily view always prints as a landscape table that mirrors the grid's columns and title,
    // and so does every view but Common when bit 0x200 of ClientVariantFlags is set. The other
    // cases use the fixed layouts below, with the interval line.
    const bool tables = view == Daily || ((ClientVariantFlags & 0x200) && view != Common);
    if (tables) {
        def.title = tableTitle(view);
        def.columns = tableColumns(view);
        def.orientation = Report::Orientation::Landscape;
        return def;
    }
    def.periodLines = {intervalText()};
    using C = Report::Column;
    const bool minutes = ui->rbDetailMinutes->isChecked();
    switch (view) {
    case Common:
        def.title = ResStr(Rs::WtTitleCommon);
        def.orientation = Report::Orientation::Portrait;
        // The rate layout leaves out the screen-name column.
        if (ClientVariantFlags & 0x04)
            def.columns = {C(ResStr(Rs::WtColNo), 40, Qt::AlignRight),
                           C(ResStr(Rs::WtColEmployee), 300, Qt::AlignLeft, CommonCol::Employee),
                           C(ResStr(Rs::WtRptTimeMins), 110, Qt::AlignRight, CommonCol::Minutes),
                           C(ResStr(Rs::WtRptTimeHours), 110, Qt::AlignRight, CommonCol::Hours),
                           C(ResStr(Rs::WtColRate), 110, Qt::AlignRight, CommonCol::Rate)};
        else
            def.columns = {C(ResStr(Rs::WtColNo), 40, Qt::AlignRight),
                           C(ResStr(Rs::WtColScreenName), 160, Qt::AlignLeft, CommonCol::ScreenName),
                           C(ResStr(Rs::WtColEmployee), 260, Qt::AlignLeft, CommonCol::Employee),
                           C(ResStr(Rs::WtRptTimeMins), 120, Qt::AlignRight, CommonCol::Minutes),
                           C(ResStr(Rs::WtRptTimeHours), 120, Qt::AlignRight, CommonCol::Hours)};
        break;
    case Detail:
        def.title = ResStr(Rs::WtTitleDetail);
        def.orientation = Report::Orientation::Landscape;
        def.footerNote = ResStr(Rs::WtLegend);
        def.columns = {C(ResStr(Rs::WtColNo), 35, Qt::AlignRight, DetailCol::No),
                       C(ResStr(Rs::WtColScreenName), 100, Qt::AlignLeft, DetailCol::ScreenName),
                       C(ResStr(Rs::WtColEmployee), 140, Qt::AlignLeft, DetailCol::Employee),
                       C(ResStr(Rs::WtRptDateTimeIn), 110, Qt::AlignLeft, DetailCol::In),
                       C(ResStr(Rs::WtRptDateTimeOut), 110, Qt::AlignLeft, DetailCol::Out),
                       C(minutes ? ResStr(Rs::WtRptMin) : ResStr(Rs::WtColHours), 55, Qt::AlignRight,
                         DetailCol::Minutes),
                       C(ResStr(Rs::WtRptRestStartEnd), 95, Qt::AlignLeft, DetailCol::RestInterval),
                       C(ResStr(Rs::WtColRestDay), 55, Qt::AlignRight, DetailCol::RestTotal),
                       C(ResStr(Rs::WtColLate), 50, Qt::AlignRight, DetailCol::Late),
                       C(ResStr(Rs::WtColEarly), 50, Qt::AlignRight, DetailCol::Early),
                       C(ResStr(Rs::WtColOvertime), 50, Qt::AlignRight, DetailCol::Overtime),
                       C(ResStr(Rs::WtRptRestDay), 50, Qt::AlignRight, DetailCol::RestDay),
                       C(ResStr(Rs::WtColHoliday), 50, Qt::AlignRight, DetailCol::Holiday),
                       C(ResStr(Rs::WtColTotal), 60, Qt::AlignRight, DetailCol::FinalTotal)};
        break;
    case Ver2:
        def.title = ResStr(Rs::WtTitleVer2);
        def.orientation = Report::Orientation::Landscape;
        def.columns = {C(ResStr(Rs::WtColScreenName), 120, Qt::AlignLeft, Ver2Col::ScreenName),
                       C(ResStr(Rs::WtColEmployee), 170, Qt::AlignLeft, Ver2Col::Employee),
                       C(ResStr(Rs::WtColDepartment), 130, Qt::AlignLeft, Ver2Col::Department),
                       C(ResStr(Rs::WtRptDateTimeIn), 125, Qt::AlignLeft, Ver2Col::In),
                       C(ResStr(Rs::WtRptDateTimeOut), 125, Qt::AlignLeft, Ver2Col::Out),
                       C(ResStr(Rs::WtColShift), 120, Qt::AlignLeft, Ver2Col::Shift),
                       C(ResStr(Rs::WtColHours), 75, Qt::AlignRight, Ver2Col::Hours),
                       C(ResStr(Rs::WtColOvertime), 75, Qt::AlignRight, Ver2Col::Overtime),
                       C(ResStr(Rs::WtColTotal), 75, Qt::AlignRight, Ver2Col::Total)};
        break;
    case Filo:
        def.title = ResStr(Rs::WtTitleFilo);
        def.orientation = Report::Orientation::Portrait;
        def.columns = {C(ResStr(Rs::WtColNo), 35, Qt::AlignRight),
                       C(ResStr(Rs::WtColScreenName), 110, Qt::AlignLeft, FiloCol::ScreenName),
                       C(ResStr(Rs::WtColEmployee), 160, Qt::AlignLeft, FiloCol::Employee),
                       C(ResStr(Rs::WtRptDateTimeIn), 125, Qt::AlignLeft, FiloCol::In),
                       C(ResStr(Rs::WtRptDateTimeOut), 125, Qt::AlignLeft, FiloCol::Out),
                       C(ResStr(Rs::WtRptMin), 60, Qt::AlignRight, FiloCol::Minutes),
                       C(ResStr(Rs::WtColHours), 60, Qt::AlignRight, FiloCol::Hours)};
        break;
    // Never reached with real content, because Daily always takes the table branch above.
    case Daily:
        break;
    }
    return def;
}

Report::ExportSettings TfrmWorkTime::exportSettings(View view) const
{
    // Indexed by View, in the same order as the grids.
    static const char* const names[] = {"WorkTime_Common", "WorkTime_Advanced", "WorkTime_Detail", "WorkTime_Ver2",
                                        "WorkTime_FILO"};
    Report::ExportSettings ex;
    ex.windowKey = Setting::Window::WorkTime;
    ex.baseName = QLatin1String(names[view]);
    return ex;
}

void TfrmWorkTime::acPreviewExecute()
{
    // Only one preview at a time; a second request does nothing while one is open.
    if (m_preview)
        return;
    // The page index is clamped to the five views before it is taken as a View.
    const View view = View(std::clamp(ui->pcViews->currentIndex(), 0, 4));
    QDialog* preview = Report::openPreview(this, reportDefinition(view), exportSettings(view));
    m_preview = preview;
    // updateActions is queued, so it runs after the destroyed signal has returned and the dialog
    // is gone.
    if (preview)
        connect(preview, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { updateActions(); }, Qt::QueuedConnection); });
    // While a preview is open, this turns generating and marking off.
    updateActions();
}
