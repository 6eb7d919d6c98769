// Faults found by the sanitizer build and the fuzzers in the records and their
// reading rules: each case replays what broke.
#include "model/ModelFixture.h"
#include "model/ReadRules.h"

#include <QDateTime>
#include <QtTest>

class tst_ModelFaults : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first case: it needs the first call of the process.
    void nowOnFirstCall();
};

// The first "now" of the process compared its time with the lowest 64-bit
// number (signed overflow). Now() lies between the local times read around it.
void tst_ModelFaults::nowOnFirstCall()
{
    const TDateTime before = ReadRules::FromQDateTime(QDateTime::currentDateTime());
    const TDateTime now = ReadRules::Now();
    const TDateTime after = ReadRules::FromQDateTime(QDateTime::currentDateTime());
    const double ms = 1.0 / 86400000.0;
    QVERIFY2(now >= before - ms && now <= after + ms,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(now).arg(before).arg(after)));
}

QTEST_MAIN(tst_ModelFaults)
#include "tst_ModelFaults.moc"
