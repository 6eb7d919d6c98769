/*
 * Builds the employee access grid from a query filtered by department, job position and
 * controller, and turns a tick click into a card update for an operator with the edit right. The
 * three filter boxes are filled from the lists already held, then refilled by onOtherAnswer as the
 * list answers arrive, keeping the current choice. showResult copies each holder's reader entries
 * into m_access, which FillControllerIds aligns so a column names one controller for every row. A
 * tick click asks for the holder's card list, that answer runs sendChange, and the card-operation
 * answer either reruns the query or flips the tick back through undoChange; m_changePending blocks
 * a second change until then.
 */
#include "ui/reports/frmQueryUserAccess.h"

#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Card.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "wire/Uids.h"
#include "ui_frmQueryUserAccess.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

TfrmQueryUserAccess::TfrmQueryUserAccess(QWidget* parent)
    : TReportWindow(parent, rightUserAccessReport, Setting::Window::UserAccessQuery, Uid::report_user_access,
                    QStringLiteral("ReportUserAccess"),
                    Report::Format::Html | Report::Format::Xlsx | Report::Format::CsvData | Report::Format::CsvAll),
      ui(std::make_unique<Ui::TfrmQueryUserAccess>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmQueryUserAccess"));
    // Columns from kFixedColumns (5) on are the reader ticks; the ID and the four name columns
    // before them are text.
    model()->setTickFrom(kFixedColumns);
    model()->setAlignment(0, Qt::AlignRight);
    // Without the right to edit access the ticks only show it.
    model()->setTicksEditable(OperatorHasRight(rightEditUserAccessReport, false));
    // The model only reports the click; the grid's tick changes in onTickClicked, after the
    // operator confirms and the request goes out.
    connect(model(), &TReportTableModel::tickClicked, this, &TfrmQueryUserAccess::onTickClicked);
    initReport(ui->Grid, ui->btnQuery, ui->btnPreview, {ui->cbDepartment, ui->cbJobPosition, ui->cbController});

    // Filled from the lists already held so the boxes are usable at once; the answers asked for
    // below refill them.
    fillDepartments();
    fillJobPositions();
    fillControllers();
    if (ClientThread) {
        ask(QLatin1String(Uid::job_position_list), [&] { return ClientThread->JobPositionList(handle()); });
        ask(QLatin1String(Uid::getdepartmentstream), [&] { return ClientThread->GetDepartmentStream(handle()); });
        ask(QLatin1String(Uid::controllerlist), [&] { return ClientThread->GetControllerList(handle(), 0); });
    }
}

TfrmQueryUserAccess::~TfrmQueryUserAccess() = default;

void TfrmQueryUserAccess::retranslateTexts()
{
    // The reader captions come from the last result, so before any query the grid has only the
    // five fixed headers.
    QStringList headers{ResStr(Rs::ReportColNo), ResStr(Rs::UserAccessColScreenName), ResStr(Rs::UserAccessColName),
                        ResStr(Rs::UserAccessColMiddleName), ResStr(Rs::UserAccessColFamilyName)};
    model()->setHeaders(headers + m_readerNames);
    // Only the fixed columns get a width here; showResult sizes the reader columns by their
    // captions.
    const int widths[kFixedColumns] = {50, 160, 110, 110, 110};
    for (int c = 0; c < kFixedColumns; ++c)
        ui->Grid->setColumnWidth(c, widths[c]);
}

// --- Filters --------------------------------------------------------------------------------

void TfrmQueryUserAccess::fillDepartments()
{
    // The current ID is kept so a refill restores the choice; if it is gone, findData gives -1 and
    // qMax falls back to the blank first entry.
    const qint64 keep = ui->cbDepartment->currentData().toLongLong();
    // Blocked so that clearing and refilling the box fires no change signals.
    QSignalBlocker block(ui->cbDepartment);
    ui->cbDepartment->clear();
    // The blank entry carries ID 0, sent as no filter by sendQuery and skipped by filterLine
    // because its index is 0.
    ui->cbDepartment->addItem(QString(), qint64(0));
    // The list's first entry is the company itself.
    for (qsizetype i = 1; i < DepartmentList().size(); ++i)
        ui->cbDepartment->addItem(DepartmentList().at(i)->Dept_name(), qint64(DepartmentList().at(i)->ID()));
    ui->cbDepartment->setCurrentIndex(qMax(0, ui->cbDepartment->findData(keep)));
}

void TfrmQueryUserAccess::fillJobPositions()
{
    const qint64 keep = ui->cbJobPosition->currentData().toLongLong();
    QSignalBlocker block(ui->cbJobPosition);
    ui->cbJobPosition->clear();
    ui->cbJobPosition->addItem(QString(), qint64(0));
    for (const auto& p : PositionList())
        ui->cbJobPosition->addItem(p->Description(), qint64(p->ID()));
    ui->cbJobPosition->setCurrentIndex(qMax(0, ui->cbJobPosition->findData(keep)));
}

void TfrmQueryUserAccess::fillControllers()
{
    const qint64 keep = ui->cbController->currentData().toLongLong();
    QSignalBlocker block(ui->cbController);
    ui->cbController->clear();
    ui->cbController->addItem(QString(), qint64(0));
    for (const auto& c : ControllerList())
        ui->cbController->addItem(c->Description() + QStringLiteral(" (") + c->IP() + QLatin1Char(')'),
                                  qint64(c->ID()));
    ui->cbController->setCurrentIndex(qMax(0, ui->cbController->findData(keep)));
}

void TfrmQueryUserAccess::onOtherAnswer(const QString& uid, int code)
{
    // A card list answer counts only while a change is pending; its failure undoes the tick, its
    // success sends the update.
    if (uid == QLatin1String(Uid::getcardlist) && m_changePending) {
        if (code != ResultCode::Ready) {
            undoChange();
            showFailure(code);
            return;
        }
        sendChange();
        return;
    }
    if (uid == QLatin1String(Uid::cardoperation)) {
        // The card operation ends the change either way; on success the query reruns so the grid
        // shows what the server now has.
        m_changePending = false;
        if (code != ResultCode::Ready) {
            undoChange();
            showFailure(code);
            return;
        }
        acQueryExecute();
        return;
    }
    // Any other answer: a failure is shown, a list answer refills its box.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    if (uid == QLatin1String(Uid::getdepartmentstream))
        fillDepartments();
    else if (uid == QLatin1String(Uid::job_position_list))
        fillJobPositions();
    else if (uid == QLatin1String(Uid::controllerlist))
        fillControllers();
}

// --- Query -----------------------------------------------------------------------------------

bool TfrmQueryUserAccess::sendQuery()
{
    // Each blank filter sends 0.
    return ClientThread->QueryUserAccess(ui->cbDepartment->currentData().toLongLong(),
                                         ui->cbJobPosition->currentData().toLongLong(),
                                         ui->cbController->currentData().toLongLong(), handle());
}

// Example: row A has controllers [7, 0] and row B has [0, 9]; at position 0 the first non-zero is
// 7, so B[0] becomes 7, and at position 1 A[1] becomes 9. A position that is 0 in every row stays
// 0, and onTickClicked ignores that column.
void TfrmQueryUserAccess::FillControllerIds(std::vector<TQueryUserAccessRFIDArray>& rows)
{
    // The longest row sets how many positions are checked; shorter rows are skipped past their
    // end.
    size_t positions = 0;
    for (const auto& r : rows)
        positions = std::max(positions, r.size());
    for (size_t p = 0; p < positions; ++p) {
        quint64 id = 0;
        for (const auto& r : rows)
            if (p < r.size() && r[p].ID_Controller != 0) {
                id = r[p].ID_Controller;
                break;
            }
        if (id == 0)
            continue;
        for (auto& r : rows)
            if (p < r.size() && r[p].ID_Controller == 0)
                r[p].ID_Controller = id;
    }
}

void TfrmQueryUserAccess::showResult()
{
    const auto& list = UserAccessList();
    // Both vectors run parallel to the grid rows, so onTickClicked can find a row's entries and
    // user ID by its row index.
    m_access.clear();
    m_users.clear();
    m_access.reserve(size_t(list.size()));
    m_users.reserve(size_t(list.size()));
    for (const auto& u : list) {
        m_access.push_back(u->RFID_Access());
        m_users.push_back(u->ID_USER());
    }
    FillControllerIds(m_access);
    // The captions come from the first holder only; the other rows are read by position against
    // them.
    m_readerNames = list.isEmpty() ? QStringList() : list.first()->ReaderNames();
    const int readers = int(m_readerNames.size());

    // One progress step per holder.
    ShowProgressNotice(this, ResStr(Rs::UserAccessProcessing), int(list.size()));
    std::vector<TReportTableModel::Row> rows;
    rows.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TQueryUserAccess& u = *list.at(i);
        TReportTableModel::Row row;
        row.cells = {QString::number(u.ID_USER()), u.SCREEN_NAME(), u.FIRST_NAME(), u.SUR_NAME(), u.LAST_NAME()};
        row.values = {u.ID_USER()};
        const auto& access = m_access[size_t(i)];
        // Tick k is entry k's Allowed; a row shorter than the captions shows its remaining readers
        // unticked.
        for (int k = 0; k < readers; ++k)
            row.ticks.append(size_t(k) < access.size() && access[size_t(k)].Allowed);
        rows.push_back(std::move(row));
        StepProgressNotice(false, 1);
    }
    CloseProgressNotice();
    // Run after m_readerNames is set, so the headers include the new reader captions.
    retranslateTexts(); // the reader captions
    model()->setRows(std::move(rows));
    QHeaderView* header = ui->Grid->horizontalHeader();
    // Each reader column is its caption's width plus 16, held to 60..200: a caption 30 wide gets
    // 60, one 100 wide gets 116, one 250 wide gets 200.
    for (int c = kFixedColumns; c < kFixedColumns + readers; ++c)
        header->resizeSection(c, qBound(60, header->fontMetrics().horizontalAdvance(m_readerNames.at(c - kFixedColumns)) + 16, 200));
}

// --- Editing access ----------------------------------------------------------------------------

void TfrmQueryUserAccess::onTickClicked(int row, int column, bool checked)
{
    // The grid's tick changes only at setTick below, so each early return leaves the grid as it
    // was.
    if (!model()->ticksEditable() || m_changePending || !ClientThread)
        return;
    // Column c maps to entry c - 5 of the row's access entries, the same position
    // FillControllerIds aligned.
    const int k = column - kFixedColumns;
    if (row < 0 || size_t(row) >= m_access.size() || k < 0 || size_t(k) >= m_access[size_t(row)].size())
        return;
    const TQueryUserAccessRFIDArray& access = m_access[size_t(row)];
    const TFullQueryUserAccess& entry = access[size_t(k)];
    if (entry.ID_Controller == 0)
        return; // no controller known for this column
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::UserAccessChange), MessageBox::Kind::Question))
        return; // the tick stays as it was

    // Both readers of the controller: the toggled one gets its new state, the
    // other keeps its own.
    bool reader[3] = {false, false, false};
    // Only slots 1 and 2 are used; slot 0 stays unused so the reader number can index the array
    // directly.
    for (const TFullQueryUserAccess& a : access)
        if (a.ID_Controller == entry.ID_Controller && (a.Reader == 1 || a.Reader == 2))
            reader[a.Reader] = a.Allowed;
    // The grid's ticks override the entries for the same controller's readers, so the request
    // carries what the grid shows.
    for (int c = kFixedColumns; c < model()->columnCount(); ++c) {
        const size_t p = size_t(c - kFixedColumns);
        if (p < access.size() && access[p].ID_Controller == entry.ID_Controller &&
            (access[p].Reader == 1 || access[p].Reader == 2))
            reader[access[p].Reader] = model()->tick(row, c);
    }
    // Example: controller 7 has reader 1 allowed and reader 2 refused; ticking reader 2 sends
    // RFID_1 true and RFID_2 true.
    if (entry.Reader == 1 || entry.Reader == 2)
        reader[entry.Reader] = checked;

    TReqCardEntry e;
    e.ID_Controller = quint32(entry.ID_Controller);
    e.ID_UserEdit = m_users[size_t(row)];
    // Old and new card are the same number, so the update changes the access flags and the time
    // zone it carries, not the card.
    e.rfid_Card_Old = quint32(entry.Card);
    e.rfid_Card_New = quint32(entry.Card);
    e.TimeZone = entry.TimeZone;
    e.RFID_1 = reader[1];
    e.RFID_2 = reader[2];
    m_change = e;
    m_changeRow = row;
    m_changeColumn = column;
    // The user ID is copied to a local before the request lambda, which captures by reference.
    const qint64 user = e.ID_UserEdit;
    // The change is marked pending and the tick shown only when the request went out; otherwise
    // nothing has changed.
    if (ask(QLatin1String(Uid::getcardlist), [&] { return ClientThread->GetUserCardList(handle(), user); })) {
        m_changePending = true;
        model()->setTick(row, column, checked);
    }
}

void TfrmQueryUserAccess::sendChange()
{
    // The subscription flags come from the holder's card on the same controller; with no such card
    // they stay as m_change already had them.
    for (const auto& card : CardList())
        if (card->ID_CONTROLLER() == m_change.ID_Controller) { // the list is the holder's
            m_change.Abonament1 = card->Abonament1() != 0;
            m_change.Abonament2 = card->Abonament2() != 0;
            break;
        }
    if (!ClientThread) {
        m_changePending = false;
        return;
    }
    // The audit code (14) is set before the update so it is recorded as an access change, and
    // reset to 0 when sending fails.
    ClientThread->setLogFunction(kAuditAccessChange);
    if (!ask(QLatin1String(Uid::cardoperation),
             [&] { return ClientThread->UpdateCard(handle(), QString(), QList<TReqCardEntry>{m_change}); })) {
        ClientThread->setLogFunction(0);
        m_changePending = false;
        undoChange();
    }
}

void TfrmQueryUserAccess::undoChange()
{
    m_changePending = false;
    // Not changed: the tick shows the state the server still has.
    if (m_changeRow >= 0 && m_changeRow < model()->rowCount())
        model()->setTick(m_changeRow, m_changeColumn, !model()->tick(m_changeRow, m_changeColumn));
}

// --- Report ----------------------------------------------------------------------------------

QString TfrmQueryUserAccess::filterLine() const
{
    const QString blanks(5, QLatin1Char(' '));
    QString line;
    // Index 0 is the blank entry, so an unchosen filter adds nothing; trimmed drops the trailing
    // blanks of the last label written.
    if (ui->cbDepartment->currentIndex() > 0)
        line += ResStr(Rs::UserAccessDepartment) + QStringLiteral(": ") + ui->cbDepartment->currentText() + blanks;
    if (ui->cbController->currentIndex() > 0)
        line += ResStr(Rs::ReportColController) + QStringLiteral(": ") + ui->cbController->currentText() + blanks;
    if (ui->cbJobPosition->currentIndex() > 0)
        line += ResStr(Rs::UserAccessJobPosition) + QStringLiteral(": ") + ui->cbJobPosition->currentText();
    return line.trimmed();
}

Report::Definition TfrmQueryUserAccess::reportDefinition() const
{
    Report::Definition def;
    def.model = model();
    def.title = ResStr(Rs::UserAccessTitle);
    const QString filters = filterLine();
    if (!filters.isEmpty())
        def.periodLines = {filters};
    // The printed columns are built from the grid as it is shown, so the reader columns follow the
    // query.
    def.columns = Report::columnsFromView(*ui->Grid, kFixedColumns);
    def.orientation = Report::Orientation::Landscape;
    return def;
}
