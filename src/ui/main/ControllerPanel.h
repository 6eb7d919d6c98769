#pragma once
// The main window's controller panel: the grid of controllers (KC) with its
// state and "events" columns, the events file, the temperature and the
// digital-input side panels with the input notice, and the door-activity
// chart. Owned by the main window; the commands of the main window ask it
// which controller is selected.
#include "model/MessageQueue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace Ui {
class TfrmMain;
}
class QMainWindow;
class TController;
class TControllerDigitalInputs;
class TControllerGridModel;
class TDoorActivityChart;
class TEventApplier;
class TframeControllerDigitalInputs;
class TframeTemperatureMonitoring;
class TfrmUserPicture;

class TControllerPanel : public QObject {
    Q_OBJECT
public:
    // log writes one line of the event log (text, level).
    TControllerPanel(Ui::TfrmMain* ui, QMainWindow* window, std::function<void(const QString&, int)> log);
    ~TControllerPanel() override;

    // The selected row's controller ID; false when no row is selected (id 0
    // when the row's ID is not a number).
    bool selectedController(quint32& id) const;
    // Selects the row of this controller (a bollard chosen in the bollard
    // view); false when the grid has no such row.
    bool selectController(quint32 id);
    // The controller IDs of every row, in grid order.
    QList<quint32> controllerIdsInGridOrder() const;
    // Writes a new state into the grid; true when the row changed.
    bool UpdateControllerOnline(quint32 id, quint8 value);
    // False when the "events" box of the controller with this address is off.
    bool IsEventVisible(const QString& address) const;
    // The side panels (hidden at start).
    void showTemperaturePanel();
    void showDigitalInputPanel(); // also asks for the list of inputs
    // "digital_inputs_list" arrived.
    void onDigitalInputList();
    // The texts set in code, in the current language.
    void retranslate();

    // The pushed controller, temperature and input events of the applier.
    void connectApplier(TEventApplier* applier);
    // The main window's pop-up window (created on first use) for the input notice.
    std::function<TfrmUserPicture*()> noticeWindow;
    // A card event of this controller (the door-activity chart counts it).
    void cardRead(quint32 controllerId);

    // What the panel shows (tests and the gallery read it).
    TControllerGridModel* gridModel() const;
    TDoorActivityChart* activityChart() const;
    const QList<TframeTemperatureMonitoring*>& temperatureFrames() const;
    const QList<TframeControllerDigitalInputs*>& inputFrames() const;
    TframeTemperatureMonitoring* temperatureFrame(quint32 id) const;
    TframeControllerDigitalInputs* inputFrame(qint32 id) const;
    bool noticeSoundPlaying() const;

private:
    void log(const QString& text, int level) const;
    void onControllerChanged(TQueueAction action, const TController& controller);
    void onTemperatureRead(const TController& controller);
    void onDigitalInputsChanged(const TControllerDigitalInputs& inputs);
    void followSelection();
    void freeKilledTemperatureFrames();
    void requestInputList();
    void shareDockHeight();
    TframeControllerDigitalInputs* newInputFrame(const TControllerDigitalInputs& inputs, bool atTop);
    void freeInputFrame(TframeControllerDigitalInputs* frame);
    void showInputNotice(const TControllerDigitalInputs& inputs);
    void startNoticeSound();
    void stopNoticeSound();

    Ui::TfrmMain* m_ui;
    QMainWindow* m_window;
    std::function<void(const QString&, int)> m_log;
    TControllerGridModel* m_grid = nullptr;
    TDoorActivityChart* m_chart = nullptr;
    // Between the applier's controllerChanging and controllerChanged: the
    // store's "list changed" is that one controller, patched in its row.
    bool m_patching = false;
    QList<TframeTemperatureMonitoring*> m_temperatureFrames; // top to bottom
    QList<TframeControllerDigitalInputs*> m_inputFrames;     // top to bottom
    QTimer m_beep;
};
