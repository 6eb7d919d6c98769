// Faults found by the sanitizer build and the fuzzers in the records and their
// reading rules: each case replays what broke.
#include "model/Department.h"
#include "model/ModelFixture.h"
#include "model/Picture.h"
#include "model/ReadRules.h"
#include "model/User.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QtTest>

class tst_ModelFaults : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first case: it needs the first call of the process.
    void nowOnFirstCall();

    void pictureSizeBackedByItsBytes_data();
    void pictureSizeBackedByItsBytes();
    void departmentTreeDeepAndWide();
};

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A JPEG whose header declares width x height and whose data ends right after
// the start of the scan (the decoder pads the missing rows).
QByteArray truncatedJpeg(int width, int height)
{
    QByteArray j = encoded(filled(16, 16), "JPG");
    const qsizetype sof = j.indexOf(QByteArray("\xFF\xC0", 2));
    j[sof + 5] = char(height >> 8);
    j[sof + 6] = char(height & 0xFF);
    j[sof + 7] = char(width >> 8);
    j[sof + 8] = char(width & 0xFF);
    const qsizetype sos = j.indexOf(QByteArray("\xFF\xDA", 2));
    j.truncate(sos + 2 + ((uchar(j[sos + 2]) << 8) | uchar(j[sos + 3])));
    return j;
}

// An 8-bit run-length bitmap of width x height whose only code ends the bitmap.
QByteArray emptyRleBitmap(int width, int height)
{
    QByteArray b(14 + 40 + 1024, '\0');
    const auto put = [&b](int at, quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, quint32(b.size() + 2), 4);
    put(10, 14 + 40 + 1024, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, 1, 4); // RLE8
    b.append('\0');
    b.append('\1'); // end of bitmap
    return b;
}

} // namespace

// The first "now" of the process compared its time with the lowest 64-bit
// number (signed overflow). Now() lies between the local times read around it.
void tst_ModelFaults::nowOnFirstCall()
{
    ReadRules::SetNowSource({});
    ReadRules::ForgetUtcOffset(); // as on the first call of the process, whatever ran before
    const TDateTime before = ReadRules::FromQDateTime(QDateTime::currentDateTime());
    const TDateTime now = ReadRules::Now();
    const TDateTime after = ReadRules::FromQDateTime(QDateTime::currentDateTime());
    const double ms = 1.0 / 86400000.0;
    QVERIFY2(now >= before - ms && now <= after + ms,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(now).arg(before).arg(after)));
}

// A picture of a few hundred bytes whose header declares millions of pixels
// decoded into a full-size image (a hundred megabytes, for every user of a
// list that carried one). Complete pictures, also large blank ones, still load.
void tst_ModelFaults::pictureSizeBackedByItsBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size"); // 0 x 0: no picture

    QTest::newRow("jpeg ends after its header") << truncatedJpeg(5000, 5000) << QSize(0, 0);
    QTest::newRow("rle bitmap ends at once") << emptyRleBitmap(5000, 5000) << QSize(0, 0);
    QTest::newRow("small jpeg") << encoded(filled(16, 16), "JPG") << QSize(16, 16);
    QTest::newRow("blank jpeg") << encoded(filled(1200, 900), "JPG") << QSize(1200, 900);
    QTest::newRow("bitmap") << encoded(filled(40, 30), "BMP") << QSize(40, 30);
}

void tst_ModelFaults::pictureSizeBackedByItsBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    const QByteArray b64 = file.toBase64();
    QCOMPARE(Base64ToBitmap(QString::fromLatin1(b64)).size(), size);
    const auto user = recordOf<TUser>(R"({"ID":7,"PICTURE":")" + b64 + R"("})");
    QCOMPARE(user->HasPicture(), !size.isEmpty());
    QCOMPARE(user->Picture().size(), size);
}

// A chain of departments, each the parent of the next, with many children on
// its deepest one: every child walked the whole fan and counted each node's
// depth up the chain, so a few thousand departments took minutes.
void tst_ModelFaults::departmentTreeDeepAndWide()
{
    constexpr int kChain = 5000;
    constexpr int kFan = 5000;
    QByteArray stream = "[";
    for (int i = 1; i <= kChain + kFan; ++i) {
        const int parent = i == 1 ? -1 : (i <= kChain ? i - 1 : kChain);
        if (i > 1)
            stream += ',';
        stream += R"({"ID":)" + QByteArray::number(i) + R"(,"NAME":"d)" + QByteArray::number(i) +
                  R"(","ID_DEPARTMENT":)" + QByteArray::number(i) + R"(,"PARENT_ID":)" +
                  QByteArray::number(parent) + "}";
    }
    stream += "]";

    TDepartmentTree tree;
    QCOMPARE(FillDepartmentTree(QString::fromUtf8(stream), &tree, false), kChain + kFan);
    QCOMPARE(tree.depth(kChain - 1), kChain - 1);
    QCOMPARE(tree.depth(kChain + kFan - 1), kChain);
    QCOMPARE(tree.node(kChain - 1).Children.size(), kFan);
    const QList<int> order = tree.treeOrder();
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order[i], i);
}

QTEST_MAIN(tst_ModelFaults)
#include "tst_ModelFaults.moc"
