/*
 * Drives the simulated installation. A timer calls tick, tick works out how many events are due
 * and calls generate, and generate picks a random controller for each event and one of four
 * builders. Each builder returns a push frame and appends a history row. The frames go to
 * signed-in clients at once, while the rows of one call are stored together and the event table is
 * pruned whenever the running total crosses a multiple of kPruneEvery. The card holder and
 * controller lists are cached and re-read only after the server signals a change.
 */
#include "Simulator.h"

#include <QSet>

#include "Server.h"
#include "ServerWire.h"
#include "Snapshots.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

Q_LOGGING_CATEGORY(lcServerSimulator, "quorvel.server.simulator")

namespace {
// Above this rate a tick makes several events; at or below it one.
constexpr double kSingleEventRate = 50.0;
constexpr int kBatchTickMs = 20;
// Pictures travel with card reads only at low rates (they are large).
constexpr double kPictureRate = 5.0;
// The event table keeps the newest million card reads; checked every 100,000 events.
constexpr qint64 kKeepEvents = 1000000;
constexpr qint64 kPruneEvery = 100000;

// A history row of a device event happening now.
TEventRow historyRow(THistoryKind kind, qint64 controller, int reader, qint64 value)
{
    TEventRow r;
    r.kind = kind;
    r.time = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    r.controller = controller;
    r.reader = reader;
    r.value = value;
    return r;
}

// RESULT carries the link state as in the server's controllerOnline map: 2 for on-line, 0 for no
// link.
void controllerState(TJsonWriter& w, const TServerDatabase::TControllerBrief& c, int result)
{
    w.beginObject()
        .field("ID", c.id)
        .field("IP", c.ip)
        .field("PORT", c.port)
        .field("RESULT", result)
        .endObject();
}
} // namespace

std::optional<double> TEventSimulator::ParseRate(const QString& text)
{
    // Lower-casing lets "OFF" and "5/Min" match as well.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("off") || t == QLatin1String("0"))
        return 0.0;
    static const QRegularExpression re(
        QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\s*(?:/\\s*(s|sec|second|m|min|minute))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // Any unit starting with m means per minute, so "30/min" becomes 0.5 events a second; s, sec,
    // second or no unit keep the number as given.
    double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit.startsWith(QLatin1Char('m')))
        v /= 60.0;
    // A zero such as "0.0/min" is accepted here, before the range check would refuse it.
    if (v == 0)
        return 0.0;
    // A small tolerance so that "1/min" itself is accepted.
    if (v < kMinRate * 0.999 || v > kMaxRate)
        return std::nullopt;
    return v;
}

TEventSimulator::TEventSimulator(TStandInServer& server, quint32 seed)
    : m_server(server), m_rnd(seed)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TEventSimulator::tick);
    connect(&server, &TStandInServer::usersChanged, this, [this] { m_stale = true; });
    connect(&server, &TStandInServer::controllersChanged, this, [this] { m_stale = true; });
}

void TEventSimulator::setRate(double perSecond)
{
    // Clamped, so any value may be passed; a negative rate becomes 0 and only stops the timer.
    m_rate = qBound(0.0, perSecond, kMaxRate);
    m_timer.stop();
    if (m_rate <= 0)
        return;
    // The clock and m_dueBase restart together, so tick counts due events from this moment.
    m_clock.start();
    m_dueBase = 0;
    // At 10 events a second the timer fires every 100 ms and makes one event each time; at 200 it
    // fires every 20 ms and tick works out the count.
    if (m_rate <= kSingleEventRate)
        m_timer.start(int(std::lround(1000.0 / m_rate)));
    else
        m_timer.start(kBatchTickMs);
}

void TEventSimulator::reload()
{
    m_users = m_server.database().userBriefs();
    m_controllers = m_server.database().controllerBriefs();
    m_stale = false;
}

quint32 TEventSimulator::freshCard()
{
    // Card numbers are drawn from 1,000,000 to 15,999,999 until one turns up that no cached holder
    // has; the cache is refreshed first if it is stale.
    if (m_stale)
        reload();
    QSet<qint64> held;
    for (const auto& u : m_users)
        held.insert(u.card);
    quint32 card = 0;
    do
        card = 1000000u + m_rnd.bounded(15000000u);
    while (held.contains(card));
    return card;
}

void TEventSimulator::tick()
{
    if (m_rate <= kSingleEventRate) {
        generate(1);
        return;
    }
    // As many events as the rate asks for since the clock started; after a
    // stall at most a fifth of a second's worth at once.
    const qint64 due = qint64(double(m_clock.elapsed()) * m_rate / 1000.0);
    // Example at 1000 a second: the first 20 ms tick makes 20 events; after a stall, at 2040 ms
    // due is 2040 against 20, so n is capped to 200 and m_dueBase ends at 2040, forgetting the
    // rest.
    qint64 n = due - m_dueBase;
    // A fifth of a second's worth, but at least one: 60 a second gives a cap of 12.
    const qint64 cap = qMax<qint64>(1, qint64(m_rate / 5));
    if (n > cap) {
        m_dueBase = due - cap;
        n = cap;
    }
    if (n > 0) {
        m_dueBase += n;
        generate(int(n));
    }
}

int TEventSimulator::generate(int n)
{
    if (m_stale)
        reload();
    // Without controllers nothing is pushed or counted.
    if (m_controllers.isEmpty() || n <= 0)
        return 0;
    QList<TEventRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto& c = m_controllers[m_rnd.bounded(int(m_controllers.size()))];
        // Out of 100: kinds 0-1 are link changes, 2-7 temperatures if the controller has
        // thermometers, 8-13 input changes if it has inputs; everything else, including a missing
        // feature, is a card read.
        const int kind = int(m_rnd.bounded(100));
        QByteArray frame;
        // An absent entry counts as on-line; an off-line controller always produces a link change,
        // so it comes back the next time it is picked.
        const bool offline = m_server.controllerOnline().value(c.id, 2) == 0;
        if (offline || kind < 2)
            frame = onlineChange(c, rows);
        else if (kind < 8 && c.thermometers)
            frame = temperature(c, rows);
        else if (kind < 14 && c.digitalInputs)
            frame = digitalInputs(c, rows);
        else
            frame = cardRead(c, rows);
        // Pushed one at a time as each event is made; the history rows are written once, after the
        // loop.
        m_server.pushToSignedIn(frame);
    }
    const qint64 before = m_generated;
    m_generated += n;
    if (!rows.isEmpty())
        m_server.database().addEvents(rows);
    // Prunes when the total crosses a multiple of kPruneEvery: going from 99,990 to 100,010 prunes
    // once.
    if (m_generated / kPruneEvery != before / kPruneEvery)
        m_server.database().pruneEvents(kKeepEvents);
    return n;
}

QByteArray TEventSimulator::cardRead(const TServerDatabase::TControllerBrief& c,
                                     QList<TEventRow>& rows)
{
    const QDateTime now = QDateTime::currentDateTime();
    TEventRow row;
    row.time = now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    row.controller = c.id;
    // A reader the controller has in use, with its direction.
    QList<int> used;
    // A negative direction marks a reader as unused; row.reader is 1-based, while c.readers is
    // indexed from 0.
    for (int i = 0; i < int(c.readers.size()); ++i)
        if (c.readers[size_t(i)] >= 0)
            used << i;
    // With no reader in use, the read is reported on reader 1 with direction 1.
    const int reader = used.isEmpty() ? 0 : used.at(m_rnd.bounded(int(used.size())));
    row.reader = reader + 1;
    row.direction = used.isEmpty() ? 1 : c.readers[size_t(reader)];
    // A roll under 4, or having no holders, gives an unknown card numbered from 20,000,000; 4-9
    // gives a known holder refused with one of three states; 10 and above a granted read (state
    // 1).
    const int roll = int(m_rnd.bounded(100));
    const TServerDatabase::TUserBrief* user = nullptr;
    if (roll >= 4 && !m_users.isEmpty())
        user = &m_users[m_rnd.bounded(int(m_users.size()))];
    if (!user) {
        row.cardState = 16; // unknown card
        row.card = 20000000 + qint64(m_rnd.bounded(1000000));
    } else {
        static const int kRefused[] = {17, 18, 254};
        row.cardState = roll < 10 ? kRefused[m_rnd.bounded(3)] : 1;
        row.card = user->card;
        row.user = user->id;
    }
    rows << row;
    // A camera on this reader takes a snapshot while the simulation runs at a
    // low rate (the frames are drawn and compressed here).
    if (m_rate > 0 && m_rate <= kPictureRate)
        Snapshots::TakeForEvent(m_server.database(), c.id, row.reader, user ? user->id : 0, now);

    TJsonWriter ev(512);
    ev.beginArray().beginObject();
    if (user) {
        ev.field("ID", user->id)
            .field("FIRST_NAME", user->first)
            .field("SUR_NAME", user->middle)
            .field("LAST_NAME", user->last)
            .field("MANDATORY_INFO", user->screen)
            .field("DEPT_NAME", user->dept)
            .field("LICENSE_PLATE", user->plate)
            .field("USER", user->first + QLatin1Char(' ') + user->last);
        // Unlike the snapshot above, this also holds at rate 0, so events generated while stopped
        // carry the holder's picture.
        if (user->hasPicture && m_rate <= kPictureRate) {
            const QByteArray pic = m_server.database().userPicture(user->id);
            ev.field("PICTURE", QString::fromLatin1(pic.toBase64()));
        }
    }
    ev.field("CARD", row.card)
        .field("RFID_READER", row.reader)
        .field("CARDSTATE", row.cardState)
        .field("DIRECTION", row.direction)
        .field("TIME", row.time)
        .field("TIMEZONE", 0);
    ev.endObject().endArray();

    // After the header element, the push carries three elements: the controller state (on-line), a
    // LOGS count of 0 and the event array.
    TJsonWriter state;
    controllerState(state, c, 2);
    TJsonWriter logs;
    logs.beginObject().field("LOGS", 0).endObject();
    return PushFrame(1, 1, {state.take(), logs.take(), ev.take()});
}

QByteArray TEventSimulator::onlineChange(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows)
{
    auto& states = m_server.controllerOnline();
    // Toggles the state: an absent or on-line controller goes off-line and an off-line one comes
    // back; the history row stores the new state.
    const bool comingBack = states.value(c.id, 2) == 0;
    const int online = comingBack ? 2 : 0;
    states.insert(c.id, online);
    rows << historyRow(THistoryKind::LinkChange, c.id, 0, online);
    TJsonWriter state;
    controllerState(state, c, online);
    TJsonWriter logs;
    // Events a controller kept while off-line arrive when it comes back.
    logs.beginObject().field("LOGS", comingBack ? int(m_rnd.bounded(1, 40)) : 0).endObject();
    return PushFrame(1, 2, {state.take(), logs.take()});
}

QByteArray TEventSimulator::temperature(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows)
{
    // A value of 0 means the controller has not been seen yet, so its first reading starts between
    // 20.00 and 24.99 degrees; after that it drifts by at most 0.20 per event within 15.00-32.00,
    // and the relay is on above 30.00.
    int& t = m_temperature[c.id];
    if (t == 0)
        t = 2000 + int(m_rnd.bounded(500));
    t = qBound(1500, t + int(m_rnd.bounded(41)) - 20, 3200);
    rows << historyRow(THistoryKind::Temperature, c.id, 1, t);
    TJsonWriter state;
    controllerState(state, c, 2);
    TJsonWriter v;
    v.beginObject()
        .field("TEMPERATURE_1_OK", 1)
        .field("TEMPERATURE_1_TEMPERATURE", t)
        .field("TEMPERATURE_1_RELAY", t > 3000 ? 1 : 0)
        .field("TEMPERATURE_2_OK", 0)
        .endObject();
    return PushFrame(6, 2, {state.take(), v.take()});
}

QByteArray TEventSimulator::digitalInputs(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows)
{
    // Flips one of the four bits in the server's shared map, so list answers see the same state;
    // the history row stores the input number (1-4) as the reader and the whole bit set as the
    // value.
    int& bits = m_server.digitalInputs()[c.id];
    const int input = int(m_rnd.bounded(4));
    const int changed = 1 << input;
    bits ^= changed;
    rows << historyRow(THistoryKind::DigitalInput, c.id, input + 1, bits);
    TJsonWriter empty;
    empty.beginObject().endObject();
    return PushFrame(9, 2, {InputsObject(c, bits, changed), empty.take()});
}

QByteArray TEventSimulator::InputsObject(const TServerDatabase::TControllerBrief& c, int bits, int changed)
{
    TJsonWriter w(512);
    w.beginObject()
        .field("ID_CONTROLLER", c.id)
        .field("NAME", c.description)
        .field("IP", c.ip);
    w.key("VALUES").beginArray();
    // There are always four inputs, each with its own value bit and its changed bit.
    for (int i = 0; i < 4; ++i)
        w.beginObject()
            .field("VALUE", (bits >> i) & 1)
            .field("IS_MODIFIED", (changed >> i) & 1)
            .field("NAME", c.inputs.value(i))
            .endObject();
    w.endArray().endObject();
    return w.take();
}
