/*
 * Lists the e-mail report schedules the server keeps in a grid and lets the user add, edit or
 * remove one. Each server request goes through ask(), and its answer reaches onAnswer by uid: the
 * list answer fills the grid from the shared EmailItemList(), and a removal answer drops the
 * current row. setControlsEnabled keeps canclose and the buttons in step; they are off while a
 * request is on its way. Editors are built here and shown through RunEditor; the fOnSave each
 * editor gets stores the current row in iindex and reloads the list.
 */
#include "ui/admin/frmEMailList.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/EmailSettings.h"
#include "platform/DateTimeText.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/admin/frmEMailConfigure.h"
#include "ui_frmEMailList.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>

namespace {
// Grid column order; ColCount must stay last because it sets the column count, and ColID holds the
// text selectedId reads back as the schedule ID.
enum Column { ColID, ColDate, ColTime, ColRepeat, ColSubject, ColCount };
}

// By default the editor runs modally, so the callers' deleteLater runs only after exec returns.
std::function<void(TfrmEMailConfigure*)> TfrmEMailList::RunEditor = [](TfrmEMailConfigure* w) { w->exec(); };

TfrmEMailList::TfrmEMailList(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightEmailSchedule), ui(std::make_unique<Ui::TfrmEMailList>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmEMailList"));
    ui->ng->setColumnCount(ColCount);
    ui->ng->verticalHeader()->setVisible(false);
    ui->ng->horizontalHeader()->setSectionResizeMode(ColSubject, QHeaderView::Stretch);
    ui->ng->setColumnWidth(ColID, 50);
    ui->ng->setColumnWidth(ColDate, 100);
    ui->ng->setColumnWidth(ColTime, 80);
    ui->ng->setColumnWidth(ColRepeat, 170);
    retranslateTexts();
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmEMailList::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TfrmEMailList::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmEMailList::btnDeleteClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ng, &QTableWidget::cellDoubleClicked, this, &TfrmEMailList::btnEditClick);
    // A new current cell only re-evaluates Edit and Delete; whether the controls are on stays as
    // it was.
    connect(ui->ng, &QTableWidget::currentCellChanged, this, [this] { setControlsEnabled(canclose); });
    new QShortcut(QKeySequence(Qt::Key_Insert), this, this, &TfrmEMailList::btnAddClick);
    new QShortcut(QKeySequence(Qt::Key_F2), this, this, &TfrmEMailList::btnEditClick);
    new QShortcut(QKeySequence(Qt::Key_Delete), this, this, &TfrmEMailList::btnDeleteClick);
    ui->ng->installEventFilter(this);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmEMailList::retranslateTexts);
    // Starts from an empty shared list; the grid is filled only when the list answer arrives.
    EmailItemList().clear();
    requestList();
}

TfrmEMailList::~TfrmEMailList()
{
    // Children's connections to this window are cut before the members go, so no late signal
    // reaches a half-destroyed dialog.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    EmailItemList().clear();
}

void TfrmEMailList::retranslateTexts()
{
    ui->ng->setHorizontalHeaderLabels({QStringLiteral("ID"), ResStr(Rs::EMailColDate), ResStr(Rs::EMailColTime),
                                       ResStr(Rs::EMailColRepeat), ResStr(Rs::EMailColSubject)});
}

void TfrmEMailList::setControlsEnabled(bool on)
{
    canclose = on;
    ui->ng->setEnabled(on);
    ui->btnAdd->setEnabled(on);
    // Edit and Delete need enabled controls and a selected row: on an empty grid currentRow is -1
    // and both stay off.
    const bool row = on && ui->ng->currentRow() >= 0;
    ui->btnEdit->setEnabled(row);
    ui->btnDelete->setEnabled(row);
}

void TfrmEMailList::requestList()
{
    setControlsEnabled(false);
    // With no client thread, or when ask does not send, no answer will come to re-enable the
    // controls, so this re-enables them now.
    if (!ClientThread || !ask(QLatin1String(Uid::email_schedule_list), [&] { return ClientThread->emailGetList(handle()); }))
        setControlsEnabled(true);
}

void TfrmEMailList::fillGrid()
{
    QTableWidget* g = ui->ng;
    const auto& list = EmailItemList();
    g->setUpdatesEnabled(false);
    // Dropping to zero rows first discards the old items; each row is then rebuilt from the list
    // in order.
    g->setRowCount(0);
    g->setRowCount(int(list.size()));
    for (int r = 0; r < int(list.size()); ++r) {
        const TemailItem& e = *list[size_t(r)];
        auto* id = new QTableWidgetItem(QString::number(e.ID()));
        id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(r, ColID, id);
        g->setItem(r, ColDate, new QTableWidgetItem(DateTimeText::formatDate(ReadRules::ToQDateTime(e.Date_Start()).date())));
        g->setItem(r, ColTime, new QTableWidgetItem(DateTimeText::formatTime(ReadRules::ToQDateTime(e.Time_Start()).time())));
        g->setItem(r, ColRepeat, new QTableWidgetItem(e.Reoccurance()));
        g->setItem(r, ColSubject, new QTableWidgetItem(e.Reports()));
    }
    // iindex reselects the earlier row after a reload: with iindex 5 and only 3 rows, row 0 is
    // chosen; with -1 nothing is selected.
    if (iindex >= 0 && g->rowCount() > 0)
        g->setCurrentCell(iindex < g->rowCount() ? iindex : 0, ColID);
    g->setUpdatesEnabled(true);
}

qint64 TfrmEMailList::selectedId() const
{
    const int row = ui->ng->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->ng->item(row, ColID) : nullptr;
    // 0 means no selection; btnAddClick takes 0 as "no account to copy".
    return item ? item->text().toLongLong() : 0;
}

void TfrmEMailList::btnAddClick()
{
    if (!canclose)
        return;
    const qint64 from = selectedId();
    auto* editor = new TfrmEMailConfigure(this, -1);
    // A new schedule starts from the selected schedule's mail account.
    if (from != 0)
        editor->loadAccountFrom(from);
    // The report page is shown only when an account was copied from a selected schedule.
    editor->showReportPage(from != 0);
    editor->fOnSave = [this] {
        iindex = ui->ng->currentRow();
        requestList();
    };
    RunEditor(editor);
    editor->deleteLater();
}

void TfrmEMailList::btnEditClick()
{
    if (!canclose || ui->ng->currentRow() < 0)
        return;
    auto* editor = new TfrmEMailConfigure(this, selectedId());
    editor->setSaveEnabled(false);
    editor->fOnSave = [this] {
        iindex = ui->ng->currentRow();
        requestList();
    };
    RunEditor(editor);
    editor->deleteLater();
}

void TfrmEMailList::btnDeleteClick()
{
    if (!canclose || ui->ng->currentRow() < 0 || !ClientThread)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::EMailAskDelete), MessageBox::Kind::Question))
        return;
    // Kept so that a reload after a refused removal reselects the same position.
    iindex = ui->ng->currentRow();
    const qint64 id = selectedId();
    setControlsEnabled(false);
    // The removal travels under the generic dummyexecsql uid, which onAnswer takes as the
    // removal's answer.
    if (!ask(QLatin1String(Uid::dummyexecsql), [&] { return ClientThread->emailDelete(handle(), id); }))
        setControlsEnabled(true);
}

void TfrmEMailList::reject()
{
    // While a request is waiting, closing is refused.
    if (!canclose && waiting())
        return;
    TWindowBase<QDialog>::reject();
}

bool TfrmEMailList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->ng && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter in the grid opens the editor, and returning true keeps the key from reaching the
        // dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnEditClick();
            return true;
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}

void TfrmEMailList::onAnswer(const QString& uid, int code)
{
    if (code != ResultCode::Ready) {
        CloseProgressNotice();
        showFailure(code);
        // A refused removal or list: the grid shows what the server keeps.
        setControlsEnabled(true);
        if (uid == QLatin1String(Uid::dummyexecsql))
            requestList();
        return;
    }
    if (uid == QLatin1String(Uid::email_schedule_list)) {
        fillGrid();
        setControlsEnabled(true);
        ui->ng->setFocus();
    } else if (uid == QLatin1String(Uid::dummyexecsql)) {
        // The grid was disabled while the removal waited, so the current row is still the deleted
        // one. It is removed locally without a reload.
        const int row = ui->ng->currentRow();
        if (row >= 0)
            ui->ng->removeRow(row);
        setControlsEnabled(true);
    }
}
