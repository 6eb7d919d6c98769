/*
 * Implements the report grid model and the flow that every report window shares. TReportTableModel
 * holds rows of texts, optional typed values, colours and tick states, and answers the display,
 * check, alignment and colour roles; a tick click goes out as tickClicked instead of changing the
 * model. TReportWindow wires its actions, grid and filter widgets in initReport. acQueryExecute
 * checks the filters, disables querying, shows the busy notice and sends through sendQuery;
 * onAnswer matches the uid, calls endQuery, then showResult or showFailure. TAutoRefresh drives a
 * timer whose period is kept in the window's options.
 */
#include "ui/reports/ReportWindow.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "ui/reports/engine/ReportWindowState.h"

#include <QAbstractButton>
#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <algorithm>

// --- TReportTableModel -------------------------------------------------------------------

void TReportTableModel::setHeaders(const QStringList& headers)
{
    // Only a change in the number of headers changes the column count, which views must learn
    // through a reset; with the same count, headerDataChanged over columns 0 to size-1 repaints
    // just the texts, as when 5 headers are replaced by 5 translated ones.
    const bool grows = headers.size() != m_headers.size();
    if (grows)
        beginResetModel();
    m_headers = headers;
    if (grows)
        endResetModel();
    else if (!headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
}

void TReportTableModel::setAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    // Pads the list with left alignment so that index column exists; a column never set falls back
    // to AlignLeft in data() through value().
    while (m_alignment.size() <= column)
        m_alignment.append(Qt::AlignLeft);
    m_alignment[column] = alignment;
}

void TReportTableModel::setTickFrom(int column)
{
    // A reset is needed because moving the tick start turns text columns into check columns and
    // back, which changes the roles and flags of every cell.
    beginResetModel();
    m_tickFrom = column;
    endResetModel();
}

void TReportTableModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString TReportTableModel::cell(int r, int c) const
{
    if (r < 0 || r >= rowCount() || c < 0)
        return {};
    // value() gives an empty text for a column the row has no cell for, so short rows are allowed.
    return m_rows[size_t(r)].cells.value(c);
}

bool TReportTableModel::tick(int r, int c) const
{
    if (m_tickFrom < 0 || r < 0 || r >= rowCount() || c < m_tickFrom)
        return false;
    // Ticks are stored from m_tickFrom on, so column c maps to index c - m_tickFrom: with tickFrom
    // 3, column 5 reads ticks[2]; a missing entry counts as unticked.
    return m_rows[size_t(r)].ticks.value(c - m_tickFrom, false);
}

void TReportTableModel::setTick(int r, int c, bool on)
{
    // Besides the bounds that tick() checks, columns past the header count are refused, so the
    // list is never padded for a column the grid lacks.
    if (m_tickFrom < 0 || r < 0 || r >= rowCount() || c < m_tickFrom || c >= columnCount())
        return;
    QList<bool>& ticks = m_rows[size_t(r)].ticks;
    // Pads the row's tick list with false until the target index exists: with tickFrom 2, column 6
    // on an empty list adds five entries.
    while (ticks.size() <= c - m_tickFrom)
        ticks.append(false);
    ticks[c - m_tickFrom] = on;
    const QModelIndex at = index(r, c);
    // Both the check box and the typed value of a tick cell come from the tick, so both roles are
    // announced.
    emit dataChanged(at, at, {Qt::CheckStateRole, Report::ValueRole});
}

int TReportTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    const int c = index.column();
    // A tick column shows no text; its state comes only through CheckStateRole and ValueRole.
    const bool isTick = m_tickFrom >= 0 && c >= m_tickFrom;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return isTick ? QVariant() : QVariant(row.cells.value(c));
    case Qt::CheckStateRole:
        if (!isTick)
            return {};
        return tick(index.row(), c) ? Qt::Checked : Qt::Unchecked;
    case Report::ValueRole:
        // ValueRole gives a tick as a bool, otherwise the typed value when one is set for the
        // column, otherwise the display text, so the spreadsheet always gets a value.
        if (isTick)
            return tick(index.row(), c);
        if (c < row.values.size() && row.values.at(c).isValid())
            return row.values.at(c);
        return row.cells.value(c);
    case Qt::TextAlignmentRole:
        if (isTick)
            return int(Qt::AlignCenter);
        return int(m_alignment.value(c, Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return row.background.isValid() ? QVariant(row.background) : QVariant();
    case Qt::ForegroundRole:
        return row.foreground.isValid() ? QVariant(row.foreground) : QVariant();
    default:
        return {};
    }
}

bool TReportTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check-state edits are handled, and only on cells flagged user-checkable, which needs
    // editable ticks and a column at or after tickFrom.
    if (role != Qt::CheckStateRole || !index.isValid() || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // The window decides; the grid shows the change only when it goes through.
    emit tickClicked(index.row(), index.column(), value.toInt() == Qt::Checked);
    // false tells the view the edit did not apply; the stored state moves only through setTick.
    return false;
}

Qt::ItemFlags TReportTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_ticksEditable && m_tickFrom >= 0 && index.column() >= m_tickFrom)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole && m_tickFrom >= 0 && section >= m_tickFrom)
        return int(Qt::AlignCenter);
    return {};
}

// --- TReportWindow -----------------------------------------------------------------------

TReportWindow::TReportWindow(QWidget* parent, int right, const char* section, const char* queryUid,
                             const QString& baseName, Report::Formats formats)
    : TWindowBase<QWidget>(parent, right), m_section(section), m_queryUid(QString::fromLatin1(queryUid)),
      m_baseName(baseName), m_formats(formats)
{
    // Qt::Window makes the widget a top-level window even though it has a parent.
    setWindowFlag(Qt::Window);
    m_model = new TReportTableModel(this);

    m_acQuery = new QAction(this);
    m_acQuery->setObjectName(QStringLiteral("acQuery"));
    // With WindowShortcut context and the action added to this widget, Ctrl+Q works anywhere in
    // the window.
    m_acQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_acQuery->setShortcutContext(Qt::WindowShortcut);
    addAction(m_acQuery);
    connect(m_acQuery, &QAction::triggered, this, &TReportWindow::acQueryExecute);

    m_acPreview = new QAction(this);
    m_acPreview->setObjectName(QStringLiteral("acPreview"));
    connect(m_acPreview, &QAction::triggered, this, &TReportWindow::acPreviewExecute);

    m_acOpenAfterExport = new QAction(this);
    m_acOpenAfterExport->setObjectName(QStringLiteral("acOpenAfterExport"));
    m_acOpenAfterExport->setCheckable(true);
    // The check mark starts from the option stored for this section, and the lambda below writes
    // every toggle back at once.
    m_acOpenAfterExport->setChecked(ReportWindowState::openAfterExport(m_section));
    connect(m_acOpenAfterExport, &QAction::toggled, this,
            [this](bool on) { ReportWindowState::setOpenAfterExport(m_section, on); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Without DM the texts are set only once, in initReport.
    if (DM)
        connect(DM, &TDM::languageChanged, this, [this] {
            retranslateBase();
            retranslateTexts();
        });
}

TReportWindow::~TReportWindow()
{
    // A query still running when the window is destroyed leaves the busy notice up; endQuery will
    // not run, so it is closed here.
    if (m_noticeOpen)
        CloseProgressNotice();
    // Placement is stored only once initReport has set up the grid.
    if (m_grid)
        ReportWindowState::store(this, m_section);
    // The child widgets outlive this class while the base destroys them:
    // their last signals must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TReportWindow::initReport(QTableView* grid, QAbstractButton* queryButton, QAbstractButton* previewButton,
                               const QList<QWidget*>& enterRunsQuery)
{
    m_grid = grid;
    m_queryButton = queryButton;
    grid->setModel(m_model);
    grid->verticalHeader()->setVisible(false);
    // Fixed row heights: the view never measures every row of a long answer.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels: a 16-pixel font gives 22-pixel rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &TReportWindow::showGridMenu);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a tick toggles it; elsewhere it previews.
        if (m_model->tickFrom() >= 0 && index.column() >= m_model->tickFrom())
            return;
        acPreviewExecute();
    });
    if (queryButton)
        connect(queryButton, &QAbstractButton::clicked, this, &TReportWindow::acQueryExecute);
    if (previewButton)
        connect(previewButton, &QAbstractButton::clicked, this, &TReportWindow::acPreviewExecute);
    for (QWidget* w : enterRunsQuery)
        if (w)
            w->installEventFilter(this);
    // retranslateTexts is virtual; called here from the derived constructor, unlike from the base
    // constructor, it reaches the derived window's override.
    retranslateBase();
    retranslateTexts();
    ReportWindowState::restore(this, m_section);
}

void TReportWindow::retranslateBase()
{
    m_acPreview->setText(ResStr(Rs::ReportPreview));
    m_acOpenAfterExport->setText(ResStr(Rs::ReportOpenAfterExport));
}

bool TReportWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Both the main Return key and the keypad Enter run the query.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An open drop-down takes its own Enter.
            auto* box = qobject_cast<QComboBox*>(watched);
            // While a box's list is open the key goes on to the base filter; otherwise the query
            // runs and the key is consumed.
            if (!box || !box->view()->isVisible()) {
                acQueryExecute();
                return true;
            }
        }
    }
    return TWindowBase<QWidget>::eventFilter(watched, e);
}

void TReportWindow::acQueryExecute()
{
    // prepareQuery runs only when no query is active and a link exists; it may show a message and
    // refuse, and then nothing is disabled.
    if (m_running || !ClientThread || !prepareQuery())
        return;
    m_running = true;
    m_acQuery->setEnabled(false);
    if (m_queryButton)
        m_queryButton->setEnabled(false);
    // Clearing first means a failed query leaves an empty grid rather than the rows of the last
    // query, unless the window turned this off.
    if (m_clearBeforeQuery)
        m_model->clear();
    const QString text = m_busyText.isEmpty() ? ResStr(Rs::ReportRetrieving) : m_busyText;
    ShowProgressNotice(this, text);
    m_noticeOpen = true;
    // When ask returns false, endQuery closes the notice and enables the action again at once;
    // otherwise they wait for onAnswer.
    if (!ask(m_queryUid, [this] { return sendQuery(); }))
        endQuery();
}

void TReportWindow::endQuery()
{
    m_running = false;
    // The flag stops the notice from being closed twice, here and in the destructor.
    if (m_noticeOpen) {
        m_noticeOpen = false;
        CloseProgressNotice();
    }
    m_acQuery->setEnabled(true);
    if (m_queryButton)
        m_queryButton->setEnabled(true);
}

void TReportWindow::onAnswer(const QString& uid, int code)
{
    // Answers are matched on the lower-cased uid; any other uid goes to onOtherAnswer and leaves
    // the running query untouched.
    if (uid != m_queryUid.toLower()) {
        onOtherAnswer(uid, code);
        return;
    }
    endQuery();
    // The query is ended before either outcome, so the action is enabled again even on failure.
    if (code != ResultCode::Ready) {
        showFailure(code);
        return;
    }
    showResult();
}

void TReportWindow::onOtherAnswer(const QString&, int code)
{
    // Any code other than ResultCode::Ready shows the failure box; a ready answer to another ask
    // is ignored here.
    if (code != ResultCode::Ready)
        showFailure(code);
}

Report::ExportSettings TReportWindow::exportSettings() const
{
    Report::ExportSettings ex;
    ex.windowKey = m_section;
    ex.baseName = m_baseName;
    ex.formats = m_formats;
    return ex;
}

void TReportWindow::acPreviewExecute()
{
    // Each preview builds the definition again from the grid's current state.
    Report::openPreview(this, reportDefinition(), exportSettings());
}

void TReportWindow::showGridMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(m_acPreview);
    menu.addAction(m_acOpenAfterExport);
    // The position from customContextMenuRequested is relative to the viewport, so it is mapped to
    // global coordinates from there; exec blocks until the menu closes.
    menu.exec(m_grid->viewport()->mapToGlobal(pos));
}

// --- Filter helpers ------------------------------------------------------------------------

void TReportWindow::fillUserBox(QComboBox* box)
{
    struct Item {
        QString text;
        quint64 id;
    };
    std::vector<Item> items;
    items.reserve(size_t(UserList().size()));
    for (const auto& u : UserList())
        items.push_back({u->FIRST_NAME() + QLatin1Char(' ') + u->SUR_NAME() + QLatin1Char(' ') + u->LAST_NAME() +
                             QStringLiteral(" (") + u->MANDATORY_INFO() + QLatin1Char(')'),
                         u->ID()});
    // Sorting uses Bulgarian-locale collation, ignoring case, so the names follow that alphabet
    // rather than code-point order.
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.begin(), items.end(),
              [&](const Item& a, const Item& b) { return collator.compare(a.text, b.text) < 0; });
    // Read before the clear so the chosen user ID is picked again; for a user who is gone,
    // findData gives -1 and qMax falls back to "all" at index 0.
    const quint64 keep = box->currentData().toULongLong();
    // The blocker keeps the clear and the refill from sending index-change signals to the window.
    QSignalBlocker block(box);
    box->clear();
    box->addItem(ResStr(Rs::ReportAllUsers), quint64(0));
    for (const Item& i : items)
        box->addItem(i.text, i.id);
    box->setCurrentIndex(qMax(0, box->findData(keep)));
}

void TReportWindow::searchUserBox(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return;
    // Starts at 1 to skip the "all" item; the first match in sorted order is chosen.
    for (int i = 1; i < box->count(); ++i)
        if (box->itemText(i).contains(text, Qt::CaseInsensitive)) {
            box->setCurrentIndex(i);
            return;
        }
}

void TReportWindow::setupPeriodEdit(QDateEdit* edit)
{
    // The program's short date format ("dd.mm.yyyy"), month as Qt writes it.
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
}

// --- TAutoRefresh ----------------------------------------------------------------------------

TAutoRefresh::TAutoRefresh(const char* section, QObject* parent)
    : QObject(parent), m_section(section), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &TAutoRefresh::due);
}

int TAutoRefresh::storedSeconds() const
{
    const TReportWindowOptions* o = ReportWindowState::options(m_section);
    // options may be null for a section without settings, and a negative stored value counts as 0.
    return o ? qMax(0, o->AutoUpdate) : 0;
}

void TAutoRefresh::set(bool on, int seconds)
{
    // Off and a non-positive interval both give 0: set(true, 0) stops the timer and stores 0,
    // while set(true, 30) fires every 30000 ms.
    const int n = on && seconds > 0 ? seconds : 0;
    if (n > 0)
        m_timer->start(n * 1000);
    else
        m_timer->stop();
    // The options are written only when N changes, so repeated calls with the same value cause no
    // write.
    if (TReportWindowOptions* o = ReportWindowState::options(m_section); o && o->AutoUpdate != n) {
        o->AutoUpdate = n;
        DM->WriteOptions();
    }
}

bool TAutoRefresh::active() const
{
    return m_timer->isActive();
}

int TAutoRefresh::intervalMs() const
{
    // The interval keeps the last period set even after a stop, so check active() first.
    return m_timer->interval();
}
