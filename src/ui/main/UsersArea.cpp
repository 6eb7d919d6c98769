/*
 * Runs the users part of the main window. One TUsersViewModel feeds an icon list view and a table
 * view that share a single selection model, and the tabs of pcUsers choose which of the two is
 * shown. Typing filters the list, header clicks sort it, and the search box steps through matches
 * one row at a time. Around each model reset, the selected and current users are saved by ID and
 * found again afterwards, so the selection survives filtering, sorting and store updates. The file
 * also stores the chosen view and exports the visible columns to a workbook.
 */
#include "ui/main/UsersArea.h"
#include "platform/ResStrings.h"

#include "app/DM.h"
#include "app/Helpers.h"
#include "app/Settings.h"
#include "model/Holders.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/XlsxWorkbook.h"
#include "ui/main/UsersViewModel.h"
#include "ui_frmMain.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QSet>

namespace {

// The icon view's items fill their grid cell: the delegate then lays the name
// out over the cell's width and wraps it.
class TGridCellDelegate : public QStyledItemDelegate {
public:
    // Every item asks for its grid cell less 4 pixels on each axis, for example 152 by 96 for the
    // 156 by 100 grid set in the constructor.
    explicit TGridCellDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return m_view->gridSize() - QSize(4, 4);
    }

private:
    QListView* m_view;
};

// "Caption|*.ext" (the program's filter style) as a file dialog filter.
QString dialogFilter(const QString& filter)
{
    // For example, "Excel|*.xlsx;*.xls" becomes "Excel (*.xlsx *.xls)". A filter without a bar is
    // passed on as it is.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' ')) +
           QLatin1Char(')');
}

// The search fields of cbSearch in their order, as columns of the list.
constexpr int kSearchColumns[] = {
    TUsersViewModel::colScreenName,      TUsersViewModel::colFirstName, TUsersViewModel::colSurName,
    TUsersViewModel::colLastName,        TUsersViewModel::colCard,      TUsersViewModel::colCardDescription,
    TUsersViewModel::colDepartment,
};

// field indexes kSearchColumns, from 0 for the screen name to 6 for the department, and any other
// value matches nothing. Text fields match as case-insensitive substrings.
bool searchMatches(const TUser& u, int field, const QString& text)
{
    switch (field) {
    case 0: return u.MANDATORY_INFO().contains(text, Qt::CaseInsensitive);
    case 1: return u.FIRST_NAME().contains(text, Qt::CaseInsensitive);
    case 2: return u.SUR_NAME().contains(text, Qt::CaseInsensitive);
    case 3: return u.LAST_NAME().contains(text, Qt::CaseInsensitive);
    case 4: {
        // The card's digits are matched as a substring first, so "123" finds card 41235. Failing
        // that, text that parses as a whole number must equal the card exactly, which also accepts
        // surrounding spaces such as " 41235 ".
        if (QString::number(u.CARD()).contains(text, Qt::CaseInsensitive))
            return true;
        bool ok = false;
        const quint64 n = text.trimmed().toULongLong(&ok);
        return ok && n == u.CARD();
    }
    case 5: return u.CARD_DESCRIPTION().contains(text, Qt::CaseInsensitive);
    case 6: return u.DEPT_NAME().contains(text, Qt::CaseInsensitive);
    default: return false;
    }
}

} // namespace

TUsersArea::TUsersArea(Ui::TfrmMain* ui, QMainWindow* window) : QObject(window), m_ui(ui), m_window(window)
{
    m_model = new TUsersViewModel(this);
    // One model and one selection for both views: the icon view (a list in
    // icon mode) and the detail view (a table). Qt's list view cannot show
    // columns and its table view cannot lay out icons, so each mode has the
    // view made for it and the tabs switch between them.
    QListView* icons = m_ui->LVIcons;
    QTableView* list = m_ui->LV;
    icons->setModel(m_model);
    list->setModel(m_model);
    // The table gives up its own selection model and takes the icon view's, so both views share
    // one selection. The replaced model is deleted here because setSelectionModel leaves the old
    // one alive.
    QItemSelectionModel* own = list->selectionModel();
    list->setSelectionModel(icons->selectionModel());
    delete own;

    icons->setViewMode(QListView::IconMode);
    icons->setIconSize(QSize(48, 48));
    icons->setGridSize(QSize(156, 100));
    // Every item takes its grid cell, so a name wraps onto a second line
    // rather than being cut after a few letters.
    icons->setItemDelegate(new TGridCellDelegate(icons));
    // Adjust lays the items out again when the view is resized.
    icons->setResizeMode(QListView::Adjust);
    icons->setMovement(QListView::Static);
    icons->setWrapping(true);
    icons->setUniformItemSizes(true);
    icons->setWordWrap(true);
    // Batched layout in steps of 2000 items keeps a large list from holding up the window while it
    // is laid out.
    icons->setLayoutMode(QListView::Batched);
    icons->setBatchSize(2000);
    icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons->setEditTriggers(QAbstractItemView::NoEditTriggers);

    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIconSize(QSize(16, 16));
    list->setWordWrap(false);
    list->setShowGrid(false);
    list->verticalHeader()->setVisible(false);
    // Rows of one height: the view's cost does not grow with the list.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed row height, a few pixels above the font's line height.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setSectionsClickable(true);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setSortIndicatorShown(true);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Hides the columns the current customer variant does not use and sizes the rest.
    applyColumnWidths();

    // Both views get the same handlers whether shown or not. The view reports the context menu
    // position in viewport coordinates, so it is mapped to global coordinates from the viewport.
    for (QAbstractItemView* v : views()) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& pos) { Q_EMIT contextMenuRequested(v->viewport()->mapToGlobal(pos)); });
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            // A double click on empty space gives an invalid index and is ignored.
            if (i.isValid())
                Q_EMIT rowActivated();
        });
        // The event filter turns Enter in the lists into rowActivated and sends typed characters
        // to the filter box.
        v->installEventFilter(this);
    }
    // Both edit boxes are filtered so that Escape can return focus to the list.
    m_ui->EditFilterUsers->installEventFilter(this);
    m_ui->eSearch->installEventFilter(this);

    m_presence = new QButtonGroup(this);
    // Button ids 0 to 3 are the presence modes handed to ApplyUserFilter. The saved UserFilterMode
    // checks its button, and an id without a button leaves none checked.
    m_presence->addButton(m_ui->rbPresenceAll, 0);
    m_presence->addButton(m_ui->rbPresenceIn, 1);
    m_presence->addButton(m_ui->rbPresenceOut, 2);
    m_presence->addButton(m_ui->rbPresenceLeft, 3);
    if (QAbstractButton* b = m_presence->button(UserFilterMode))
        b->setChecked(true);
    {
        // Putting back the saved filter text raises no textChanged.
        const QSignalBlocker block(m_ui->EditFilterUsers);
        m_ui->EditFilterUsers->setText(UserFilterText);
    }

    connect(m_ui->EditFilterUsers, &QLineEdit::textChanged, this, &TUsersArea::applyFilter);
    // idToggled fires both for the button turned off and for the one turned on; reacting only to
    // on filters once per change.
    connect(m_presence, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            applyFilter();
    });
    // Enter in the filter box also runs the search, which uses the eSearch text rather than the
    // filter text.
    connect(m_ui->EditFilterUsers, &QLineEdit::returnPressed, this, &TUsersArea::search);
    connect(m_ui->eSearch, &QLineEdit::returnPressed, this, &TUsersArea::search);
    connect(m_ui->btnSearch, &QAbstractButton::clicked, this, &TUsersArea::search);
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this, &TUsersArea::sortBy);

    // The selection is saved before the model's reset and rebuilt after it by user ID, because row
    // numbers change.
    connect(m_model, &TUsersViewModel::aboutToReset, this, &TUsersArea::keepSelection);
    connect(m_model, &TUsersViewModel::wasReset, this, &TUsersArea::restoreSelection);
    connect(&Store(), &TStore::usersChanged, this, &TUsersArea::refresh);
    // A tab change made by the operator passes persist as true. The start-up call below passes
    // false, so opening the window writes nothing and moves no focus.
    connect(m_ui->pcUsers, &QTabWidget::currentChanged, this, [this](int index) { applyPage(index, true); });

    // The search captions must exist before the first refresh.
    fillSearchFields();
    applyPage(m_ui->pcUsers->currentIndex(), false);
    refresh();
}

TUsersArea::~TUsersArea() = default;

QList<QAbstractItemView*> TUsersArea::views() const
{
    return {m_ui->LVIcons, m_ui->LV};
}

QAbstractItemView* TUsersArea::shownView() const
{
    // Decided by the widget the stack shows: anything other than the table counts as the icon
    // view.
    return m_ui->stUsersViews->currentWidget() == m_ui->LV ? static_cast<QAbstractItemView*>(m_ui->LV)
                                                           : m_ui->LVIcons;
}

QItemSelectionModel* TUsersArea::selection() const
{
    // Both views share this model (see the constructor), so the icon view's model is the one
    // selection.
    return m_ui->LVIcons->selectionModel();
}

TUsersViewModel* TUsersArea::model() const
{
    return m_model;
}

const TUser* TUsersArea::currentUser() const
{
    // Prefers the current row when it is also selected, and otherwise takes the lowest selected
    // row. For example, with rows 7 and 3 selected and the current index on unselected row 5, the
    // user of row 3 is returned. No selection gives nullptr.
    QItemSelectionModel* sel = selection();
    const QModelIndex current = sel->currentIndex();
    if (current.isValid() && sel->isRowSelected(current.row(), QModelIndex()))
        return TUsersViewModel::userAt(current.row());
    const QModelIndexList rows = sel->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    int first = rows.first().row();
    for (const QModelIndex& i : rows)
        first = qMin(first, i.row());
    return TUsersViewModel::userAt(first);
}

QList<quint64> TUsersArea::selectedUserIds() const
{
    QList<int> rows;
    // Selection ranges can overlap, so rows are sorted and made unique before lookup. The IDs come
    // out in row order, and rows without a user are skipped.
    for (const QItemSelectionRange& r : selection()->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<quint64> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        if (const TUser* u = TUsersViewModel::userAt(row))
            ids.append(u->ID());
    return ids;
}

bool TUsersArea::listHasFocus() const
{
    // True when either view has focus, whether or not it is the one shown.
    return m_ui->LV->hasFocus() || m_ui->LVIcons->hasFocus();
}

// --- Selection across resets ---------------------------------------------------------

void TUsersArea::keepSelection()
{
    // Stores IDs rather than rows, since the reset can move users. The current user is kept even
    // when it is not selected. Both scroll offsets are kept for a change the operator did not
    // start.
    m_keptIds = selectedUserIds();
    const QModelIndex current = selection()->currentIndex();
    const TUser* u = current.isValid() ? TUsersViewModel::userAt(current.row()) : nullptr;
    m_hasKeptCurrent = u != nullptr;
    m_keptCurrent = u ? u->ID() : 0;
    m_keptScroll = {m_ui->LV->verticalScrollBar()->value(), m_ui->LVIcons->verticalScrollBar()->value()};
}

void TUsersArea::restoreSelection()
{
    // Walks the new list once and joins consecutive rows whose IDs were kept into ranges spanning
    // all columns. For example, if the kept IDs now sit at rows 2, 3 and 6, the ranges 2–3 and 6–6
    // are selected. The first row holding the kept current ID becomes current. Users no longer in
    // the list are simply dropped.
    const auto& list = FilteredUserList();
    QItemSelection kept;
    int currentRow = -1;
    if (!m_keptIds.isEmpty() || m_hasKeptCurrent) {
        const QSet<quint64> ids(m_keptIds.begin(), m_keptIds.end());
        int start = -1;
        // Ends an open run at row end. It does nothing when no run is open, so calling close(row -
        // 1) on row 0 is harmless.
        const auto close = [&](int end) {
            if (start >= 0)
                kept.select(m_model->index(start, 0), m_model->index(end, TUsersViewModel::kColumns - 1));
            start = -1;
        };
        for (int row = 0; row < int(list.size()); ++row) {
            const quint64 id = list.at(row)->ID();
            if (m_hasKeptCurrent && currentRow < 0 && id == m_keptCurrent)
                currentRow = row;
            if (ids.contains(id)) {
                if (start < 0)
                    start = row;
            } else {
                close(row - 1);
            }
        }
        // Closes a run that reaches the last row.
        close(int(list.size()) - 1);
    }
    QItemSelectionModel* sel = selection();
    if (currentRow >= 0)
        sel->setCurrentIndex(m_model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    if (!kept.isEmpty())
        sel->select(kept, QItemSelectionModel::ClearAndSelect);
    // Cleared so that a restore without a fresh keep selects nothing old.
    m_keptIds.clear();
    m_hasKeptCurrent = false;
    // The rows stay where the operator saw them; a change of filter or order
    // brings the current row into view instead.
    if (m_operatorChange) {
        if (currentRow >= 0)
            shownView()->scrollTo(m_model->index(currentRow, 0));
    } else {
        m_ui->LV->verticalScrollBar()->setValue(m_keptScroll.first);
        m_ui->LVIcons->verticalScrollBar()->setValue(m_keptScroll.second);
    }
}

// --- Filter, sort, search -----------------------------------------------------------

void TUsersArea::applyFilter()
{
    // checkedId is -1 when no button is checked, which is treated as mode 0.
    const int mode = qMax(0, m_presence->checkedId());
    // m_operatorChange is set only around the list change itself; while it is set,
    // restoreSelection scrolls to the current row instead of putting back the old offsets.
    m_operatorChange = true;
    m_model->beginChange();
    ApplyUserFilter(m_ui->EditFilterUsers->text(), mode);
    m_model->endChange();
    m_operatorChange = false;
    // Updates the counts and the sort indicator after the filter.
    refresh();
}

void TUsersArea::sortBy(int column)
{
    // A column that cannot be sorted only gets the indicator set back to the real sort state,
    // which the header's own click handling may have moved.
    if (!UserColumnSortable(column)) {
        updateSortIndicator();
        return;
    }
    m_operatorChange = true;
    m_model->beginChange();
    SortFilteredUsers(column, true);
    m_model->endChange();
    m_operatorChange = false;
    updateSortIndicator();
}

void TUsersArea::updateSortIndicator()
{
    QHeaderView* h = m_ui->LV->horizontalHeader();
    // Sets the indicator without emitting the header's signals.
    const QSignalBlocker block(h);
    // Follows the stored sort state rather than the click, so the header shows how the list is
    // really ordered; section -1 shows no indicator.
    if (UserColumnSortable(UserSortColumn))
        h->setSortIndicator(UserSortColumn, UserSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        h->setSortIndicator(-1, Qt::AscendingOrder);
}

void TUsersArea::search()
{
    const QString text = m_ui->eSearch->text();
    // An empty search text resets the position, so the next search starts from the top.
    if (text.isEmpty()) {
        m_searchRow = -1;
        return;
    }
    m_ui->btnSearch->setEnabled(false);
    QItemSelectionModel* sel = selection();
    sel->clearSelection();
    const auto& list = FilteredUserList();
    const int count = int(list.size());
    // The combo index is clamped to the known fields, so -1 becomes field 0.
    const int field = qBound(0, m_ui->cbSearch->currentIndex(), int(std::size(kSearchColumns)) - 1);
    // From the row after the last match (the first row at the start),
    // wrapping round; every row is looked at once at most.
    const int start = m_searchRow + 1 >= count ? 0 : m_searchRow + 1;
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
        const int row = (start + i) % count;
        if (searchMatches(*list.at(row), field, text))
            found = row;
    }
    if (found >= 0) {
        const QModelIndex at = m_model->index(found, 0);
        // The Rows flag selects the whole row, across all columns of the table.
        sel->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        shownView()->scrollTo(at);
        shownView()->setFocus();
        m_searchRow = found;
    } else {
        // No match resets the position, so the next search starts again from the first row.
        m_searchRow = -1;
    }
    m_ui->btnSearch->setEnabled(true);
}

void TUsersArea::fillSearchFields()
{
    // Refills the captions in the current language and keeps the chosen field. Signals are
    // blocked, so the refill is not taken for a change of field.
    QComboBox* box = m_ui->cbSearch;
    // An empty box reports -1, which is taken as 0.
    const int at = qMax(0, box->currentIndex());
    const QSignalBlocker block(box);
    box->clear();
    for (int column : kSearchColumns)
        box->addItem(TUsersViewModel::caption(column));
    box->setCurrentIndex(at);
}

bool TUsersArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // In the two edit boxes Escape hands focus back to the shown list; every other key goes on to
    // the box.
    if (watched == m_ui->EditFilterUsers || watched == m_ui->eSearch) {
        if (key->key() == Qt::Key_Escape) {
            shownView()->setFocus();
            return true;
        }
        return false;
    }
    if (watched == m_ui->LV || watched == m_ui->LVIcons) {
        // Enter is consumed in the lists even when there is no current row, so the view's own
        // Enter handling never runs.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (selection()->currentIndex().isValid())
                Q_EMIT rowActivated();
            return true;
        }
        // A printable character goes to the filter box, which filters at once.
        const QString text = key->text();
        // Keys pressed with Ctrl, Alt or Meta stay with the view, so its shortcuts keep working.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Every character must be printable, so Backspace stays with the view. Typing "a", by
        // contrast, moves focus to the filter box and appends "a" there.
        if (!command && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
            QLineEdit* filter = m_ui->EditFilterUsers;
            filter->setFocus();
            filter->setText(filter->text() + text);
            // The cursor goes to the end so that further typing appends.
            filter->setCursorPosition(int(filter->text().size()));
            return true;
        }
    }
    return false;
}

// --- Pages and views ----------------------------------------------------------------

void TUsersArea::applyColumnWidths()
{
    // Records the variant the columns were laid out for, so refresh can lay them out again when
    // ClientVariant changes. A design width of 0 hides the column.
    m_shownVariant = ClientVariant;
    QTableView* list = m_ui->LV;
    for (int c = 0; c < TUsersViewModel::kColumns; ++c) {
        const int w = TUsersViewModel::designWidth(c, m_shownVariant);
        list->setColumnHidden(c, w == 0);
        if (w > 0)
            list->setColumnWidth(c, w);
    }
}

void TUsersArea::applyPage(int index, bool persist)
{
    // Only the two user pages carry the users area; the controllers page only takes focus. With
    // persist false, as at start-up, nothing is written, focus does not move and retranslate is
    // skipped.
    QWidget* page = m_ui->pcUsers->widget(index);
    if (!page)
        return;
    if (page == m_ui->tsUsersIcons || page == m_ui->tsUsersList) {
        m_lastUsersPage = index;
        // The list, the filter and the search move onto the shown tab.
        if (m_ui->pUsersArea->parentWidget() != page) {
            if (auto* lay = qobject_cast<QBoxLayout*>(page->layout()))
                lay->addWidget(m_ui->pUsersArea);
        }
        const bool icons = page == m_ui->tsUsersIcons;
        m_ui->stUsersViews->setCurrentWidget(icons ? static_cast<QWidget*>(m_ui->LVIcons) : m_ui->LV);
        // The view setting is written as 0 for icons and 1 for the table.
        if (persist && DM) {
            // One key written; every other line of the file stays as it was.
            TIniFile ini(DM->ConfigFileName());
            ini.WriteInteger(QLatin1String(Setting::UsersView.section), QLatin1String(Setting::UsersView.name),
                             icons ? 0 : 1);
            // A failed write only logs a warning, and the page change goes ahead.
            if (!ini.UpdateFile())
                qWarning().noquote() << "Cannot write" << DM->ConfigFileName() << ":" << ini.errorString();
        }
        if (persist)
            shownView()->setFocus();
    } else if (page == m_ui->tsControllers && persist) {
        m_ui->KC->setFocus();
    }
    // The last-session file is updated only when it already exists; this step creates none.
    if (persist && DM && QFile::exists(DM->LastSessionFileName())) {
        TDM::LastSession s = DM->ReadLastSession();
        s.usersPage = index;
        DM->WriteLastSession(s);
    }
    if (persist)
        retranslate();
}

void TUsersArea::setIconView(bool icons)
{
    // The page's tab is made visible first so that it can become current. If it is already current
    // no currentChanged arrives, so applyPage is called directly to persist and focus just the
    // same.
    QWidget* page = icons ? m_ui->tsUsersIcons : m_ui->tsUsersList;
    const int index = m_ui->pcUsers->indexOf(page);
    m_ui->pcUsers->setTabVisible(index, true);
    if (m_ui->pcUsers->currentIndex() != index)
        m_ui->pcUsers->setCurrentIndex(index); // the page change does the rest
    else
        applyPage(index, true);
}

void TUsersArea::showUsersTabs()
{
    // Hides the controllers and bollards tabs and returns to the last users page. The same
    // currentChanged rule as in setIconView decides whether applyPage runs here.
    QTabWidget* tabs = m_ui->pcUsers;
    tabs->setTabVisible(tabs->indexOf(m_ui->tsControllers), false);
    tabs->setTabVisible(tabs->indexOf(m_ui->tsBollards), false);
    tabs->setTabVisible(tabs->indexOf(m_ui->tsUsersIcons), true);
    tabs->setTabVisible(tabs->indexOf(m_ui->tsUsersList), true);
    if (tabs->currentIndex() != m_lastUsersPage)
        tabs->setCurrentIndex(m_lastUsersPage);
    else
        applyPage(m_lastUsersPage, true);
}

void TUsersArea::refresh()
{
    // The label shows the filtered count against the total, for example 40 of 250.
    m_ui->lblFilter->setText(ResStr(Rs::FilterCount).arg(FilteredUserList().size()).arg(UserList().size()));
    m_ui->catMenu->setItemText(m_ui->catMenu->indexOf(m_ui->grpUsers), ResStr(Rs::UsersCount).arg(UserList().size()));
    // Column widths are redone only when the customer variant has changed since they were last
    // applied.
    if (m_shownVariant != ClientVariant)
        applyColumnWidths();
    updateSortIndicator();
}

void TUsersArea::retranslate()
{
    // Captions first, then the model's texts, then the counts and indicator.
    fillSearchFields();
    m_model->retranslate();
    refresh();
}

// --- Export -----------------------------------------------------------------------

bool TUsersArea::writeWorkbook(const QString& fileName, QString* error) const
{
    // Writes the columns visible in the table, in model order: the title on row 0, captions on row
    // 1 and users from row 2, with both top rows frozen. Doubles and date-times keep their type,
    // and every other value is written as text. The row loop stops once book.ok() turns false, and
    // the result comes from commit.
    TXlsxWorkbook book(fileName);
    TXlsxWorkbook::Sheet& sheet = book.addSheet();
    QList<int> columns;
    for (int c = 0; c < TUsersViewModel::kColumns; ++c)
        if (!m_ui->LV->isColumnHidden(c))
            columns.append(c);
    sheet.writeText(0, 0, ResStr(Rs::UserListTitle), true);
    for (int i = 0; i < columns.size(); ++i) {
        sheet.writeText(1, i, TUsersViewModel::caption(columns[i]), true);
        // About one character per seven pixels of the list's column.
        sheet.setColumnWidth(i, qBound(6.0, m_ui->LV->columnWidth(columns[i]) / 7.0, 60.0));
    }
    sheet.freezeRows(2);
    const auto& list = FilteredUserList();
    for (int r = 0; r < list.size() && book.ok(); ++r) {
        const TUser& u = *list.at(r);
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = TUsersViewModel::exportValue(u, columns[i]);
            switch (v.typeId()) {
            case QMetaType::Double: sheet.writeNumber(r + 2, i, v.toDouble()); break;
            case QMetaType::QDateTime: sheet.writeDateTime(r + 2, i, v.toDateTime()); break;
            default: sheet.writeText(r + 2, i, v.toString()); break;
            }
        }
    }
    if (book.commit())
        return true;
    if (error)
        *error = book.errorString();
    return false;
}

void TUsersArea::exportToWorkbook()
{
    // Without DM, the dialog opens in the current directory.
    const QString folder = DM ? DM->ExportPath : QDir::currentPath() + QLatin1Char('/');
    QString name = FileDialog::getSaveFileName(ResStr(Rs::UserListExportCaption), folder,
                                               dialogFilter(ResStr(Rs::UserListExcelFilter)));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (name.isEmpty())
        return;
    // A name without a suffix gets .xlsx. A name with any suffix is kept as typed, so "list.csv"
    // stays "list.csv".
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xlsx");
    QString error;
    // The error text from writeWorkbook is shown on a new line under the fixed message.
    if (writeWorkbook(name, &error))
        ShowMessageBox(ResStr(Rs::CaptionInformation), ResStr(Rs::UserListExported), MessageBox::Kind::Information);
    else
        ShowMessageBox(ResStr(Rs::CaptionError), ResStr(Rs::UserListExportError) + QLatin1Char('\n') + error,
                       MessageBox::Kind::Error);
}
