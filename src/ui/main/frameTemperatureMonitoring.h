#pragma once
// One controller of the temperature panel: its title, and for thermometer
// inputs 1 and 2 the reading, the output the thermometer switches and its
// state. It refreshes itself from TemperatureControllerList and
// ControllerList once a second, and asks to be freed (fKillMe) once its
// controller is in neither.
#include <QColor>
#include <QFrame>
#include <QString>
#include <QTimer>
#include <memory>

namespace Ui {
class TframeTemperatureMonitoring;
}
class QLabel;

// How one thermometer input reads: "21.6°C" in navy for a valid reading
// (rounded half away from zero to one decimal), "-°C" in red for an invalid
// one; the relay state "вкл." / "изкл." ("-" with an invalid reading).
struct TThermometerText {
    QString temperature;
    QColor colour;
    QString relayState;
};
TThermometerText ThermometerText(bool ok, double degrees, quint8 relay);

class TframeTemperatureMonitoring : public QFrame {
    Q_OBJECT
public:
    explicit TframeTemperatureMonitoring(QWidget* parent = nullptr);
    ~TframeTemperatureMonitoring() override;

    // Shows this controller: refreshes once and starts the refresh timer.
    void setController(quint32 id);
    // Reads the lists again; sets fKillMe (and stops) when the controller is gone.
    void refresh();

    quint32 fID_Controller = 0;
    bool fKillMe = false;
    QTimer tmrRefresh;

    // The texts a test reads: title, and per input (1, 2) reading, relay
    // state and output name.
    QString title() const;
    const QLabel* temperatureLabel(int input) const;
    QString relayState(int input) const;
    QString outputName(int input) const;

Q_SIGNALS:
    // The controller is gone; the panel frees the frame.
    void killRequested(quint32 id);

private:
    std::unique_ptr<Ui::TframeTemperatureMonitoring> ui;
};
