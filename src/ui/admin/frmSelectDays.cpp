/*
 * Edits the weekdays of a custom repetition as seven check boxes, Monday first. The caller loads
 * an array with setDays, runs the dialog and reads days() back as 1 for checked and 0 otherwise.
 */
#include "ui/admin/frmSelectDays.h"

#include "ui_frmSelectDays.h"

TfrmSelectDays::TfrmSelectDays(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmSelectDays>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSelectDays"));
    // Connected to clicked, not toggled, so only a user click on "all" sets the seven days.
    connect(ui->cbAll, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* b : boxes())
            b->setChecked(on);
    });
    connect(ui->btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSelectDays::~TfrmSelectDays() = default;

std::array<QCheckBox*, 7> TfrmSelectDays::boxes() const
{
    return {ui->cbMonday, ui->cbTuesday, ui->cbWednesday, ui->cbThursday, ui->cbFriday, ui->cbSaturday, ui->cbSunday};
}

void TfrmSelectDays::setDays(const std::array<int, 7>& days)
{
    const auto b = boxes();
    // Only exactly 1 checks a box: {1,0,2,0,0,0,0} checks only Monday, and days() then returns 0
    // where the 2 was.
    for (size_t i = 0; i < 7; ++i)
        b[i]->setChecked(days[i] == 1);
}

std::array<int, 7> TfrmSelectDays::days() const
{
    std::array<int, 7> out{};
    const auto b = boxes();
    for (size_t i = 0; i < 7; ++i)
        out[i] = b[i]->isChecked() ? 1 : 0;
    return out;
}
