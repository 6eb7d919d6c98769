/*
 * Edits one controller's entry in an access template. setController() stores the controller's
 * identity and builds the texts, setValues() loads the reader, work-time and zone choices, and
 * entry() reads them back as a request record. readerToggled() keeps each work-time box tied to
 * its reader and highlights the frame while any reader is checked.
 */
#include "ui/controllers/FrameAccessTemplate.h"

#include "app/DM.h"
#include "platform/ResStrings.h"
#include "ui/controllers/frmTimeZone.h"
#include "ui_FrameAccessTemplate.h"

#include <QEvent>

TFrameAccessTemplate::TFrameAccessTemplate(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrameAccessTemplate>())
{
    ui->setupUi(this);
    ui->gbController->setAutoFillBackground(true);
    // The filter watches the mouse entering and leaving the view link so it can recolor it.
    ui->btnView->installEventFilter(this);
    QFont link = ui->btnView->font();
    link.setUnderline(true);
    ui->btnView->setFont(link);
    connect(ui->cbRFID1, &QCheckBox::toggled, this, &TFrameAccessTemplate::readerToggled);
    connect(ui->cbRFID2, &QCheckBox::toggled, this, &TFrameAccessTemplate::readerToggled);
    connect(ui->btnView, &QPushButton::clicked, this, &TFrameAccessTemplate::btnViewClick);
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TFrameAccessTemplate::retranslateTexts);
    // Run once so the work-time boxes and the frame colour match the readers' initial state.
    readerToggled();
}

TFrameAccessTemplate::~TFrameAccessTemplate() = default;

void TFrameAccessTemplate::setController(qint64 id, const QString& ip, int port, const QString& description,
                                         const QString& reader1, const QString& reader2)
{
    m_id = id;
    m_ip = ip;
    m_port = port;
    m_description = description;
    m_reader1 = reader1;
    m_reader2 = reader2;
    // The texts depend on these fields, so they are rebuilt here and again on every language
    // change.
    retranslateTexts();
}

void TFrameAccessTemplate::setValues(bool rfid1, bool rfid2, bool wt1, bool wt2, int timeZone)
{
    ui->cbRFID1->setChecked(rfid1);
    ui->cbRFID2->setChecked(rfid2);
    // For example, rfid1 false with wt1 true leaves WT1 unchecked.
    ui->cbWT1->setChecked(rfid1 && wt1);
    ui->cbWT2->setChecked(rfid2 && wt2);
    // For example, zone 0 or 17 shows as 1, while 5 stays 5.
    ui->seTZ->setValue(timeZone >= 1 && timeZone <= 16 ? timeZone : 1);
    readerToggled();
}

bool TFrameAccessTemplate::hasReader() const
{
    return ui->cbRFID1->isChecked() || ui->cbRFID2->isChecked();
}

TReqTemplateController TFrameAccessTemplate::entry() const
{
    TReqTemplateController e;
    e.ID_Controller = m_id;
    e.RFID1 = ui->cbRFID1->isChecked();
    e.RFID2 = ui->cbRFID2->isChecked();
    // Masked again here, even though readerToggled() already clears a work-time box whose reader
    // is off.
    e.WT1 = e.RFID1 && ui->cbWT1->isChecked();
    e.WT2 = e.RFID2 && ui->cbWT2->isChecked();
    e.TimeZone = ui->seTZ->value();
    return e;
}

void TFrameAccessTemplate::retranslateTexts()
{
    ui->gbController->setTitle(ResStr(Rs::TemplateControllerTitle).arg(m_ip, m_description));
    ui->cbRFID1->setText(ResStr(Rs::TemplateReader).arg(1).arg(m_reader1));
    ui->cbRFID2->setText(ResStr(Rs::TemplateReader).arg(2).arg(m_reader2));
}

void TFrameAccessTemplate::readerToggled()
{
    // Work time counts only on a reader that admits the card.
    for (auto [reader, wt] : {std::pair{ui->cbRFID1, ui->cbWT1}, std::pair{ui->cbRFID2, ui->cbWT2}}) {
        if (!reader->isChecked())
            wt->setChecked(false);
        wt->setEnabled(reader->isChecked());
    }
    // A controller the template admits on stands out.
    QPalette p = palette();
    // Without any reader the plain palette is set, which undoes an earlier highlight.
    if (hasReader())
        p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    ui->gbController->setPalette(p);
}

bool TFrameAccessTemplate::eventFilter(QObject* watched, QEvent* e)
{
    // The link turns blue while the mouse is over it.
    if (watched == ui->btnView && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        QPalette p = ui->btnView->palette();
        // On Leave the colour returns to the frame's own button-text colour.
        p.setColor(QPalette::ButtonText, e->type() == QEvent::Enter ? QColor(Qt::blue) : palette().color(QPalette::ButtonText));
        ui->btnView->setPalette(p);
    }
    // The event is never consumed, so the button itself still receives Enter and Leave.
    return QWidget::eventFilter(watched, e);
}

void TFrameAccessTemplate::btnViewClick()
{
    TfrmTimeZone::openForView(window(), m_id, ui->seTZ->value());
}
