/*
 * Builds and runs the camera editor for one controller trigger. The constructor wires the four
 * type buttons, the extra-pictures check box, the interval spin boxes and the preview button, then
 * sets the starting enablement. setCamera loads a stored camera into the fields and camera() reads
 * the fields back into a request record, so the widgets are the only state between the two calls.
 * typeChanged, secondaryToggled and keepIntervalAboveZero keep the rules after user edits and
 * after programmatic fills.
 */
#include "ui/video/FrameVideoVerification.h"

#include "model/ControllerCamera.h"
#include "ui_FrameVideoVerification.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>

TframeVideoVerification::TframeVideoVerification(QWidget* parent, quint32 controllerId,
                                                 const QString& controllerIp, int trigger,
                                                 bool secondaryOffered)
    : QWidget(parent),
      ui(std::make_unique<Ui::TframeVideoVerification>()),
      m_controllerId(controllerId),
      m_controllerIp(controllerIp),
      m_trigger(trigger),
      m_secondaryOffered(secondaryOffered)
{
    ui->setupUi(this);
    // The name differs for each controller and trigger pair; for example, controller 7 with
    // trigger 2 becomes "frameVideoVerification_7_2".
    setObjectName(QStringLiteral("frameVideoVerification_%1_%2").arg(controllerId).arg(trigger));
    // The group makes the four buttons exclusive and gives them ids 0 to 3, the same numbers
    // cameraType() returns.
    auto* types = new QButtonGroup(this);
    types->addButton(ui->rbType0, 0);
    types->addButton(ui->rbType1, 1);
    types->addButton(ui->rbType2, 2);
    types->addButton(ui->rbType3, 3);
    // idToggled fires for the button turning off and for the one turning on, so typeChanged runs
    // once for each change.
    connect(types, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            typeChanged();
    });
    connect(ui->cbSecondary, &QCheckBox::toggled, this, &TframeVideoVerification::secondaryToggled);
    // Every change of either spin box checks the pair again, so an edit that brings minutes to 0
    // while seconds is 0 turns seconds into 1.
    connect(ui->seMinutes, &QSpinBox::valueChanged, this, &TframeVideoVerification::keepIntervalAboveZero);
    connect(ui->seSeconds, &QSpinBox::valueChanged, this, &TframeVideoVerification::keepIntervalAboveZero);
    connect(ui->btnPreview, &QPushButton::clicked, this, &TframeVideoVerification::previewRequested);
    ui->cbSecondary->setEnabled(m_secondaryOffered);
    // Without extra pictures the panel is left out (the window is narrower then).
    ui->pnlSecondary->setVisible(m_secondaryOffered);
    // The connections fire only on later changes, so the handlers run once here by hand. This
    // leaves the spin boxes disabled to match the unticked box, and the preview button follows the
    // starting type.
    secondaryToggled(false);
    typeChanged();
}

TframeVideoVerification::~TframeVideoVerification() = default;

void TframeVideoVerification::setCaption(const QString& caption)
{
    ui->gbCamera->setTitle(caption);
}

void TframeVideoVerification::setTriggerLabel(const QString& label)
{
    ui->lTriggerName->setText(label);
}

// The checked button decides the type; when none of buttons 1 to 3 is checked the result is 0, and
// that includes the case where no button is checked at all.
int TframeVideoVerification::cameraType() const
{
    if (ui->rbType1->isChecked())
        return 1;
    if (ui->rbType2->isChecked())
        return 2;
    if (ui->rbType3->isChecked())
        return 3;
    return 0;
}

void TframeVideoVerification::focusFirstField()
{
    QRadioButton* const buttons[] = {ui->rbType0, ui->rbType1, ui->rbType2, ui->rbType3};
    // cameraType() returns only 0 to 3, so the index stays inside the array.
    buttons[cameraType()]->setFocus();
}

void TframeVideoVerification::setCameraType(int type)
{
    QRadioButton* const buttons[] = {ui->rbType0, ui->rbType1, ui->rbType2, ui->rbType3};
    // A type outside 0 to 3 falls back to 0; a stored type 7 checks rbType0. typeChanged is called
    // directly because checking a button that is already checked emits no toggle.
    buttons[type >= 0 && type <= 3 ? type : 0]->setChecked(true);
    typeChanged();
}

void TframeVideoVerification::setCamera(const TControllerCamera& c)
{
    ui->eIP->setText(c.IP());
    ui->sePort->setValue(c.Port());
    ui->eUser->setText(c.User());
    ui->ePass->setText(c.Pass());
    ui->seCameraNum->setValue(c.CameraNum());
    setCameraType(c.CameraType());
    // The box is unticked first, so a frame that offers no extra pictures never keeps the flag
    // from a stored camera. When the flag is off, the spin boxes keep their earlier values.
    ui->cbSecondary->setChecked(false);
    if (m_secondaryOffered) {
        ui->cbSecondary->setChecked(c.SecondaryEnabled() != 0);
        if (ui->cbSecondary->isChecked()) {
            // Both set before the rule looks at the pair.
            const QSignalBlocker m(ui->seMinutes);
            const QSignalBlocker s(ui->seSeconds);
            // A stored interval of 125 splits into 2 minutes and 5 seconds. A stored 0 gives 0 and
            // 0, which the call below turns into 1 second.
            ui->seMinutes->setValue(c.SecondaryInterval() / 60);
            ui->seSeconds->setValue(c.SecondaryInterval() % 60);
            ui->seCount->setValue(c.SecondaryCount());
        }
        // This runs after the blockers are gone, so the pair is checked once, with both values in
        // place.
        keepIntervalAboveZero();
    }
}

TReqCamera TframeVideoVerification::camera() const
{
    TReqCamera c;
    c.ID_Controller = m_controllerId;
    c.ID_Reader = quint8(m_trigger);
    c.CameraType = quint8(cameraType());
    // Only the address is trimmed; the user name and password are saved exactly as typed.
    c.IP = ui->eIP->text().trimmed();
    c.Port = quint16(ui->sePort->value());
    c.User = ui->eUser->text();
    c.Pass = ui->ePass->text();
    c.CameraNum = quint16(ui->seCameraNum->value());
    c.SecondaryEnabled = ui->cbSecondary->isChecked() ? 1 : 0;
    // The interval is saved even when the extra pictures are off; 2 minutes and 5 seconds give
    // 125.
    c.SecondaryInterval = quint16(ui->seMinutes->value() * 60 + ui->seSeconds->value());
    c.SecondaryCount = quint8(ui->seCount->value());
    return c;
}

void TframeVideoVerification::typeChanged()
{
    // Type 0 means no equipment, so no test picture can be asked for.
    ui->btnPreview->setEnabled(cameraType() > 0);
}

void TframeVideoVerification::secondaryToggled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->seMinutes), static_cast<QWidget*>(ui->seSeconds),
                       static_cast<QWidget*>(ui->seCount)})
        w->setEnabled(on);
}

void TframeVideoVerification::keepIntervalAboveZero()
{
    // Only the seconds change: 0 and 0 becomes 0 and 1, while any minutes above 0 leave 0 seconds
    // alone.
    if (ui->seMinutes->value() <= 0 && ui->seSeconds->value() <= 0)
        ui->seSeconds->setValue(1);
}
