/*
 * Grid helpers shared with the backup window, and the restore dialog built on them. The dialog
 * empties the cached list, asks the server for its copies and fills the grid from the answer. The
 * confirm button is enabled only for a row with a file name while no answer is awaited. accept,
 * reached from the button or a double click, asks a question naming the row's copy and date, then
 * sends the hidden full file name. The dialog closes only after the server reports success.
 */
#include "ui/admin/frmDBRestore_SelectFile.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/DBFileName.h"
#include "model/Holders.h"
#include "platform/DateTimeText.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui_frmDBRestore_SelectFile.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {
// Each enumerator's position is its column index in the grid; ColCount is the number of columns,
// four.
enum Column { ColNo, ColName, ColDate, ColFile, ColCount };
}

void SetBackupGridHeaders(QTableWidget* grid)
{
    // Sets all four headers on every call, so it can run again after a language change.
    grid->setColumnCount(ColCount);
    grid->setHorizontalHeaderLabels({ResStr(Rs::BackupColNo), ResStr(Rs::BackupColName), ResStr(Rs::BackupColDate),
                                     QStringLiteral("Full file name")});
}

void FillBackupGrid(QTableWidget* grid, const QString& selectName)
{
    // Dropping to zero rows first removes every item of the earlier list before the new size is
    // set.
    grid->setRowCount(0);
    const auto& list = BackupFileList();
    grid->setRowCount(int(list.size()));
    // The first row is selected by default; -1 on an empty list leaves no current cell.
    int select = list.isEmpty() ? -1 : 0;
    for (int r = 0; r < int(list.size()); ++r) {
        const TDB_FileName& f = *list[size_t(r)];
        // Row numbers start at 1, so row 0 shows 1.
        auto* no = new QTableWidgetItem(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, ColNo, no);
        grid->setItem(r, ColName, new QTableWidgetItem(f.NAME));
        grid->setItem(r, ColDate, new QTableWidgetItem(DateTimeText::formatDateTime(ReadRules::ToQDateTime(f.DATE))));
        grid->setItem(r, ColFile, new QTableWidgetItem(f.FullName));
        // With several matches the last one wins; with none, row 0 stays selected.
        if (!selectName.isEmpty() && f.FullName == selectName)
            select = r;
    }
    if (select >= 0)
        grid->setCurrentCell(select, ColName);
}

void SetupBackupGrid(QTableWidget* grid)
{
    SetBackupGridHeaders(grid);
    // Hidden from view, yet selectedFile reads the full name from this column.
    grid->setColumnHidden(ColFile, true);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(ColDate, QHeaderView::ResizeToContents);
    grid->setColumnWidth(ColNo, 40);
}

TfrmDBRestore_SelectFile::TfrmDBRestore_SelectFile(QWidget* parent)
    : TWindowBase<QDialog>(parent, rightRestoreDatabase), ui(std::make_unique<Ui::TfrmDBRestore_SelectFile>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDBRestore_SelectFile"));
    SetupBackupGrid(ui->ng);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &TfrmDBRestore_SelectFile::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ng, &QTableWidget::currentCellChanged, this, &TfrmDBRestore_SelectFile::updateConfirm);
    // A double click takes the same route as the button, question included.
    connect(ui->ng, &QTableWidget::cellDoubleClicked, this, &TfrmDBRestore_SelectFile::accept);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmDBRestore_SelectFile::retranslateTexts);
    setBusyWidgets({ui->ng, ui->btnConfirm});
    // The list of an earlier answer is not offered: only what the server lists now.
    BackupFileList().clear();
    BackupFileNames.clear();
    updateConfirm();
    // Without a client thread no list is asked for, so the grid stays empty and confirm stays
    // disabled.
    if (ClientThread)
        ask(QLatin1String(Uid::db_getlist), [&] { return ClientThread->DB_GetList(handle()); });
}

TfrmDBRestore_SelectFile::~TfrmDBRestore_SelectFile()
{
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmDBRestore_SelectFile::retranslateTexts()
{
    SetBackupGridHeaders(ui->ng);
}

QString TfrmDBRestore_SelectFile::selectedFile() const
{
    const int row = ui->ng->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->ng->item(row, ColFile) : nullptr;
    return item ? item->text() : QString();
}

void TfrmDBRestore_SelectFile::updateConfirm()
{
    ui->btnConfirm->setEnabled(!waiting() && ui->ng->rowCount() > 0 && !selectedFile().isEmpty());
}

void TfrmDBRestore_SelectFile::accept()
{
    const QString file = selectedFile();
    // Checked here too because a double click reaches accept whatever the button's state.
    if (waiting() || file.isEmpty() || !ClientThread)
        return;
    const int row = ui->ng->currentRow();
    // The copy's name fills the first placeholder of the question and its date the second.
    const QString text = ResStr(Rs::RestoreAsk).arg(ui->ng->item(row, ColName)->text(), ui->ng->item(row, ColDate)->text());
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), text, MessageBox::Kind::Question))
        return;
    LinkStatus().log(ResStr(Rs::RestoreExtracting), 1);
    ask(QLatin1String(Uid::db_restore), [&] { return ClientThread->DB_Restore(file, handle()); });
    // Runs after ask so confirm is disabled while the restore answer is awaited.
    updateConfirm();
}

void TfrmDBRestore_SelectFile::onAnswer(const QString& uid, int code)
{
    // The list answer is handled whatever its code, so the button and focus are refreshed after a
    // failure too.
    if (uid == QLatin1String(Uid::db_getlist)) {
        // A refused list leaves the grid as it is.
        if (code == ResultCode::Ready)
            FillBackupGrid(ui->ng);
        else
            showFailure(code);
        updateConfirm();
        ui->ng->setFocus();
        return;
    }
    if (code != ResultCode::Ready) {
        showFailure(code);
        updateConfirm();
        return;
    }
    // Everyone signed in, this operator too, is signed out by the server now.
    LinkStatus().log(ResStr(Rs::RestoreDone), 1);
    // Only a successful restore closes the dialog; a failure leaves it open with confirm enabled
    // again.
    TWindowBase<QDialog>::accept();
}
