/*
 * Offers a controller and one of its six triggers for the settings window to show. The controller
 * list keeps each controller's ID as item data. The trigger list holds only placeholder items: its
 * position is turned into a trigger number through kTriggers. The caller opens the dialog, and
 * after it is accepted reads controllerId() and trigger().
 */
#include "ui/video/frmVideoVerificationAdd.h"

#include "app/DM.h"
#include "model/Controller.h"
#include "platform/ResStrings.h"
#include "ui_frmVideoVerificationAdd.h"

#include <QKeyEvent>

namespace {
// List order: readers 1 and 2, then inputs 1 to 4. retranslateTexts labels the positions in this
// same order.
constexpr int kTriggers[] = {1, 2, 11, 12, 13, 14};
}

TfrmVideoVerificationAdd::TfrmVideoVerificationAdd(QWidget* parent)
    : TWindowBase<QDialog>(parent, 0), ui(std::make_unique<Ui::TfrmVideoVerificationAdd>())
{
    ui->setupUi(this);
    for (const auto& c : ControllerList())
        ui->cbController->addItem(QStringLiteral("%1 (%2)").arg(c->Description(), c->IP()), c->ID());
    // Filled with empty items so that a language change only renames them and keeps the selection.
    for (int i = 0; i < 6; ++i)
        ui->cbTrigger->addItem(QString());
    retranslateTexts();
    // With no controllers the index is -1, so currentData() is an invalid QVariant and
    // controllerId() returns 0. Add is disabled in that case.
    ui->cbController->setCurrentIndex(ControllerList().isEmpty() ? -1 : 0);
    ui->cbTrigger->setCurrentIndex(0);
    ui->btnAdd->setEnabled(!ControllerList().isEmpty());
    ui->cbController->installEventFilter(this);
    ui->cbTrigger->installEventFilter(this);
    connect(ui->btnAdd, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmVideoVerificationAdd::retranslateTexts);
}

TfrmVideoVerificationAdd::~TfrmVideoVerificationAdd() = default;

int TfrmVideoVerificationAdd::TriggerAt(int position)
{
    // An out-of-range position, such as -1 when nothing is selected, gives 0.
    return position >= 0 && position < 6 ? kTriggers[position] : 0;
}

quint32 TfrmVideoVerificationAdd::controllerId() const
{
    return ui->cbController->currentData().toUInt();
}

int TfrmVideoVerificationAdd::trigger() const
{
    return TriggerAt(ui->cbTrigger->currentIndex());
}

void TfrmVideoVerificationAdd::retranslateTexts()
{
    // i = 0, 1 give reader 1, 2; i = 2..5 give input i-1, that is 1..4, matching 11..14.
    for (int i = 0; i < 6; ++i)
        ui->cbTrigger->setItemText(i, i < 2 ? ResStr(Rs::VideoReaderN).arg(i + 1)
                                            : ResStr(Rs::VideoInputN).arg(i - 1));
}

bool TfrmVideoVerificationAdd::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == ui->cbController || watched == ui->cbTrigger)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (watched == ui->cbController ? static_cast<QWidget*>(ui->cbTrigger) : ui->btnAdd)->setFocus();
            // The key is consumed, so the dialog's own Enter handling does not run and Enter moves
            // focus instead of confirming.
            return true;
        }
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}
