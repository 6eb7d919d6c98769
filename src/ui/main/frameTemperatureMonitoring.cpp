/*
 * Fills one controller's frame of the temperature panel from the temperature-controller list and
 * the controller list, refreshing on a one-second timer that setController starts. Each tick,
 * refresh looks the controller up by identifier in both lists. When either lookup fails, it sets
 * fKillMe, stops the timer and emits killRequested, and every later refresh returns at once.
 * ThermometerText turns one input's validity, reading and relay into the label text, colour and
 * relay word, and tenthsText rounds the reading to one decimal from whole hundredths. The
 * accessors at the end read the label texts back.
 */
#include "ui/main/frameTemperatureMonitoring.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "model/TemperatureController.h"
#include "ui_frameTemperatureMonitoring.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcTemperature, "quorvel.ui.temperature")

namespace {
const QString kDegrees = QStringLiteral("°C");

// Tenths of a degree as text; the readings travel as hundredths, so the
// rounding works on whole hundredths (21.55 is 2155, never 21.549999).
QString tenthsText(double degrees)
{
    // Example: 21.55 * 100 may come out as 2154.9999…, and llround makes it 2155; then (2155 + 5)
    // / 10 = 216, which is shown as 21.6.
    const qint64 hundredths = std::llround(degrees * 100.0);
    // The rounding works on the magnitude, so negatives round away from zero too: -2155 gives 216
    // and the text -21.6, while -4 hundredths gives (4 + 5) / 10 = 0.
    const qint64 magnitude = (std::llabs(hundredths) + 5) / 10;
    // No sign is written when the magnitude rounds to zero, so -0.04 shows as 0.0 rather than
    // -0.0.
    const QString sign = hundredths < 0 && magnitude != 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
}
} // namespace

TThermometerText ThermometerText(bool ok, double degrees, quint8 relay)
{
    // The 1e6 bound keeps degrees * 100 far inside the qint64 range that llround needs. A reading
    // that is not OK, not finite or beyond the bound gets the red placeholder and a relay state of
    // "-".
    if (!ok || !std::isfinite(degrees) || std::fabs(degrees) > 1e6)
        return {QStringLiteral("-") + kDegrees, QColor(Qt::red), QStringLiteral("-")};
    return {tenthsText(degrees) + kDegrees, QColor(Qt::darkBlue),
            relay != 0 ? ResStr(Rs::RelayOn) : ResStr(Rs::RelayOff)};
}

TframeTemperatureMonitoring::TframeTemperatureMonitoring(QWidget* parent)
    : QFrame(parent), ui(std::make_unique<Ui::TframeTemperatureMonitoring>())
{
    ui->setupUi(this);
    // The constructor only sets the timer up; setController starts it, so a frame that was never
    // given a controller never ticks.
    tmrRefresh.setInterval(1000);
    connect(&tmrRefresh, &QTimer::timeout, this, &TframeTemperatureMonitoring::refresh);
}

TframeTemperatureMonitoring::~TframeTemperatureMonitoring() = default;

void TframeTemperatureMonitoring::setController(quint32 id)
{
    fID_Controller = id;
    // Cleared before the first refresh so that a frame that was killed can be pointed at another
    // controller. The timer starts only when that first refresh found the controller.
    fKillMe = false;
    refresh();
    if (!fKillMe)
        tmrRefresh.start();
}

void TframeTemperatureMonitoring::refresh()
{
    if (fKillMe)
        return;
    try {
        const TTemperatureController* t = nullptr;
        // A linear scan; if several entries carry the same identifier, the last one wins.
        for (const auto& e : TemperatureControllerList())
            if (e->ID_Controller() == fID_Controller)
                t = e.get();
        const qsizetype at = FindControllerIndex(fID_Controller);
        // Both lists must hold the controller: the temperature entry gives the readings, and the
        // controller entry gives the title and the output names.
        if (!t || at < 0) {
            fKillMe = true;
            tmrRefresh.stop();
            // Emitted once per kill, because the fKillMe check at the top makes every later tick
            // return before reaching this point.
            Q_EMIT killRequested(fID_Controller);
            return;
        }
        const TController& c = *ControllerList().at(at);
        const QString title = c.Description() + QStringLiteral(" (") + c.IP() + QLatin1Char(')');
        // The title is only set when it differs, so an unchanged frame is not relaid out every
        // second.
        if (ui->lblTitle->text() != title)
            ui->lblTitle->setText(title);
        struct Input {
            bool attached, ok;
            double degrees;
            quint8 relay;
            QFrame* group;
            QLabel *temperature, *state, *output;
        };
        const Input inputs[] = {
            {t->Temperature_1_IsThermometer(), t->Thermometer_1_OK(), t->Temperature_1(), t->Thermometer_1_Relay(),
             ui->gbTemperature1, ui->lblTemperature1, ui->lblRelayState1, ui->lblOutputName1},
            {t->Temperature_2_IsThermometer(), t->Thermometer_2_OK(), t->Temperature_2(), t->Thermometer_2_Relay(),
             ui->gbTemperature2, ui->lblTemperature2, ui->lblRelayState2, ui->lblOutputName2},
        };
        for (const Input& in : inputs) {
            // Relay numbers 1..4 name a controller output, and 0 or any other value shows "-". The
            // output name is written even for an input with no thermometer.
            in.output->setText(in.relay >= 1 && in.relay <= 4 ? c.Output_Description(in.relay) : QStringLiteral("-"));
            // An input without a thermometer is greyed out as a group, and its labels get
            // placeholders with no colour in the style sheet.
            in.group->setEnabled(in.attached);
            if (!in.attached) {
                in.temperature->setText(QStringLiteral("-") + kDegrees);
                in.temperature->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
                in.state->setText(QStringLiteral("-"));
                continue;
            }
            const TThermometerText text = ThermometerText(in.ok, in.degrees, in.relay);
            in.temperature->setText(text.temperature);
            in.temperature->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: %1;")
                                              .arg(text.colour.name()));
            in.state->setText(text.relayState);
        }
    } catch (const std::exception& e) {
        // Looked up again on the next tick.
        qCWarning(lcTemperature) << "temperature frame not refreshed:" << e.what();
    }
}

QString TframeTemperatureMonitoring::title() const
{
    return ui->lblTitle->text();
}

const QLabel* TframeTemperatureMonitoring::temperatureLabel(int input) const
{
    // Any input number other than 1 maps to the second input; the two accessors below follow the
    // same rule.
    return input == 1 ? ui->lblTemperature1 : ui->lblTemperature2;
}

QString TframeTemperatureMonitoring::relayState(int input) const
{
    return (input == 1 ? ui->lblRelayState1 : ui->lblRelayState2)->text();
}

QString TframeTemperatureMonitoring::outputName(int input) const
{
    return (input == 1 ? ui->lblOutputName1 : ui->lblOutputName2)->text();
}
