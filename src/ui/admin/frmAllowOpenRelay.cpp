/*
 * Shows the permission list passed in as a checkable tree and writes the marks back on OK. The
 * constructor builds the tree once through fill. The mark-all, unmark-all and invert buttons call
 * setAll, which touches only output items and lets Qt's auto-tristate recompute each controller's
 * mark. accept copies the output marks row by row into the referenced list, so that list must
 * outlive the dialog.
 */
#include "ui/admin/frmAllowOpenRelay.h"

#include "platform/ResStrings.h"
#include "ui_frmAllowOpenRelay.h"

#include <QPushButton>

TfrmAllowOpenRelay::TfrmAllowOpenRelay(QWidget* parent, QList<TRelayPermission>& permissions)
    : TWindowBase<QDialog>(parent, 0), ui(std::make_unique<Ui::TfrmAllowOpenRelay>()), m_permissions(permissions)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAllowOpenRelay"));
    connect(ui->btnMarkAll, &QPushButton::clicked, this, [this] { setAll(1); });
    connect(ui->btnUnmarkAll, &QPushButton::clicked, this, [this] { setAll(0); });
    connect(ui->btnInvert, &QPushButton::clicked, this, [this] { setAll(2); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAllowOpenRelay::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

TfrmAllowOpenRelay::~TfrmAllowOpenRelay()
{
    // Cuts every child's connections to this dialog before the base destructor deletes the
    // children, so no signal sent while they are torn down reaches a slot of a half-destroyed
    // object.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TfrmAllowOpenRelay::fill()
{
    ui->tvControllers->clear();
    for (const TRelayPermission& p : std::as_const(m_permissions)) {
        auto* ctrl = new QTreeWidgetItem(ui->tvControllers);
        // A controller with no description shows its ID in the numbered text instead.
        ctrl->setText(0, p.description.isEmpty() ? ResStr(Rs::OperatorControllerNumber).arg(p.id) : p.description);
        // The controller's mark follows its outputs; a click on it is given to all four.
        ctrl->setFlags(ctrl->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (int n = 0; n < 4; ++n) {
            auto* out = new QTreeWidgetItem(ctrl);
            const QString text = p.outputs[size_t(n)];
            // Output n is shown as number n + 1, so the first output reads 1.
            out->setText(0, text.isEmpty() ? ResStr(Rs::OperatorOutputNumber).arg(n + 1) : text);
            out->setFlags(out->flags() | Qt::ItemIsUserCheckable);
            out->setCheckState(0, p.allow[size_t(n)] ? Qt::Checked : Qt::Unchecked);
        }
    }
    ui->tvControllers->expandAll();
    if (ui->tvControllers->topLevelItemCount() > 0)
        ui->tvControllers->setCurrentItem(ui->tvControllers->topLevelItem(0));
}

QTreeWidgetItem* TfrmAllowOpenRelay::output(int controller, int relay) const
{
    QTreeWidgetItem* ctrl = ui->tvControllers->topLevelItem(controller);
    return ctrl ? ctrl->child(relay) : nullptr;
}

Qt::CheckState TfrmAllowOpenRelay::controllerState(int index) const
{
    const QTreeWidgetItem* ctrl = ui->tvControllers->topLevelItem(index);
    return ctrl ? ctrl->checkState(0) : Qt::Unchecked;
}

void TfrmAllowOpenRelay::setAll(int mode)
{
    for (int c = 0; c < ui->tvControllers->topLevelItemCount(); ++c)
        for (int n = 0; n < 4; ++n) {
            // Relies on fill giving every controller exactly four children.
            QTreeWidgetItem* out = output(c, n);
            // Mode 2 flips each output: Checked becomes off and Unchecked becomes on; any mode
            // other than 1 or 2 turns every output off.
            const bool on = mode == 2 ? out->checkState(0) != Qt::Checked : mode == 1;
            out->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
}

void TfrmAllowOpenRelay::accept()
{
    // Rows and list entries match one to one because fill built one row per entry; bounding by
    // both sizes stops at the shorter.
    for (int c = 0; c < int(m_permissions.size()) && c < ui->tvControllers->topLevelItemCount(); ++c)
        for (int n = 0; n < 4; ++n)
            m_permissions[c].allow[size_t(n)] = output(c, n)->checkState(0) == Qt::Checked;
    TWindowBase<QDialog>::accept();
}
