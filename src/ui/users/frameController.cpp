/*
 * Backs one controller frame. setController stores the controller's identity and names and
 * retitles the group box and both reader boxes. The getters and setters read and write the reader,
 * subscription and time-zone widgets directly. Every toggle of a reader or subscription box runs
 * refresh(), which clears and disables a reader box whose subscription box is checked and tints
 * the group box while any reader is on. Only clicks and the plus and minus buttons emit
 * operatorChanged, so values set from code never do.
 */
#include "ui/users/frameController.h"

#include "app/DM.h"
#include "platform/ResStrings.h"
#include "ui/controllers/frmTimeZone.h"
#include "ui_frameController.h"

TframeController::TframeController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TframeController>())
{
    ui->setupUi(this);
    ui->gbController->setAutoFillBackground(true);
    // The view button is drawn underlined, like a link.
    QFont link = ui->btnView->font();
    link.setUnderline(true);
    ui->btnView->setFont(link);
    for (QCheckBox* b : {ui->cbRFID1, ui->cbRFID2, ui->cbCtrlAbonament1, ui->cbCtrlAbonament2}) {
        connect(b, &QCheckBox::toggled, this, &TframeController::refresh);
        // clicked: the operator's doing only, never a value set by the program.
        connect(b, &QCheckBox::clicked, this, &TframeController::operatorChanged);
    }
    connect(ui->btnPlus, &QToolButton::clicked, this, [this] {
        setReaders(true);
        Q_EMIT operatorChanged();
    });
    connect(ui->btnMinus, &QToolButton::clicked, this, [this] {
        setReaders(false);
        Q_EMIT operatorChanged();
    });
    connect(ui->btnView, &QPushButton::clicked, this, &TframeController::btnViewClick);
    // Without DM the texts change only through setController, not on a language switch.
    if (DM)
        connect(DM, &TDM::languageChanged, this, &TframeController::retranslateTexts);
    // Applies the lock and tint to the starting box states, since no toggle has fired yet.
    refresh();
}

TframeController::~TframeController() = default;

void TframeController::setController(qint64 id, const QString& ip, int port, qint64 pin,
                                     const QString& description, const QString& reader1,
                                     const QString& reader2)
{
    m_id = id;
    m_ip = ip;
    m_port = port;
    m_pin = pin;
    m_description = description;
    m_reader1 = reader1;
    m_reader2 = reader2;
    retranslateTexts();
}

QString TframeController::title() const
{
    // The IP fills the first placeholder of the title text and the description the second.
    return ResStr(Rs::AccessControllerTitle).arg(m_ip, m_description);
}

void TframeController::retranslateTexts()
{
    ui->gbController->setTitle(title());
    ui->cbRFID1->setText(ResStr(Rs::AccessReader).arg(1).arg(m_reader1));
    ui->cbRFID2->setText(ResStr(Rs::AccessReader).arg(2).arg(m_reader2));
}

QCheckBox* TframeController::readerBox(int n) const
{
    // Any n other than 2 selects reader 1, so 0 or 3 read and write the first box.
    return n == 2 ? ui->cbRFID2 : ui->cbRFID1;
}

QCheckBox* TframeController::abonamentBox(int n) const
{
    return n == 2 ? ui->cbCtrlAbonament2 : ui->cbCtrlAbonament1;
}

QSpinBox* TframeController::zoneBox() const
{
    return ui->seTZ;
}

bool TframeController::reader(int n) const
{
    return readerBox(n)->isChecked();
}

void TframeController::setReader(int n, bool on)
{
    readerBox(n)->setChecked(on);
}

void TframeController::setReaders(bool on)
{
    ui->cbRFID1->setChecked(on);
    ui->cbRFID2->setChecked(on);
}

void TframeController::invertReaders()
{
    ui->cbRFID1->setChecked(!ui->cbRFID1->isChecked());
    ui->cbRFID2->setChecked(!ui->cbRFID2->isChecked());
}

bool TframeController::abonament(int n) const
{
    return abonamentBox(n)->isChecked();
}

void TframeController::setAbonament(int n, bool on)
{
    abonamentBox(n)->setChecked(on);
}

int TframeController::timeZone() const
{
    return ui->seTZ->value();
}

void TframeController::setTimeZone(int zone)
{
    // An out-of-range zone, e.g. 0 or 17, is shown as 1.
    ui->seTZ->setValue(zone >= 1 && zone <= 16 ? zone : 1);
}

bool TframeController::hasReader() const
{
    return ui->cbRFID1->isChecked() || ui->cbRFID2->isChecked();
}

void TframeController::refresh()
{
    // A reader admitted under the subscription only: its plain box is off and locked.
    for (int n : {1, 2}) {
        QCheckBox* r = readerBox(n);
        if (abonament(n) && r->isChecked())
            r->setChecked(false); // re-enters refresh() once; harmless
        r->setEnabled(!abonament(n));
    }
    // A controller the card opens stands out.
    QPalette p = palette();
    // With no reader checked, the group box gets the widget's own Window colour, which undoes an
    // earlier tint.
    if (hasReader())
        p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    ui->gbController->setPalette(p);
}

void TframeController::btnViewClick()
{
    // The zone opened is the spin box's current value, not a stored one.
    TfrmTimeZone::openForView(window(), m_id, ui->seTZ->value());
}
