#pragma once
// Applies what the server pushes (MessageQueueList) to the store, in arrival
// order, and tells the windows what to show: log lines, card reads, and the
// store's own change signals. Event-driven: it runs when an entry is queued,
// takes entries for a few milliseconds, then yields to the event loop, so a
// burst never stalls the screen. It takes nothing before start() (the main
// window starts it once the first user list is in).
#include "model/MessageQueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TController;
class TControllerDigitalInputs;
class TMessageQueue;
class TUser;

class TEventApplier : public QObject {
    Q_OBJECT
public:
    explicit TEventApplier(QObject* parent = nullptr);
    ~TEventApplier() override;

    void start();
    bool running() const { return m_running; }
    // True while a step runs (between stepStarted and stepFinished).
    bool inStep() const { return m_inStep; }

    // One step: takes entries in order until the queue is empty or the time
    // budget is spent (at least one entry); schedules the next step when some
    // are left.
    void step();

    // Steps begin at most this often while events trickle in, so the views
    // that follow the steps refresh at a bounded rate (ten times a second:
    // smooth to the eye, and a card read is on screen within a tenth of a
    // second) and several events reach them together; a backlog left by a
    // full step is taken at once. Nothing is dropped or reordered: entries
    // only wait in the queue.
    static constexpr int kDefaultStepIntervalMs = 100;
    void setStepInterval(int ms) { m_stepIntervalMs = qMax(0, ms); }
    int stepInterval() const { return m_stepIntervalMs; }

Q_SIGNALS:
    void stepStarted();
    void stepFinished();
    void logLine(const QString& text, int level);
    // A card read the log showed. device: the controller's description with
    // the reader's in brackets. known: the card belongs to a card holder (the
    // pop-up and the real-time report show it); an unknown card (state 16) is
    // shown in the details list only.
    void cardRead(const TController& controller, const TUser& event, const QString& device, bool known);
    // A pushed change of one controller's settings: before and after the
    // store applied it (between the two the store announces its list
    // changed; a view that patches the one row skips that).
    void controllerChanging(TQueueAction action, const TController& controller);
    void controllerChanged(TQueueAction action, const TController& controller);
    // Thermometer readings of a controller (a copy of the controller with
    // its readings and state); the state has already reached the store.
    void temperatureRead(const TController& controller);
    // The inputs of a controller changed (DigitalInputList holds them already).
    void digitalInputsChanged(const TControllerDigitalInputs& inputs);

private:
    void schedule();
    void apply(TMessageQueue& entry);
    void applyLogEvent(const TController& controller);
    void applyCardEvent(const TController& controller, const TUser& event);

    QTimer m_timer;
    QElapsedTimer m_lastStep;
    int m_stepIntervalMs = kDefaultStepIntervalMs;
    bool m_running = false;
    bool m_inStep = false;
};
