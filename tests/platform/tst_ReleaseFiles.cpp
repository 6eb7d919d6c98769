// Release versions and signatures: which offered version is an update, and
// the detached signature accepting the signed bytes only, under the right
// key, with keys and signatures read from either text form.
#include "platform/ProgramVersion.h"
#include "platform/ReleaseSignature.h"

#include <QtTest>

namespace RS = ReleaseSignature;

class tst_ReleaseFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Versions compare part by part as numbers, with up to four parts and missing parts counting
    // as zero. Text that either side cannot parse gives false: empty, "-", words, five parts, an
    // empty part or a sign.
    void versionComparison_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::newRow("build above") << "1.2.3.5" << "1.2.3.4" << true;
        QTest::newRow("same") << "1.2.3.4" << "1.2.3.4" << false;
        QTest::newRow("older") << "1.2.3.3" << "1.2.3.4" << false;
        QTest::newRow("numbers, not text") << "1.10.0.0" << "1.9.0.0" << true;
        QTest::newRow("text order would say newer") << "1.9.0.0" << "1.10.0.0" << false;
        QTest::newRow("short equals padded") << "2.1" << "2.1.0.0" << false;
        QTest::newRow("short above") << "2.1.0.1" << "2.1" << true;
        QTest::newRow("major wins") << "2.0.0.0" << "1.99.99.99" << true;
        QTest::newRow("blanks around") << " 1.3 " << "1.2.9.9" << true;
        QTest::newRow("empty offered") << "" << "1.0.0.0" << false;
        QTest::newRow("unknown running") << "9.0.0.0" << "-" << false;
        QTest::newRow("not a version") << "new" << "1.0.0.0" << false;
        QTest::newRow("five parts") << "1.0.0.0.1" << "1.0.0.0" << false;
        QTest::newRow("empty part") << "1..2" << "1.0.0.0" << false;
        QTest::newRow("sign") << "+2.0" << "1.0.0.0" << false;
    }
    void versionComparison()
    {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        // IsNewer is true only when the offered version is strictly above the running one.
        QCOMPARE(ProgramVersion::IsNewer(offered, running), newer);
    }

    void signatureAcceptsOnlyTheSignedBytes()
    {
        const auto pair = RS::MakeKeyPair();
        const auto other = RS::MakeKeyPair();
        QVERIFY(pair && other);
        // The length is passed so that the zero byte and the text after it are part of the signed
        // data; without it the text would end at the zero.
        const QByteArray data("the program\0with a zero", 23);
        const QByteArray sig = RS::Sign(pair->secretKey, data);
        QCOMPARE(sig.size(), RS::kSignatureBytes);
        QVERIFY(RS::Verify(pair->publicKey, data, sig));
        QVERIFY(!RS::Verify(other->publicKey, data, sig));
        // Dropping the last byte, flipping one bit of byte 3, cutting the signature short or
        // cutting the key short must each fail, not only a wrong key.
        QVERIFY(!RS::Verify(pair->publicKey, data.left(data.size() - 1), sig));
        QByteArray flipped = data;
        flipped[3] = char(flipped[3] ^ 1);
        QVERIFY(!RS::Verify(pair->publicKey, flipped, sig));
        QVERIFY(!RS::Verify(pair->publicKey, data, sig.left(63)));
        QVERIFY(!RS::Verify(pair->publicKey.left(31), data, sig));
        QVERIFY(RS::Sign(pair->publicKey, data).isEmpty()); // a public key cannot sign
    }

    // Keys from Base64 or hex, any case, blanks and line ends ignored; the
    // wrong length or other text is no key. Signature files as text or raw.
    void textForms()
    {
        const auto pair = RS::MakeKeyPair();
        QVERIFY(pair);
        const QByteArray pk = pair->publicKey;
        // The second argument is the byte length the decoded key must have. Base64 with a line
        // end, upper-case hex with blanks, and lower-case hex all give the same 32 bytes.
        QCOMPARE(RS::DecodeText(RS::EncodeText(pk) + "\n", 32), pk);
        QCOMPARE(RS::DecodeText("  " + pk.toHex().toUpper() + "\r\n", 32), pk);
        QCOMPARE(RS::DecodeText(pk.toHex(), 32), pk);
        // Well-formed text of 31 bytes, as Base64 or as 62 hex digits, is still refused because of
        // its length.
        QVERIFY(!RS::DecodeText(RS::EncodeText(pk.left(31)), 32));
        QVERIFY(!RS::DecodeText(pk.toHex().left(62), 32));
        QVERIFY(!RS::DecodeText("", 32));
        QVERIFY(!RS::DecodeText("not a key at all, not a key at all!!", 32));

        const QByteArray sig = RS::Sign(pair->secretKey, "x");
        // A signature file may hold the encoded text with a line end or the raw signature bytes;
        // 40 raw bytes are neither.
        QCOMPARE(RS::ParseSignatureFile(RS::EncodeText(sig) + "\n"), sig);
        QCOMPARE(RS::ParseSignatureFile(sig), sig);
        QVERIFY(!RS::ParseSignatureFile(sig.left(40)));
    }
};

QTEST_MAIN(tst_ReleaseFiles)
#include "tst_ReleaseFiles.moc"
