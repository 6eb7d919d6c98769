#pragma once
// Loading the cards of the database into controllers, one controller at a
// time: the next starts when the previous one's answer arrived. A refusal, a
// time-out, a lost link or an answer that never comes ends the wait for that
// controller and is logged; a lost link ends the whole run.
#include "platform/ResultNotice.h"

#include <QList>
#include <QTimer>
#include <functional>

class TCardUploadRun : public TResultObject {
    Q_OBJECT
public:
    using LogFn = std::function<void(const QString& text, int level)>;
    explicit TCardUploadRun(LogFn log, QObject* parent = nullptr);

    // Loads the controllers in order; numbered adds " i / n" to the loading line.
    // False when a run is still going.
    bool start(const QList<quint32>& controllers, bool numbered);
    bool running() const { return m_index >= 0; }
    // How long one controller's answer is waited for.
    void setAnswerLimit(int ms) { m_guard.setInterval(ms); }
    void onResult(const QString& name, int code) override;

Q_SIGNALS:
    void finished();

private:
    void next();
    void failed(const QString& reason);
    void finish();

    LogFn m_log;
    QList<quint32> m_controllers;
    qsizetype m_index = -1;
    bool m_numbered = false;
    QTimer m_guard;
};
