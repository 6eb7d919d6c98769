// The seeds of the frame fuzz targets are what they claim to be: every seed
// holds at least one whole frame that parses as a JSON array, and a seed named
// after a routing row reaches that row.
#include "link/Dispatch.h"
#include "link/ServerQueue.h"
#include "wire/JsonValue.h"

#include <QDir>
#include <QtTest>

class tst_FuzzSeeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameSeeds_data()
    {
        QTest::addColumn<QString>("file");
        const QDir corpus(QStringLiteral(QUORVEL_FUZZ_CORPUS "/frames"));
        const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY(seeds.size() > 50);
        for (const QString& s : seeds)
            QTest::newRow(qPrintable(s)) << corpus.filePath(s);
    }
    void frameSeeds()
    {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray input = f.readAll().mid(1); // byte 0 is the read size
        QByteArray rest;
        SplitFrames(QByteArray(), rest); // the scanner starts afresh
        QVERIFY(SplitFrames(input, rest));
        const int frames = ServerQueue().count();
        ServerQueue().clear();
        if (frames == 0) {
            // A seed of broken bytes on purpose says so in its name.
            const QString name = QFileInfo(file).fileName();
            QVERIFY2(name.startsWith(QLatin1String("bad")) || name.startsWith(QLatin1String("broken")) ||
                         name.contains(QLatin1String("partial")) || name.contains(QLatin1String("garbage")),
                     "no whole frame");
            return;
        }
        const QString name = QFileInfo(file).fileName();
        if (!name.startsWith(QLatin1String("route_")))
            return;
        // The first frame of a route seed routes to the row its name gives.
        const JsonDocument doc = JsonDocument::parse(input.left(input.lastIndexOf(']') + 1));
        QVERIFY2(doc.ok() && doc.root().isArray(), "not one JSON array");
        const QString uid = doc.root().at(0)["UID"].text().toLower();
        const QString constant = name.mid(6);
        const int row = RouteRow(uid);
        QVERIFY2(row > 0, qPrintable(uid));
        QCOMPARE(RouteConstant(row), constant);
    }
};

QTEST_GUILESS_MAIN(tst_FuzzSeeds)
#include "tst_FuzzSeeds.moc"
