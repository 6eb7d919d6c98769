#pragma once
// A simulated installation: card reads at the doors (SOURCE 1 with the
// controller and the card holder), controllers going off-line and back
// (SOURCE 1 without a card), thermometer readings (SOURCE 6) and digital
// inputs (SOURCE 9), pushed to every signed-in client at a set rate.
//
// Up to 50 events a second the timer fires once per event; above that it
// fires every 20 ms and makes as many events as the rate asks for since the
// start, writing the events of one tick to the history in one batch.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <optional>

#include "Database.h"

class TStandInServer;

class TEventSimulator : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinRate = 1.0 / 60.0;
    static constexpr double kMaxRate = 100000.0;

    // Reads a rate: "0" or "off", "N" or "N/s" events a second, "N/min" a
    // minute. Fractions are allowed ("0.5/s"). Nothing for a text that is not
    // a rate or lies outside one a minute to 100,000 a second (0 is allowed).
    static std::optional<double> ParseRate(const QString& text);

    explicit TEventSimulator(TStandInServer& server, quint32 seed = 1);
    // Events per second; 0 stops the simulation.
    void setRate(double perSecond);
    double rate() const { return m_rate; }

    // Makes n events now (also when stopped): pushes them and writes the card
    // reads. Returns the number made (0 without controllers).
    int generate(int n);
    qint64 generated() const { return m_generated; }
    // Re-reads the card holders and controllers (after a client changed them).
    void reload();
    // A card held to a reader at a desk: a 24-bit number no holder has.
    quint32 freshCard();

    // One controller's inputs as the list answer and the pushed event carry
    // them: ID_CONTROLLER, NAME, IP and VALUES (VALUE, IS_MODIFIED, NAME per input).
    static QByteArray InputsObject(const TServerDatabase::TControllerBrief& c, int bits, int changed);

private:
    void tick();
    QByteArray cardRead(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows);
    // Each also adds its history row to rows.
    QByteArray onlineChange(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows);
    QByteArray temperature(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows);
    QByteArray digitalInputs(const TServerDatabase::TControllerBrief& c, QList<TEventRow>& rows);

    TStandInServer& m_server;
    QRandomGenerator m_rnd;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_rate = 0;
    qint64 m_generated = 0;
    qint64 m_dueBase = 0; // events made since the clock started
    bool m_stale = true;
    QList<TServerDatabase::TUserBrief> m_users;
    QList<TServerDatabase::TControllerBrief> m_controllers;
    QHash<qint64, int> m_temperature;  // controller -> hundredths of a degree
};
