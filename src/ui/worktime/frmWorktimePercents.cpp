/*
 * Reads the percent file once when constructed and writes both values back on Apply. The dialog
 * closes only when the write succeeds.
 */
#include "ui/worktime/frmWorktimePercents.h"

#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/worktime/PercentFile.h"
#include "ui_frmWorktimePercents.h"

#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

using namespace WorkTime;

TfrmWorktimePercents::TfrmWorktimePercents(QWidget* parent, const QString& fileName)
    : TWindowBase<QDialog>(parent, 0), ui(std::make_unique<Ui::TfrmWorktimePercents>()),
      m_fileName(fileName.isEmpty() ? PercentFileName() : fileName)
{
    ui->setupUi(this);
    const TPercentages p = ReadPercentFile(m_fileName);
    // Values are clamped to 0-100: a stored 150 shows as 100, and -5 shows as 0.
    ui->seOvertime->setValue(std::clamp(p.overtime, 0, 100));
    ui->seRestDay->setValue(std::clamp(p.restDay, 0, 100));
    connect(ui->btnApply, &QPushButton::clicked, this, &TfrmWorktimePercents::btnApplyClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmWorktimePercents::~TfrmWorktimePercents() = default;

void TfrmWorktimePercents::btnApplyClick()
{
    // A value still being typed counts.
    ui->seOvertime->interpretText();
    ui->seRestDay->interpretText();
    QString error;
    // On failure the message names the file and the error, and the dialog stays open with the
    // typed values.
    if (!WritePercentFile(m_fileName, {ui->seOvertime->value(), ui->seRestDay->value()}, &error)) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::VdPercentsNotSaved).arg(m_fileName, error),
                         MessageBox::Kind::Error);
        return;
    }
    accept();
}

void TfrmWorktimePercents::keyPressEvent(QKeyEvent* e)
{
    // Enter moves on, as in the rest of the program's small forms; on a
    // button it presses the button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // When a push button has focus, Enter clicks it; otherwise focus moves to the next
        // control.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    TWindowBase<QDialog>::keyPressEvent(e);
}
