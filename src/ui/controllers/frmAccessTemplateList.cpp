/*
 * Shows the server's access templates in a grid and sends every change through
 * ClientThread->TemplateAccessList under the same answer uid, so onAnswer handles them all. The
 * first argument tells the requests apart: 0 when listing, 1 in btnAddClick, 2 in editTemplate and
 * 3 in btnDeleteClick. An answer that arrives while TemplateAccessListValid is false asks for the
 * list again. A valid list refills the grid and, after an add, selects the new template by name
 * and opens it in the editor. In chooser mode Edit is relabelled OK and accepts with the row
 * selected.
 */
#include "ui/controllers/frmAccessTemplateList.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/TemplateAccess.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/common/InputBox.h"
#include "ui/controllers/frmAccessTemplate.h"
#include "ui_frmAccessTemplateList.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QTableWidgetItem>

namespace {
// The column order of the grid; colID is hidden and holds the template ID that selectedId reads.
enum Column { colNo, colName, colID };
} // namespace

TfrmAccessTemplateList::TfrmAccessTemplateList(QWidget* parent, bool chooser)
    : TWindowBase<QDialog>(parent, rightAccessTemplates), ui(std::make_unique<Ui::TfrmAccessTemplateList>()),
      m_chooser(chooser)
{
    ui->setupUi(this);
    ui->ngTemplates->setColumnHidden(colID, true);
    ui->ngTemplates->horizontalHeader()->setSectionResizeMode(colNo, QHeaderView::ResizeToContents);
    ui->btnAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    ui->btnEdit->setShortcut(QKeySequence(Qt::Key_F2));
    ui->btnDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ui->btnEdit->setDefault(true);
    // Add stays disabled until onAnswer handles the first answer; Edit and Delete stay disabled
    // until selectionChanged sees a usable row.
    ui->btnAdd->setEnabled(false);
    ui->btnEdit->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    if (m_chooser) {
        ui->btnAdd->hide();
        ui->btnDelete->hide();
    }
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmAccessTemplateList::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, [this] { editTemplate(true); });
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmAccessTemplateList::btnDeleteClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ngTemplates, &QTableWidget::itemSelectionChanged, this, &TfrmAccessTemplateList::selectionChanged);
    connect(ui->ngTemplates, &QTableWidget::cellDoubleClicked, this, [this] { editTemplate(true); });
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmAccessTemplateList::retranslateTexts);
}

TfrmAccessTemplateList::~TfrmAccessTemplateList() = default;

void TfrmAccessTemplateList::retranslateTexts()
{
    // Only the chooser relabels Edit. This runs from showEvent and on each language change, so the
    // label is set again after the form's own texts.
    if (m_chooser)
        ui->btnEdit->setText(ResStr(Rs::ButtonOK));
}

void TfrmAccessTemplateList::showEvent(QShowEvent* e)
{
    TWindowBase<QDialog>::showEvent(e);
    // After the window's own texts were translated.
    retranslateTexts();
    // The list is fetched only on the first show. Later shows keep the grid until a change is made
    // or the editor closes and asks again.
    if (m_firstShow) {
        m_firstShow = false;
        m_justAdded = false;
        requestList();
    }
}

void TfrmAccessTemplateList::requestList()
{
    // ask sends the request under this uid. The lambda returns false when there is no client
    // thread, and then nothing is sent.
    ask(QLatin1String(Uid::template_access_list),
        [&] { return ClientThread && ClientThread->TemplateAccessList(0, 0, QString(), handle()); });
}

QString TfrmAccessTemplateList::selectedName() const
{
    const int row = ui->ngTemplates->currentRow();
    // An item on the current row counts only while it is selected. After clearSelection the
    // current row can stay set, and the name is then empty.
    const QTableWidgetItem* item = row >= 0 ? ui->ngTemplates->item(row, colName) : nullptr;
    return item && item->isSelected() ? item->text() : QString();
}

qint64 TfrmAccessTemplateList::selectedId() const
{
    const int row = ui->ngTemplates->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->ngTemplates->item(row, colID) : nullptr;
    const QTableWidgetItem* name = row >= 0 ? ui->ngTemplates->item(row, colName) : nullptr;
    // Selection is tested on the name cell because the ID column is hidden. The result is -1 when
    // there is no row, a cell is missing or the row is not selected.
    return item && name && name->isSelected() ? item->text().toLongLong() : -1;
}

void TfrmAccessTemplateList::onAnswer(const QString& uid, int code)
{
    if (uid != QLatin1String(Uid::template_access_list))
        return;
    // A failure still enables Add so the user can try again, and it leaves the grid as it was.
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        ui->btnAdd->setEnabled(true);
        return;
    }
    ui->btnAdd->setEnabled(true);
    if (!TemplateAccessListValid) {
        // The echo of a change: the list is read again.
        requestList();
        return;
    }
    fillGrid();
    // The new template is found by name because the add request carries only the name. nameTaken
    // keeps names unique in the grid, so the first match is the one just added.
    if (m_justAdded) {
        m_justAdded = false;
        for (int row = 0; row < ui->ngTemplates->rowCount(); ++row) {
            if (ui->ngTemplates->item(row, colName)->text() == m_addedName) {
                ui->ngTemplates->selectRow(row);
                // false: the name was just typed, so the editor opens without asking for it again.
                editTemplate(false);
                break;
            }
        }
    }
}

void TfrmAccessTemplateList::fillGrid()
{
    // The ID is read before the grid is cleared, so a refill keeps the same template selected even
    // when rows move. For example, ID 7 selected on row 2 is selected again on row 4 if it lands
    // there.
    const qint64 keep = selectedId();
    // Signals stay blocked while the rows are rebuilt, so selectionChanged runs once at the end
    // instead of on every change.
    const QSignalBlocker block(ui->ngTemplates);
    ui->ngTemplates->clearSelection();
    ui->ngTemplates->setRowCount(0);
    int row = 0;
    int reselect = -1;
    for (const auto& t : TemplateAccessList()) {
        ui->ngTemplates->insertRow(row);
        auto* no = new QTableWidgetItem(QString::number(row + 1));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->ngTemplates->setItem(row, colNo, no);
        ui->ngTemplates->setItem(row, colName, new QTableWidgetItem(t->Name()));
        ui->ngTemplates->setItem(row, colID, new QTableWidgetItem(QString::number(t->ID())));
        if (keep >= 0 && t->ID() == keep)
            reselect = row;
        ++row;
    }
    if (reselect >= 0)
        ui->ngTemplates->selectRow(reselect);
    selectionChanged();
}

void TfrmAccessTemplateList::selectionChanged()
{
    // IDs of 0 or below count as no template, which is the same test that editTemplate and
    // btnDeleteClick use.
    const bool usable = selectedId() > 0;
    ui->btnEdit->setEnabled(usable);
    ui->btnDelete->setEnabled(usable);
}

bool TfrmAccessTemplateList::nameTaken(const QString& name, int exceptRow) const
{
    // The comparison is exact and case-sensitive. exceptRow -1 checks every row; a row index lets
    // a rename keep its own name.
    for (int row = 0; row < ui->ngTemplates->rowCount(); ++row)
        if (row != exceptRow && ui->ngTemplates->item(row, colName)->text() == name)
            return true;
    return false;
}

void TfrmAccessTemplateList::btnAddClick()
{
    const auto typed = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::TemplatePrompt));
    if (!typed)
        return;
    const QString name = typed->trimmed();
    if (name.isEmpty())
        return;
    if (nameTaken(name, -1)) {
        MessageBox::show(ResStr(Rs::TemplateExists), name, MessageBox::Kind::Information);
        return;
    }
    const bool sent = ask(QLatin1String(Uid::template_access_list), [&] {
        return ClientThread && ClientThread->TemplateAccessList(1, 0, name, handle());
    });
    // m_justAdded is set only when the request went out, so a refused send never opens a later
    // list match in the editor.
    if (sent) {
        m_addedName = name;
        m_justAdded = true;
    }
}

void TfrmAccessTemplateList::editTemplate(bool askName)
{
    const qint64 id = selectedId();
    if (id <= 0) {
        ui->btnEdit->setEnabled(false);
        ui->btnDelete->setEnabled(false);
        return;
    }
    // In chooser mode the caller reads selectedId and selectedName after accept.
    if (m_chooser) {
        accept();
        return;
    }
    const int row = ui->ngTemplates->currentRow();
    QString name = selectedName();
    if (askName) {
        const auto typed = InputBox::ask(ResStr(Rs::TemplateEnter), ResStr(Rs::TemplatePrompt), name);
        if (!typed)
            return;
        name = typed->trimmed();
        if (name.isEmpty())
            return;
        if (nameTaken(name, row)) {
            MessageBox::show(ResStr(Rs::TemplateExists), name, MessageBox::Kind::Information);
            return;
        }
    }
    // The rename request goes out before the editor opens. The editor's finished signal asks for
    // the list again, so both the rename and the edits show up afterwards.
    ask(QLatin1String(Uid::template_access_list),
        [&] { return ClientThread && ClientThread->TemplateAccessList(2, id, name, handle()); });
    auto* editor = new TfrmAccessTemplate(this, id);
    // open() keeps the list responsive behind the window-modal editor, and WA_DeleteOnClose frees
    // the editor when it closes.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::finished, this, [this] { requestList(); });
    editor->open();
}

void TfrmAccessTemplateList::btnDeleteClick()
{
    const qint64 id = selectedId();
    if (id <= 0) {
        ui->btnEdit->setEnabled(false);
        ui->btnDelete->setEnabled(false);
        return;
    }
    // Deleting needs the user's confirmation. The answer is handled by onAnswer like every other
    // template request.
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::TemplateDeleteAsk), MessageBox::Kind::Question))
        return;
    const QString name = selectedName();
    ask(QLatin1String(Uid::template_access_list),
        [&] { return ClientThread && ClientThread->TemplateAccessList(3, id, name, handle()); });
}
