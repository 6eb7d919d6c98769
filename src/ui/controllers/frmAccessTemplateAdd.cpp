/*
 * Lists each controller of the controller list whose ID is not in the given set, one row per
 * controller, and lets the user pick one with OK or a double click. The hidden ID column carries
 * each row's controller ID. btnOKClick reads that ID from the row of the first selected item into
 * m_selected and accepts, or rejects when nothing is selected. The caller reads
 * selectedController() after the dialog is accepted, and rowCount() tells whether any controller
 * was left to choose.
 */
#include "ui/controllers/frmAccessTemplateAdd.h"

#include "model/Controller.h"
#include "ui_frmAccessTemplateAdd.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace {
// The order matches the cells list built in the constructor; colID is hidden and is read back only
// in btnOKClick.
enum Column { colNo, colIP, colPort, colDescription, colRFID1, colRFID2, colID };
} // namespace

TfrmAccessTemplateAdd::TfrmAccessTemplateAdd(QWidget* parent, const QSet<qint64>& present)
    : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfrmAccessTemplateAdd>())
{
    ui->setupUi(this);
    ui->ngControllers->setColumnHidden(colID, true);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAccessTemplateAdd::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ngControllers, &QTableWidget::cellDoubleClicked, this, &TfrmAccessTemplateAdd::btnOKClick);

    int row = 0;
    for (const auto& c : ControllerList()) {
        if (present.contains(qint64(c->ID())))
            continue;
        ui->ngControllers->insertRow(row);
        // The row number counts only the listed controllers, so it runs 1, 2, 3 even when
        // controllers in the set are skipped.
        const QStringList cells{QString::number(row + 1), c->IP(), QString::number(c->Port()), c->Description(),
                                c->RFID_Description(1), c->RFID_Description(2), QString::number(c->ID())};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col == colNo || col == colPort)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui->ngControllers->setItem(row, col, item);
        }
        ++row;
    }
    ui->ngControllers->resizeColumnsToContents();
    // Preselecting the first row lets OK work without a click; with no rows, OK finds nothing
    // selected and rejects.
    if (row > 0)
        ui->ngControllers->selectRow(0);
}

TfrmAccessTemplateAdd::~TfrmAccessTemplateAdd() = default;

int TfrmAccessTemplateAdd::rowCount() const
{
    return ui->ngControllers->rowCount();
}

void TfrmAccessTemplateAdd::btnOKClick()
{
    const QList<QTableWidgetItem*> chosen = ui->ngControllers->selectedItems();
    if (chosen.isEmpty()) {
        // Nothing to add (every controller is in the template already).
        reject();
        return;
    }
    // Any cell of the row may be the first selected item; only its row is used to reach the ID
    // cell.
    m_selected = ui->ngControllers->item(chosen.first()->row(), colID)->text().toLongLong();
    accept();
}
