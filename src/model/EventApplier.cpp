/*
 * Drains the pushed-event queue in timed steps on the event loop. A queued signal calls schedule,
 * which arms a single-shot timer so that steps begin at most once per interval. step then takes
 * entries one at a time and passes each to apply, which routes by queue mode to the store and
 * re-emits signals for the windows. A controller log event also consumes the card events queued
 * directly behind it. A std::exception from one entry is logged and that entry dropped, so later
 * entries still run.
 */
#include "model/EventApplier.h"
#include "platform/ResStrings.h"

#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/EventTexts.h"
#include "model/MessageQueue.h"
#include "model/Store.h"
#include "model/User.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcEvents, "quorvel.model.events")

namespace {
// How long one step may take entries before it yields (one frame at 60 Hz is 16 ms).
constexpr qint64 kStepBudgetNs = 6'000'000;
} // namespace

TEventApplier::TEventApplier(QObject* parent) : QObject(parent)
{
    // Single-shot with interval 0: schedule sets the real delay on each start, and an active timer
    // means a step is already due.
    m_timer.setObjectName(QStringLiteral("tmrQueueCheck"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TEventApplier::step);
    // Every queued entry asks for a step; schedule ignores the request while one is pending.
    connect(&MessageQueueList(), &TMessageQueueList::queued, this, &TEventApplier::schedule);
    // Controller states and card reads are queued for the log while an applier exists.
    MessageQueueList().setLogEventsWanted(true);
}

TEventApplier::~TEventApplier()
{
    MessageQueueList().setLogEventsWanted(false);
}

void TEventApplier::start()
{
    m_running = true;
    schedule();
}

void TEventApplier::schedule()
{
    // Before start(), or while a step is already pending, nothing is armed; an entry queued
    // meanwhile waits for that pending step.
    if (!m_running || m_timer.isActive())
        return;
    // Time since the last step began; before any step it counts as a full interval, so the first
    // step is due at once. With an interval of 100 ms, a last step 30 ms ago gives a 70 ms timer,
    // and one 150 ms ago gives 0.
    const qint64 since = m_lastStep.isValid() ? m_lastStep.elapsed() : qint64(m_stepIntervalMs);
    m_timer.start(int(qMax<qint64>(0, m_stepIntervalMs - since)));
}

void TEventApplier::step()
{
    auto& queue = MessageQueueList();
    QElapsedTimer budget;
    budget.start();
    // Marks the start of this step, which is what schedule measures the next interval from.
    m_lastStep.start();
    m_inStep = true;
    Q_EMIT stepStarted();
    int taken = 0;
    while (!queue.isEmpty()) {
        // The budget is checked only after the first entry, so each step takes at least one entry
        // even when a single apply runs longer than 6 ms.
        if (taken > 0 && budget.nsecsElapsed() > kStepBudgetNs)
            break;
        // Taken off the queue first: it is freed after handling, also when that failed.
        std::unique_ptr<TMessageQueue> entry = queue.takeFirst();
        ++taken;
        // A throwing entry is logged and dropped, and the loop goes on with the next one.
        try {
            apply(*entry);
        } catch (const std::exception& e) {
            qCWarning(lcEvents) << "pushed event dropped:" << e.what();
        } catch (...) {
            qCWarning(lcEvents) << "pushed event dropped";
        }
    }
    m_inStep = false;
    Q_EMIT stepFinished();
    // A step that stopped on its budget restarts at once, not after the interval; an empty queue
    // waits for the next queued signal.
    if (!queue.isEmpty())
        m_timer.start(0); // a backlog: the next step on the next turn of the loop
}

void TEventApplier::apply(TMessageQueue& entry)
{
    TStore& store = Store();
    switch (entry.fQueueMode) {
    case qmUserEvent:
        // An entry whose payload is not of the type its mode names is skipped without a log line.
        if (auto* u = dynamic_cast<TUser*>(entry.fQueueClass.get())) {
            const QString line = store.applyUserChange(entry.fQueueAction, *u);
            if (!line.isEmpty())
                Q_EMIT logLine(line, 1);
        }
        break;
    case qmControllerEvent:
        if (auto* c = dynamic_cast<TController*>(entry.fQueueClass.get())) {
            // controllerChanging and controllerChanged bracket the store's change, and its log
            // lines are sent only after controllerChanged.
            Q_EMIT controllerChanging(entry.fQueueAction, *c);
            const auto lines = store.applyControllerChange(entry.fQueueAction, *c);
            Q_EMIT controllerChanged(entry.fQueueAction, *c);
            for (const TStore::TChangeLine& l : lines)
                Q_EMIT logLine(l.text, l.level);
        }
        break;
    case qmLogEvent:
        if (auto* c = dynamic_cast<TController*>(entry.fQueueClass.get()))
            applyLogEvent(*c);
        break;
    case qmTemperatureEvent:
        // The temperature panel shows the readings; the state reaches the grid now.
        if (auto* c = dynamic_cast<TController*>(entry.fQueueClass.get())) {
            store.setControllerState(c->ID(), c->Online());
            Q_EMIT temperatureRead(*c);
        }
        break;
    case gmDigitalInputEvent:
        // Shown by the digital-input panel and its notice.
        if (auto* d = dynamic_cast<TControllerDigitalInputs*>(entry.fQueueClass.get()))
            Q_EMIT digitalInputsChanged(*d);
        break;
    // qmLogUser entries are normally taken by applyLogEvent right after their controller entry;
    // one met here on its own is dropped.
    case qmLogUser: // a card event without its controller event
    case qmNone:
        break;
    }
}

void TEventApplier::applyLogEvent(const TController& c)
{
    Store().setControllerState(c.ID(), c.Online());
    // For an offline state the following qmLogUser entries stay queued, and step later drops them
    // one by one through apply.
    if (c.Online() != 0) {
        // The card events that came with this state, in order.
        auto& queue = MessageQueueList();
        // Takes only the run of qmLogUser entries at the head of the queue, and the first entry of
        // another mode ends it. A card event that throws a std::exception is logged and dropped
        // without ending the run.
        while (queue.first() && queue.first()->fQueueMode == qmLogUser) {
            std::unique_ptr<TMessageQueue> e = queue.takeFirst();
            if (auto* user = dynamic_cast<TUser*>(e->fQueueClass.get())) {
                try {
                    applyCardEvent(c, *user);
                } catch (const std::exception& ex) {
                    qCWarning(lcEvents) << "card event dropped:" << ex.what();
                }
            }
        }
    }
    // The state line is written whatever follows in the queue.
    const quint8 previous = Store().takeLastOnline(c.ID(), c.Online());
    for (const TLogLine& line : ControllerStateLines(c, previous))
        Q_EMIT logLine(line.text, line.level);
}

void TEventApplier::applyCardEvent(const TController& c, const TUser& ev)
{
    // A card number of 0 writes no line and emits no cardRead.
    if (ev.CARD() == 0)
        return;
    const quint8 state = ev.CardState();
    const int reader = ev.RFID_Reader();
    const QString readerText = QString::number(reader);
    // Only readers 1 to 4 have a description; any other number gives an empty one, and the device
    // text is then just the controller's description.
    const QString readerDescription = reader >= 1 && reader <= 4 ? c.RFID_Description(reader) : QString();
    const TCardOutcome outcome = CardOutcome(state);
    // Only states 1 and 2 update the direction, and this happens before any line is written.
    if (CardLetThrough(state))
        Store().setDirectionByCard(ev.DIRECTION(), ev.CARD());
    // For example, a controller "Gate" with reader description "Entry" gives "Gate (Entry)".
    const QString device = readerDescription.isEmpty()
                               ? c.Description()
                               : c.Description() + QStringLiteral(" (") + readerDescription + QLatin1Char(')');
    // State 16 takes precedence over a name. Otherwise a named holder is logged at the outcome's
    // level and reported as known. A nameless card logs a missing-card line at level 2 with no
    // cardRead.
    if (state == 16) {
        Q_EMIT logLine(ResStr(Rs::CardReadUnknown)
                           .arg(c.IP(), c.Description(), QString::number(ev.CARD()), readerText, readerDescription),
                       2);
        Q_EMIT cardRead(c, ev, device, false);
    } else if (!ev.Name().isEmpty()) {
        Q_EMIT logLine(ResStr(Rs::CardReadUser)
                           .arg(c.IP(), c.Description(), readerText, readerDescription, ev.Name(), outcome.text),
                       outcome.level);
        Q_EMIT cardRead(c, ev, device, true);
    } else {
        Q_EMIT logLine(ResStr(Rs::CardReadMissing)
                           .arg(c.IP(), c.Description(), QString::number(ev.CARD()), readerText, readerDescription),
                       2);
    }
}
