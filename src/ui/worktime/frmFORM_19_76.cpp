/*
 * Generates the monthly work-time form 19 or 76 for the employees ticked in a name-sorted grid,
 * then saves the workbook the server returns. Employees start all ticked and can be reticked all
 * at once, by picking a department in the tree or a job position in the list. The tree and the
 * position list are asked from the server at start and on F5, and their answers, like the form's,
 * come back through onAnswer. While a form request is out, m_generating keeps Generate disabled.
 * m_askedKind and m_askedFrom keep what was asked, so the file is named after the request, not the
 * current pickers.
 */
#include "ui/worktime/frmFORM_19_76.h"

#include "ui_frmFORM_19_76.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/requests/RequestTypes.h"
#include "model/Department.h"
#include "model/DepartmentTree.h"
#include "model/Holders.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "ui/main/frmMain.h"
#include "ui/users/DepartmentTreeModel.h"
#include "wire/Uids.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardItemModel>
#include <algorithm>

// --- The employee grid ------------------------------------------------------------------

// One row per user of the main list (sorted by name): the tick on the name,
// the department's name; the department and job position are kept for
// ticking by department or job position.
class TFormUserModel : public QAbstractTableModel {
public:
    // A fresh row is ticked, so a new list starts with every employee chosen.
    struct Row {
        quint32 id = 0;
        QString name;
        QString department;
        quint64 departmentId = 0;
        quint64 jobPositionId = 0;
        bool ticked = true;
    };
    enum { ColName, ColDepartment, ColCount };

    explicit TFormUserModel(QObject* parent) : QAbstractTableModel(parent) {}

    QStringList headers;

    // A model reset makes the views drop their indices into the old rows before the vector is
    // replaced.
    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return m_rows; }
    // Every row gets f's result, so ticking by one rule also unticks the rows it rejects. One
    // change signal covers the whole name column, and none is sent when the list is empty.
    template <class F>
    void tickWhere(F&& f)
    {
        for (Row& r : m_rows)
            r.ticked = f(r);
        if (!m_rows.empty())
            emit dataChanged(index(0, ColName), index(rowCount() - 1, ColName), {Qt::CheckStateRole});
    }
    // The row is not range-checked, so callers pass a row taken from the view or from a loop over
    // rows().
    void setTicked(int row, bool on)
    {
        m_rows[size_t(row)].ticked = on;
        emit dataChanged(index(row, ColName), index(row, ColName), {Qt::CheckStateRole});
    }

    // A flat table: a valid parent has no children and no columns.
    int rowCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : ColCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row& r = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == ColName ? r.name : r.department;
        if (role == Qt::CheckStateRole && index.column() == ColName)
            return r.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Only the tick on the name column can be edited. Any state other than Checked, partial
    // included, unticks the row.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != ColName || role != Qt::CheckStateRole)
            return false;
        setTicked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == ColName)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // Before retranslateTexts fills the headers, or for a missing section, value gives an empty
    // caption.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return headers.value(section);
        return {};
    }

private:
    std::vector<Row> m_rows;
};

namespace {

// The role on each job position item that holds its ID, read back by onJobPositionSelected.
constexpr int kJobIdRole = Qt::UserRole + 1;
// The year box runs from this year to the current one. It keeps at least this year even if the
// clock shows an earlier one.
constexpr int kFirstYear = 2001;

// Turns the interface language code into a locale for the month names. Any code not listed falls
// back to Bulgarian.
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

// Read-only lists with whole-row single selection, no row numbers and a stretched last column.
void setupList(QTableView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    view->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

// --- The window -------------------------------------------------------------------------

TfrmFORM_19_76::TfrmFORM_19_76(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightForms76and19), ui(std::make_unique<Ui::TfrmFORM_19_76>())
{
    ui->setupUi(this);

    m_users = new TFormUserModel(this);
    ui->gvUsers->setModel(m_users);
    setupList(ui->gvUsers);
    // Stretching the last section is switched off again so the name takes the spare width and the
    // department column fits its contents.
    ui->gvUsers->horizontalHeader()->setStretchLastSection(false);
    ui->gvUsers->horizontalHeader()->setSectionResizeMode(TFormUserModel::ColName, QHeaderView::Stretch);
    ui->gvUsers->horizontalHeader()->setSectionResizeMode(TFormUserModel::ColDepartment,
                                                          QHeaderView::ResizeToContents);
    // Space ticks or unticks the current row, whichever column it is on.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), ui->gvUsers, nullptr, nullptr, Qt::WidgetShortcut);
    // The row is -1 when the grid has no current index, and then Space does nothing.
    connect(space, &QShortcut::activated, this, [this] {
        const int row = ui->gvUsers->currentIndex().row();
        if (row >= 0)
            m_users->setTicked(row, !m_users->rows()[size_t(row)].ticked);
    });

    m_departments = new TDepartmentTreeModel(this);
    // The tree here only picks departments, so it must not accept drops.
    m_departments->setDropsEnabled(false);
    ui->tvDepartments->setModel(m_departments);
    // The tree stays disabled until the department answer brings a non-empty tree.
    ui->tvDepartments->setEnabled(false);
    ui->tvDepartments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each move in the tree reticks the grid at once, dropping any ticks set by hand.
    connect(ui->tvDepartments->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { onDepartmentSelected(index); });
    m_jobPositions = new QStandardItemModel(this);
    ui->tvJobPositions->setModel(m_jobPositions);
    ui->tvJobPositions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->tvJobPositions->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { onJobPositionSelected(index); });
    m_deptMembers = new QStandardItemModel(this);
    m_jobMembers = new QStandardItemModel(this);
    ui->lvDepartmentUsers->setModel(m_deptMembers);
    ui->lvJobPositionUsers->setModel(m_jobMembers);
    setupList(ui->lvDepartmentUsers);
    setupList(ui->lvJobPositionUsers);

    // Form kinds: the shifts form only for customer variant 18.
    ui->rbForm76Shifts->setVisible(ClientVariant == 18);

    // Period: this month, as a month and year, or as two dates for variants
    // with the period choice.
    const QDate today = QDate::currentDate();
    // Item m-1 carries month m as data. Its text is left empty for retranslateTexts to fill in the
    // interface language.
    for (int m = 1; m <= 12; ++m)
        ui->cbMonth->addItem(QString(), m);
    for (int y = kFirstYear; y <= std::max(kFirstYear, today.year()); ++y)
        ui->cbYear->addItem(QString::number(y), y);
    setMonth(today.year(), today.month());
    // Bit 0x0001 of the customer flags chooses two date pickers instead of month and year.
    m_periodMode = ClientVariantFlags & 0x0001;
    ui->gbMonth->setVisible(!m_periodMode);
    ui->gbPeriod->setVisible(m_periodMode);
    // The pickers are seeded with the whole current month even when hidden, so a 30-day month
    // gives the 1st to the 30th.
    setPeriod(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth()));
    // Only the pickers need this check: in month mode periodFrom and periodTo always lie in one
    // month, in order.
    connect(ui->dtpFrom, &QDateEdit::dateChanged, this, &TfrmFORM_19_76::updateActions);
    connect(ui->dtpTo, &QDateEdit::dateChanged, this, &TfrmFORM_19_76::updateActions);

    showProgress(false);
    connect(ui->btnGenerate, &QPushButton::clicked, this, &TfrmFORM_19_76::btnGenerateClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnMarkAll, &QPushButton::clicked, this, &TfrmFORM_19_76::markAll);
    connect(ui->btnUnmarkAll, &QPushButton::clicked, this, &TfrmFORM_19_76::unmarkAll);
    connect(ui->eSearch, &QLineEdit::textChanged, this, &TfrmFORM_19_76::onSearch);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, this, &TfrmFORM_19_76::refreshLists);

    // The grid is filled before the lists are requested, because listMembers reads its rows when
    // the answers select something.
    fillUsers();
    fillJobPositions();
    retranslateTexts();
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmFORM_19_76::retranslateTexts);
    setBusyWidgets({ui->btnGenerate});
    // The answers arrive later in onAnswer, which fills the tree and the job positions.
    refreshLists();
    updateActions();
}

TfrmFORM_19_76::~TfrmFORM_19_76()
{
    // The child widgets outlive this class while the base destroys them:
    // their last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmFORM_19_76::retranslateTexts()
{
    // The model has no setter for its headers, so the change signal is sent here by hand.
    m_users->headers = {ResStr(Rs::FormColEmployee), ResStr(Rs::FormColDepartment)};
    emit m_users->headerDataChanged(Qt::Horizontal, 0, TFormUserModel::ColCount - 1);
    for (QStandardItemModel* list : {m_deptMembers, m_jobMembers})
        list->setHorizontalHeaderLabels({ResStr(Rs::FormColNo), ResStr(Rs::FormColEmployee)});
    for (QTableView* list : {ui->lvDepartmentUsers, ui->lvJobPositionUsers})
        list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QLocale locale = interfaceLocale();
    // The standalone month name is the form used on its own in a list, not inside a date.
    for (int m = 1; m <= 12; ++m)
        ui->cbMonth->setItemText(m - 1, locale.standaloneMonthName(m, QLocale::LongFormat));
}

// Builds the grid from the main user list, skipping ID 0. Rows are sorted case-insensitively by
// Bulgarian collation, and the stable sort keeps the list's order for equal names.
void TfrmFORM_19_76::fillUsers()
{
    std::vector<TFormUserModel::Row> rows;
    rows.reserve(UserList().size());
    for (const auto& u : UserList()) {
        if (u->ID() == 0)
            continue;
        rows.push_back({quint32(u->ID()), u->FullName(), u->DEPT_NAME(), u->ID_DEPARTMENT(), u->ID_JOB_POSITION(), true});
    }
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.name, b.name) < 0; });
    m_users->setRows(std::move(rows));
}

void TfrmFORM_19_76::fillJobPositions()
{
    m_jobPositions->clear();
    for (const auto& p : PositionList()) {
        auto* item = new QStandardItem(p->Description());
        item->setData(qint64(p->ID()), kJobIdRole);
        item->setEditable(false);
        m_jobPositions->appendRow(item);
    }
    // The members of a job position no longer match the new list, so they are cleared.
    m_jobMembers->removeRows(0, m_jobMembers->rowCount());
}

void TfrmFORM_19_76::refreshLists()
{
    // Without a client thread nothing is asked and the lists keep what they show.
    if (!ClientThread)
        return;
    ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
    ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
}

// --- Ticking ----------------------------------------------------------------------------------

void TfrmFORM_19_76::selectUsers(const QList<quint64>& ids)
{
    // Exactly the given IDs end up ticked and every other row is unticked. The first ticked row,
    // in name order, becomes current and is scrolled into view. With none ticked the current row
    // stays.
    m_users->tickWhere([&](const TFormUserModel::Row& r) { return ids.contains(quint64(r.id)); });
    const auto& rows = m_users->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ticked) {
            ui->gvUsers->setCurrentIndex(m_users->index(int(i), 0));
            ui->gvUsers->scrollTo(m_users->index(int(i), 0));
            break;
        }
}

void TfrmFORM_19_76::setTicked(quint32 id, bool on)
{
    const auto& rows = m_users->rows();
    // Every row with this ID is changed, not only the first.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            m_users->setTicked(int(i), on);
}

// The IDs come in the grid's name order, and that order is what the request sends.
QList<quint32> TfrmFORM_19_76::tickedIds() const
{
    QList<quint32> ids;
    for (const auto& r : m_users->rows())
        if (r.ticked)
            ids << r.id;
    return ids;
}

void TfrmFORM_19_76::markAll()
{
    m_users->tickWhere([](const auto&) { return true; });
}

void TfrmFORM_19_76::unmarkAll()
{
    m_users->tickWhere([](const auto&) { return false; });
}

// Only moves to the first row whose name contains the text, ignoring case, and ticks nothing.
// Empty text or no match leaves the current row.
void TfrmFORM_19_76::onSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    const auto& rows = m_users->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name.contains(text, Qt::CaseInsensitive)) {
            ui->gvUsers->setCurrentIndex(m_users->index(int(i), 0));
            ui->gvUsers->scrollTo(m_users->index(int(i), 0));
            return;
        }
}

// Lists the given IDs in the grid's name order, numbered from 1, with each ID kept on the name
// item.
void TfrmFORM_19_76::listMembers(QStandardItemModel* list, const QList<quint32>& ids)
{
    list->removeRows(0, list->rowCount());
    int n = 0;
    for (const auto& r : m_users->rows()) {
        if (!ids.contains(r.id))
            continue;
        auto* no = new QStandardItem(QString::number(++n));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* name = new QStandardItem(r.name);
        name->setData(r.id, Qt::UserRole);
        list->appendRow({no, name});
    }
}

void TfrmFORM_19_76::onDepartmentSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const qint64 id = m_departments->departmentOf(index);
    // A department ID of zero or less unticks everyone. Since tickWhere rewrites every tick, the
    // ticked IDs passed next are exactly the department's members.
    m_users->tickWhere([&](const TFormUserModel::Row& r) { return id > 0 && qint64(r.departmentId) == id; });
    listMembers(m_deptMembers, tickedIds());
}

void TfrmFORM_19_76::onJobPositionSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // An item without the role reads as 0, which ticks nobody.
    const qint64 id = index.data(kJobIdRole).toLongLong();
    m_users->tickWhere([&](const TFormUserModel::Row& r) { return id > 0 && qint64(r.jobPositionId) == id; });
    listMembers(m_jobMembers, tickedIds());
}

// --- Form and period --------------------------------------------------------------------------

TfrmFORM_19_76::FormKind TfrmFORM_19_76::formKind() const
{
    // The shifts form counts only for variant 18, even if its hidden button is checked. With no
    // button checked the answer is Form76.
    if (ui->rbForm19->isChecked())
        return Form19;
    if (ui->rbForm76Shifts->isChecked() && ClientVariant == 18)
        return Form76Shifts;
    return Form76;
}

void TfrmFORM_19_76::setFormKind(FormKind kind)
{
    (kind == Form19 ? ui->rbForm19 : kind == Form76Shifts ? ui->rbForm76Shifts : ui->rbForm76)->setChecked(true);
}

void TfrmFORM_19_76::setMonth(int year, int month)
{
    // The month is clamped, so 13 selects December and 0 January. A year missing from the box
    // leaves the year box as it was.
    ui->cbMonth->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    const int at = ui->cbYear->findData(year);
    if (at >= 0)
        ui->cbYear->setCurrentIndex(at);
}

void TfrmFORM_19_76::setPeriod(const QDate& from, const QDate& to)
{
    ui->dtpFrom->setDate(from);
    ui->dtpTo->setDate(to);
}

QDate TfrmFORM_19_76::periodFrom() const
{
    if (m_periodMode)
        return ui->dtpFrom->date();
    // If the year box has no current item its data reads as 0, the date is invalid, and
    // canGenerate refuses.
    return QDate(ui->cbYear->currentData().toInt(), ui->cbMonth->currentData().toInt(), 1);
}

QDate TfrmFORM_19_76::periodTo() const
{
    if (m_periodMode)
        return ui->dtpTo->date();
    const QDate first = periodFrom();
    return QDate(first.year(), first.month(), first.daysInMonth());
}

bool TfrmFORM_19_76::canGenerate() const
{
    const QDate from = periodFrom(), to = periodTo();
    // The forms are monthly: both dates in one month, and not backwards.
    return !m_generating && from.isValid() && to.isValid() && from.year() == to.year() &&
           from.month() == to.month() && from <= to;
}

void TfrmFORM_19_76::updateActions()
{
    ui->btnGenerate->setEnabled(canGenerate());
}

void TfrmFORM_19_76::showProgress(bool on)
{
    ui->pbGenerate->setVisible(on);
}

// --- Generate and save -----------------------------------------------------------------------

void TfrmFORM_19_76::btnGenerateClick()
{
    if (!canGenerate() || !ClientThread)
        return;
    const QList<quint32> ids = tickedIds();
    // With nobody ticked only a message is shown and nothing is sent.
    if (ids.isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::FormNoneTicked), MessageBox::Kind::Information);
        return;
    }
    // The ticked IDs go as one comma-separated text, so IDs 12, 7 and 30 give "12,7,30".
    QStringList parts;
    parts.reserve(ids.size());
    for (quint32 id : ids)
        parts << QString::number(id);

    TReqWorkTimeReport r;
    r.dateFrom = periodFrom();
    r.dateTo = periodTo();
    r.usrList = parts.join(QLatin1Char(','));
    // Without DM the shift finish falls back to 360.
    r.shiftFinish = DM ? DM->mins_ShiftFinish : 360;
    // The align box sets both the shift start and end flags to 1, or both to 0.
    r.shiftStart = r.shiftEnd = ui->cbAlignShifts->isChecked() ? 1 : 0;
    r.minus_to_zero = false;
    // The form names the department or job position chosen on its page.
    QWidget* page = ui->pcEmployees->currentWidget();
    // On the department page a non-root node sets the department flag and name. On the job
    // position page only the name is set and is_dept stays false.
    if (page == ui->tsDepartment) {
        const QModelIndex at = ui->tvDepartments->currentIndex();
        // The tree's root (a top-level node) stands for the whole company.
        if (at.isValid() && at.parent().isValid()) {
            r.is_dept = true;
            r.dept_name = at.data(Qt::DisplayRole).toString();
        }
    } else if (page == ui->tsJobPosition) {
        const QModelIndex at = ui->tvJobPositions->currentIndex();
        if (at.isValid())
            r.dept_name = at.data(Qt::DisplayRole).toString();
    }

    const FormKind kind = formKind();
    showProgress(true);
    // The kind is taken before sending. Form 76 gets a last argument of 1 for the shifts variant
    // and 0 otherwise.
    const bool sent = ask(QLatin1String(Uid::clientrequest_form_19_76), [&] {
        return kind == Form19 ? ClientThread->Form19Online(r, handle(), kTag)
                              : ClientThread->Form76Online(r, handle(), kTag, kind == Form76Shifts ? 1 : 0);
    });
    // A request that was not sent leaves m_generating clear and Generate enabled.
    if (!sent) {
        showProgress(false);
        return;
    }
    // Stored only after a successful send, so saveFile names the answer after this request even if
    // the pickers change meanwhile.
    m_askedKind = kind;
    m_askedFrom = r.dateFrom;
    m_generating = true;
    updateActions();
}

QString TfrmFORM_19_76::OfferedFileName(FormKind kind, const QDate& periodStart, const QByteArray& content)
{
    // A workbook of the newer format is a ZIP archive.
    const bool xlsx = content.startsWith(QByteArrayLiteral("PK\x03\x04"));
    // Form76Shifts is also named 76. The month is not zero-padded, so form 19 for March with
    // newer-format content gives "Form19_3_<year>.xlsx". Other content gets ".xls".
    return QStringLiteral("Form%1_%2_%3%4")
        .arg(kind == Form19 ? QStringLiteral("19") : QStringLiteral("76"))
        .arg(periodStart.month())
        .arg(periodStart.year())
        .arg(xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

void TfrmFORM_19_76::saveFile()
{
    // The file of this answer as the notice carries it.
    const TResultEvent* notice = currentNotice();
    // The answer's own bytes are preferred when the notice carries a byte array. Otherwise the
    // shared FileStream is used.
    const QByteArray content =
        notice && notice->data.value.typeId() == QMetaType::QByteArray ? notice->data.value.toByteArray() : FileStream;
    if (content.isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::FormNoFile), MessageBox::Kind::Error);
        return;
    }
    const QString offered = OfferedFileName(m_askedKind, m_askedFrom, content);
    const QString suffix = QFileInfo(offered).suffix();
    // Without DM the dialog starts in the working folder.
    const QString folder = DM ? DM->LPath : QDir::currentPath() + QLatin1Char('/');
    QString file = FileDialog::getSaveFileName(ResStr(Rs::FormSaveCaption), folder + offered,
                                               QStringLiteral("*.%1 (*.%1)").arg(suffix));
    if (file.isEmpty())
        return;
    // A name typed without a suffix gets the one of the offered name.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + suffix;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        MessageBox::show(ResStr(Rs::CaptionError),
                         ResStr(Rs::FormNotSaved).arg(QDir::toNativeSeparators(file), out.errorString()),
                         MessageBox::Kind::Error);
        return;
    }
    if (ui->cbOpenFile->isChecked())
        Shell::instance().open(file);
}

void TfrmFORM_19_76::onAnswer(const QString& uid, int code)
{
    // For the form answer the busy state is cleared before the result code is checked, so a failed
    // request also re-enables Generate.
    const bool form = uid == QLatin1String(Uid::clientrequest_form_19_76);
    if (form) {
        m_generating = false;
        showProgress(false);
    }
    updateActions();
    // On any failed answer the tree and the job positions keep what they showed.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (form) {
        saveFile();
    } else if (uid == QLatin1String(Uid::getdepartmentstream)) {
        TDepartmentTree tree;
        // The tree is rebuilt from the shared DepartmentStream that this answer filled.
        FillDepartmentTree(DepartmentStream, &tree, false);
        m_departments->setTree(tree, QString());
        // The member list belonged to the old tree, so it is cleared, and the tree is enabled only
        // when it has nodes.
        m_deptMembers->removeRows(0, m_deptMembers->rowCount());
        ui->tvDepartments->setEnabled(!tree.isEmpty());
        ui->tvDepartments->expandAll();
    } else if (uid == QLatin1String(Uid::job_position_list)) {
        fillJobPositions();
    }
}

void TfrmFORM_19_76::keyPressEvent(QKeyEvent* e)
{
    // Enter in the search box moves on to the employees instead of generating.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ui->eSearch->hasFocus()) {
        ui->gvUsers->setFocus();
        return;
    }
    // Every other key goes to the base handler, including Enter outside the search box.
    TWindowBase<QDialog>::keyPressEvent(e);
}
