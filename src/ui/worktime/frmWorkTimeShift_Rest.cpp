/*
 * Edits one shift's rest intervals as a two-column table of start and end texts. setRows replaces
 * the table's contents, rows reads every cell back in order, and the add and delete actions change
 * rows in between. Insert and Delete trigger the same methods as the Add and Delete buttons. OK
 * and Cancel only close the dialog; the caller reads rows afterwards.
 */
#include "ui/worktime/frmWorkTimeShift_Rest.h"

#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/worktime/TimeCellDelegate.h"
#include "ui_frmWorkTimeShift_Rest.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>

TfrmWorkTimeShift_Rest::TfrmWorkTimeShift_Rest(QWidget* parent, const QString& shiftName,
                                               const QString& startText, const QString& endText)
    : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfrmWorkTimeShift_Rest>())
{
    ui->setupUi(this);
    ui->lShiftName->setText(shiftName);
    ui->lWorkTimeValue->setText(startText + QLatin1Char('-') + endText);

    // The delegate is parented to the grid, so it is destroyed along with it.
    auto* delegate = new TTimeCellDelegate(ui->ngRest);
    ui->ngRest->setItemDelegate(delegate);
    ui->ngRest->verticalHeader()->hide();
    ui->ngRest->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* acAdd = new QAction(this);
    acAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    // Window context lets Insert and Delete work from any widget of the dialog, including the grid
    // while it has focus.
    acAdd->setShortcutContext(Qt::WindowShortcut);
    addAction(acAdd);
    connect(acAdd, &QAction::triggered, this, &TfrmWorkTimeShift_Rest::acAddExecute);
    auto* acDelete = new QAction(this);
    acDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acDelete->setShortcutContext(Qt::WindowShortcut);
    addAction(acDelete);
    connect(acDelete, &QAction::triggered, this, &TfrmWorkTimeShift_Rest::acDeleteExecute);

    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmWorkTimeShift_Rest::acAddExecute);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmWorkTimeShift_Rest::acDeleteExecute);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmWorkTimeShift_Rest::~TfrmWorkTimeShift_Rest() = default;

void TfrmWorkTimeShift_Rest::setRows(const QList<TRestRow>& rows)
{
    // Resetting the row count drops the old rows. The first cell becomes current only when there
    // is at least one row.
    ui->ngRest->setRowCount(0);
    for (const TRestRow& r : rows)
        appendRow(r);
    if (!rows.isEmpty())
        ui->ngRest->setCurrentCell(0, 0);
}

QList<TRestRow> TfrmWorkTimeShift_Rest::rows() const
{
    QList<TRestRow> out;
    for (int r = 0; r < ui->ngRest->rowCount(); ++r) {
        const QTableWidgetItem* s = ui->ngRest->item(r, 0);
        const QTableWidgetItem* e = ui->ngRest->item(r, 1);
        // A cell without an item reads as an empty string.
        out << TRestRow{s ? s->text() : QString(), e ? e->text() : QString()};
    }
    return out;
}

void TfrmWorkTimeShift_Rest::appendRow(const TRestRow& row)
{
    const int r = ui->ngRest->rowCount();
    ui->ngRest->insertRow(r);
    for (int c = 0; c < 2; ++c) {
        // Column 0 holds the start text and column 1 the end text.
        auto* item = new QTableWidgetItem(c == 0 ? row.start : row.end);
        item->setTextAlignment(Qt::AlignCenter);
        ui->ngRest->setItem(r, c, item);
    }
}

void TfrmWorkTimeShift_Rest::acAddExecute()
{
    appendRow({QStringLiteral("12:00"), QStringLiteral("13:00")});
    // The new row becomes current and the grid gets focus, ready for editing.
    ui->ngRest->setCurrentCell(ui->ngRest->rowCount() - 1, 0);
    ui->ngRest->setFocus();
}

void TfrmWorkTimeShift_Rest::acDeleteExecute()
{
    const int r = ui->ngRest->currentRow();
    // currentRow is -1 when no row is current; nothing is removed then.
    if (r < 0 || r >= ui->ngRest->rowCount())
        return;
    // Only a confirmed question removes the row.
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::RestDeleteAsk), MessageBox::Kind::Question))
        return;
    ui->ngRest->removeRow(r);
    ui->ngRest->setFocus();
}
