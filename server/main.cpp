// quorvel-server: the stand-in server of the installation, with demo data and
// a simulator of card reads, controllers, thermometers and inputs.
#include "History.h"
#include "Server.h"
#include "Simulator.h"
#include "Update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {
// SIGINT and SIGTERM end the event loop through a pipe: a signal handler may
// only write to it, the loop reads it and quits, and the server shuts down
// cleanly (database closed, clients disconnected).
int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes one byte to the pipe and ignores the result.
// It is installed only after the pipe exists, so the write end is a valid descriptor whenever it
// runs.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// If the pipe cannot be made, it returns before installing any handler, so SIGINT and SIGTERM keep
// their default action and end the process without the orderly shutdown.
void quitOnSignals(QCoreApplication& app)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    // The notifier watches the read end and is parented to app, so it lives as long as the event
    // loop.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // Reading the byte drains the pipe, so the notifier does not fire again for the same
        // signal; several quick signals just call quit more than once.
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // The struct is zeroed so no stray flags are set. SA_RESTART resumes system calls that the
    // signal interrupts instead of making them fail with EINTR.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
} // namespace

// Parses the options and checks each into a TServerConfig, stopping at the first bad one with exit
// status 2. It then optionally offers an update, starts the server, prints how to reach it, and
// runs the event loop until a signal quits it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0.0"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Stand-in server for the Quorvel client: demo data in SQLite and simulated events."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption data({QStringLiteral("d"), QStringLiteral("data")},
                                  QStringLiteral("Folder of the database (created with demo data "
                                                 "when empty)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 6000; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("6000"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Simulated events: 0, N/min or N/s, from 1/min "
                                                 "to 100000/s (default 0.5/s)."),
                                  QStringLiteral("rate"), QStringLiteral("0.5/s"));
    const QCommandLineOption adminPassword(
        QStringLiteral("admin-password"),
        QStringLiteral("Set the password of operator 'admin' (also read from the environment "
                       "variable QUORVEL_ADMIN_PASSWORD, which keeps it out of the process list)."),
        QStringLiteral("password"));
    const QCommandLineOption idle(QStringLiteral("session-idle-minutes"),
                                  QStringLiteral("Minutes without a request after which a session "
                                                 "expires (default 30)."),
                                  QStringLiteral("minutes"), QStringLiteral("30"));
    const QCommandLineOption users(QStringLiteral("demo-users"),
                                   QStringLiteral("Card holders made at first start (default 300)."),
                                   QStringLiteral("count"), QStringLiteral("300"));
    const QCommandLineOption historyDays(
        QStringLiteral("demo-history-days"),
        QStringLiteral("Days of event history made at first start (default %1).").arg(History::kDefaultDemoDays),
        QStringLiteral("days"), QString::number(History::kDefaultDemoDays));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every connection and change."));
    const QCommandLineOption offerUpdate(
        QStringLiteral("offer-update"),
        QStringLiteral("Offer the release in this folder to the clients' online update: the program, "
                       "Quorvel.ntd, their .sig signatures and a file VERSION naming the version."),
        QStringLiteral("folder"));
    p.addOptions({data, listen, port, rate, adminPassword, idle, users, historyDays, verbose});
    p.addOption(offerUpdate);
    // The default is read from QUORVEL_CLIENT_VARIANT when the option is built. So the command
    // line overrides the environment, and the environment overrides 0.
    const QCommandLineOption clientVariant(
        QStringLiteral("client-variant"),
        QStringLiteral("The customer variant the clients are told (default: QUORVEL_CLIENT_VARIANT, else 0; 99 shows "
                       "the monthly schedule grid with its workbook import)."),
        QStringLiteral("number"), qEnvironmentVariable("QUORVEL_CLIENT_VARIANT", QStringLiteral("0")));
    p.addOption(clientVariant);
    p.process(app);

    QTextStream err(stderr);
    // Prints the prefixed message to stderr and returns 2, which main passes on as its exit
    // status.
    auto fail = [&](const QString& text) {
        err << "quorvel-server: " << text << Qt::endl;
        return 2;
    };

    TServerConfig cfg;
    // Without --data, the folder is quorvel-data under the current working directory, not beside
    // the program.
    cfg.dataDir = p.isSet(data) ? p.value(data) : QDir::current().filePath(QStringLiteral("quorvel-data"));
    if (!cfg.address.setAddress(p.value(listen)))
        return fail(QStringLiteral("--listen needs an IP address, not '%1'").arg(p.value(listen)));
    bool ok = false;
    // toUInt rejects signs and non-digits. A value such as 70000 converts but is caught by the
    // 65535 check, while 0 passes and leaves the server to pick the port.
    const uint portValue = p.value(port).toUInt(&ok);
    if (!ok || portValue > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    cfg.port = quint16(portValue);
    // An empty optional means the text did not parse or was out of range.
    const auto r = TEventSimulator::ParseRate(p.value(rate));
    if (!r)
        return fail(QStringLiteral("--rate needs 0, N/min or N/s between 1/min and 100000/s, not '%1'")
                        .arg(p.value(rate)));
    cfg.eventRate = *r;
    const int minutes = p.value(idle).toInt(&ok);
    if (!ok || minutes < 1)
        return fail(QStringLiteral("--session-idle-minutes needs a whole number of at least 1"));
    // The cast to qint64 comes before the multiplication, so large minute counts do not overflow
    // int. For example, 30 becomes 30*60*1000 = 1800000 ms.
    cfg.sessionIdleMs = qint64(minutes) * 60 * 1000;
    cfg.demoUsers = p.value(users).toInt(&ok);
    if (!ok || cfg.demoUsers < 0 || cfg.demoUsers > 200000)
        return fail(QStringLiteral("--demo-users needs a number from 0 to 200000"));
    cfg.demoHistoryDays = p.value(historyDays).toInt(&ok);
    if (!ok || cfg.demoHistoryDays < 0 || cfg.demoHistoryDays > 3650)
        return fail(QStringLiteral("--demo-history-days needs a number from 0 to 3650"));
    cfg.clientVariant = p.value(clientVariant).toInt(&ok);
    if (!ok || cfg.clientVariant < 0)
        return fail(QStringLiteral("--client-variant needs a whole number of at least 0"));
    // The option wins over the environment variable. With neither set, the password stays empty
    // and only the else branch below depends on it.
    cfg.adminPassword = p.isSet(adminPassword) ? p.value(adminPassword)
                                               : qEnvironmentVariable("QUORVEL_ADMIN_PASSWORD");
    // Without --verbose, info and debug output of every quorvel.server category is switched off,
    // while warnings still appear.
    if (!p.isSet(verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.server*.info=false\n"
                                                        "quorvel.server*.debug=false"));

    if (p.isSet(offerUpdate)) {
        const QString folder = p.value(offerUpdate);
        if (!QFileInfo(folder).isDir())
            return fail(QStringLiteral("--offer-update needs a folder, not '%1'").arg(folder));
        // Offer reads the folder. An empty OfferedVersion afterwards means no usable VERSION file
        // was found, which makes startup fail.
        Update::Offer(folder);
        if (Update::OfferedVersion().isEmpty())
            return fail(QStringLiteral("--offer-update: %1 has no VERSION file naming the version").arg(folder));
    }

    TStandInServer server(cfg);
    QString error;
    // start fills error with the reason when it fails, and that text is printed as is.
    if (!server.start(&error))
        return fail(error);

    QTextStream out(stdout);
    // The port comes from the server, not from cfg, so with --port 0 the printed number is the one
    // actually bound.
    out << "quorvel-server listening on " << cfg.address.toString() << " port " << server.port()
        << ", data in " << QDir(cfg.dataDir).absolutePath() << Qt::endl;
    // The server's generated passwords are listed when it reports any. Otherwise, a password given
    // for admin is only confirmed, never echoed.
    if (!server.newPasswords().isEmpty()) {
        out << "First start: demo data created. Operator passwords (shown only now):" << Qt::endl;
        for (const auto& [name, pw] : server.newPasswords())
            out << "    " << name << "  " << pw << Qt::endl;
    } else if (!cfg.adminPassword.isEmpty()) {
        out << "The password of operator 'admin' has been set." << Qt::endl;
    }
    if (!Update::OfferedFolder().isEmpty())
        out << "Offering update " << Update::OfferedVersion() << " from " << Update::OfferedFolder() << Qt::endl;
    // Shown for any address that is not loopback, including 0.0.0.0.
    if (!cfg.address.isLoopback())
        out << "Note: clients send operator passwords unencrypted; on a network other than this "
               "machine, reach the server through an encrypted tunnel (for example SSH)."
            << Qt::endl;
    out.flush();

    // Signal handling is set up only after the server is running and the messages are flushed. A
    // signal arriving earlier takes the default action.
    quitOnSignals(app);
    // exec returns after quit. The server, a local of main, is then destroyed on leaving scope,
    // and exec's value becomes the exit status.
    return app.exec();
}
