/*
 * A dialog that asks for a shift template's name, in an add or a rename form chosen at
 * construction. Its accept() closes it only when the trimmed name is non-empty.
 */
#include "ui/worktime/frmNewTemplate.h"

#include "app/DM.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui_frmNewTemplate.h"

TfrmNewTemplate::TfrmNewTemplate(QWidget* parent, bool rename, const QString& name)
    : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TfrmNewTemplate>()), m_rename(rename)
{
    ui->setupUi(this);
    ui->btnAdd->setVisible(!rename);
    ui->btnRename->setVisible(rename);
    (rename ? ui->btnRename : ui->btnAdd)->setDefault(true);
    ui->eName->setText(name);
    ui->eName->selectAll();
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmNewTemplate::accept);
    connect(ui->btnRename, &QPushButton::clicked, this, &TfrmNewTemplate::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TfrmNewTemplate::retranslateTexts);
    retranslateTexts();
}

TfrmNewTemplate::~TfrmNewTemplate() = default;

void TfrmNewTemplate::retranslateTexts()
{
    // Only the rename form sets a title here. The add form keeps the title that setupUi gave it.
    if (m_rename)
        setWindowTitle(ResStr(Rs::TemplateRenameCaption));
}

QString TfrmNewTemplate::name() const
{
    return ui->eName->text();
}

void TfrmNewTemplate::accept()
{
    // A name made only of spaces counts as empty. name() still returns the text untrimmed, so
    // callers get it exactly as typed.
    if (name().trimmed().isEmpty()) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::TemplateInvalidName), MessageBox::Kind::Error);
        ui->eName->setFocus();
        return;
    }
    QDialog::accept();
}
