// Long answers: a user list that arrives in many reads and is parsed and read
// on a worker thread gives the same records as one read on the spot, keeps
// its place among the frames around it, and breaks off the same way.
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/EventApplier.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "support/Recorders.h"

#include <QtTest>

namespace {

QByteArray header(const char* uid)
{
    return QByteArray(R"([{"VER":"1","UID":")") + uid + R"(","HNDL":0,"COUNT":1})";
}

// Holders with escapes, non-Latin text, missing and odd fields.
QByteArray userList(int users, const QByteArray& breakAt = QByteArray())
{
    QByteArray out = header("userlist");
    for (int i = 1; i <= users; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += R"(,{"ID":)" + n + R"(,"FIRST_NAME":"Иван )" + n + "\",\"SUR_NAME\":\"П\\\"етров\",\"LAST_NAME\":\"\\u0418\"";
        out += R"(,"MANDATORY_INFO":"s)" + n + R"(","CARD":)" + QByteArray::number(100000 + i);
        out += R"(,"DEPT_NAME":"Склад","ENABLED":)" + QByteArray(i % 9 == 0 ? "0" : "1");
        if (i % 4 == 0)
            out += R"(,"KOEF":"1.5","TIME":"12.05.2024 08:01:22","LICENSE_PLATE":"СА)" + n + R"(ВК")";
        out += "}";
        if (!breakAt.isEmpty() && i == users / 2)
            out += "," + breakAt;
    }
    return out + "]";
}

QByteArray pushedEdit(int id, const QByteArray& name)
{
    return header("uid_broadcast") + R"(,{"SOURCE":2,"BROADCAST_ID":2},{"CMD":7},{"ID":)" +
           QByteArray::number(id) + R"(,"FIRST_NAME":")" + name + R"(","MANDATORY_INFO":"s)" +
           QByteArray::number(id) + R"(","CARD":)" + QByteArray::number(100000 + id) + "}]";
}

QStringList snapshot()
{
    QStringList out;
    for (const auto& u : UserList())
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(u->ID())
                   .arg(u->FullName(), u->DEPT_NAME(), u->LICENSE_PLATE())
                   .arg(u->CARD())
                   .arg(u->Enabled())
                   .arg(u->Koef())
                   .arg(u->LastEvent())
                   .arg(u->AccessTemplate());
    out << QStringLiteral("shown %1").arg(FilteredUserList().size());
    for (const TUser* u : FilteredUserList())
        out << QString::number(u->ID());
    return out;
}

// Feeds bytes as the link reads them and lets the event loop dispatch them.
void feed(const QByteArray& bytes, qsizetype slice)
{
    QByteArray buffer;
    for (qsizetype off = 0; off < bytes.size(); off += slice) {
        buffer.append(bytes.constData() + off, qMin(slice, bytes.size() - off));
        TakeFrames(buffer);
    }
    QVERIFY(buffer.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!ServerQueue().busy(), 20000);
    QCoreApplication::sendPostedEvents();
}

} // namespace

class tst_LongAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ResetReaders();
        RegisterRecordReaders();
        LinkStatus().setBroadcastsEnabled(true);
    }
    void init()
    {
        ServerQueue().clear();
        ServerQueue().setOffThreadBytes(TServerQueue::kDefaultOffThreadBytes);
        ResetUserLists();
        MessageQueueList().clear();
    }
    void cleanup() { ServerQueue().setOffThreadBytes(TServerQueue::kDefaultOffThreadBytes); }

    void sameRecordsAsOneRead_data()
    {
        QTest::addColumn<int>("users");
        QTest::addColumn<QByteArray>("breakAt");
        QTest::addColumn<QString>("filter");
        QTest::newRow("long list") << 6000 << QByteArray() << QString();
        QTest::newRow("long list, filtered") << 6000 << QByteArray() << QStringLiteral("иван 1");
        // An element that is not an object: the holders read before it stay,
        // the rest is dropped and no notice is sent.
        QTest::newRow("broken off") << 6000 << QByteArray("17") << QString();
        QTest::newRow("short list") << 3 << QByteArray() << QString();
    }
    void sameRecordsAsOneRead()
    {
        QFETCH(int, users);
        QFETCH(QByteArray, breakAt);
        QFETCH(QString, filter);
        const QByteArray answer = userList(users, breakAt);
        ResultRecorder w;

        ApplyUserFilter(filter, 0);
        try {
            DispatchFrame(answer);
        } catch (const TFrameError&) {
        }
        QCoreApplication::sendPostedEvents();
        const QStringList once = snapshot();
        const auto notices = w.results;
        QVERIFY(UserList().size() > 0);

        ResetUserLists();
        w.results.clear();
        ApplyUserFilter(filter, 0);
        // Every frame off the thread, read in odd slices.
        ServerQueue().setOffThreadBytes(1);
        feed(answer, 4093);
        QCOMPARE(snapshot(), once);
        QCOMPARE(w.results, notices);
    }

    // A pushed change that came after a long answer is applied after it: the
    // edit survives the new list, and a short answer queued behind it is
    // dispatched after it too.
    void orderAroundLongAnswer()
    {
        TEventApplier applier;
        applier.start();
        ResultRecorder w;
        ServerQueue().setOffThreadBytes(64 * 1024);
        const QByteArray answer = userList(3000);
        QVERIFY(answer.size() > 64 * 1024);
        feed(answer + pushedEdit(2, "Променен") + header("getlogstatus") + R"(,{"STATUS":1}])", 65536);
        QTRY_VERIFY(MessageQueueList().isEmpty());
        QCOMPARE(UserList().size(), 3000);
        QCOMPARE(UserList().at(FindUserIndex(2))->FIRST_NAME(), QStringLiteral("Променен"));
        QCOMPARE(w.results, (QList<ResultRecorder::Result>{
                                {"userlist", 0}, {"uid_broadcast", 0}, {"getlogstatus", 0}}));
    }
};

QTEST_MAIN(tst_LongAnswers)
#include "tst_LongAnswers.moc"
