// The identity-document reader filling the card-holder editor: through a
// reader of the test's own, and through the watched folder the reader's
// software writes into.
#include "app/DM.h"
#include "app/Globals.h"
#include "platform/FolderDocumentReader.h"
#include "ui/users/DocumentReading.h"
#include "ui/users/frmUsers.h"
#include <QBuffer>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// A reader the test drives by hand. Its public fields decide what start returns and which results
// exist, clears counts calls to clearResults, and a reading ends only when the test calls finish.
class FakeReader : public IDocumentReader {
public:
    bool startOk = true;
    bool throwOnStart = false;
    QString xml;
    QByteArray photo;
    int clears = 0;
    // Throws before anything else when throwOnStart is set; otherwise returns startOk, writing the
    // error text only on failure and only when a pointer is given.
    bool start(QString* error) override
    {
        if (throwOnStart)
            throw std::runtime_error("device busy");
        if (!startOk && error)
            *error = QStringLiteral("no device");
        return startOk;
    }
    bool connected() const override { return startOk; }
    int resultCount(int type) const override
    {
        // Each comparison yields a bool turned into 0 or 1. With xml set and photo empty,
        // ResultFieldsXml gives 1, GraphicPhoto gives 0, and any other type gives 0.
        return type == ResultFieldsXml ? !xml.isEmpty() : type == GraphicPhoto ? !photo.isEmpty() : 0;
    }
    QString resultXml(int type) const override { return type == ResultFieldsXml ? xml : QString(); }
    QByteArray graphic(int type) const override { return type == GraphicPhoto ? photo : QByteArray(); }
    // Empties both payloads, so every later resultCount returns 0.
    void clearResults() override
    {
        ++clears;
        xml.clear();
        photo.clear();
    }
    void stop() override {}
    void finish() { emit readingFinished(); }
};

// Five typed fields inside one Document element. The folder test writes this same string to disk
// and expects it back unchanged, so it must stay deterministic.
QString documentXml()
{
    const auto f = [](int type, const char* text) {
        return QStringLiteral("<Document_Field_Analysis_Info><FieldType>%1</FieldType><Field_MRZ>%2</Field_MRZ>"
                              "</Document_Field_Analysis_Info>")
            .arg(type)
            .arg(QString::fromUtf8(text));
    };
    return QStringLiteral("<Document>") + f(8, "ПЕТРОВА") + f(9, "МАРИЯ ИВАНОВА") + f(2, "645123987") +
           f(3, "до поискване") + f(292, "8001010003") + QStringLiteral("</Document>");
}

// 320x400 keeps the 4:5 ratio that the expected 164x205 picture in the editor test also has.
QByteArray bmpPhoto()
{
    QImage img(320, 400, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "BMP");
    return bytes;
}

// Assumes the editor has a line edit of exactly this object name.
QString text(TfrmUsers& w, const char* name)
{
    return w.findChild<QLineEdit*>(QLatin1String(name))->text();
}
} // namespace

class tst_DocumentReading : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;

private slots:
    // Runs before each test: a fresh data folder and TDM put into the global DM, and a camera
    // probe that finds nothing.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        TfrmUsers::setCameraProbe([] { return false; }); // no camera look-up in the editor
    }
    // DM is cleared before the TDM is destroyed so the global never points at a freed object.
    void cleanup()
    {
        DM = nullptr;
        m_dm.reset();
    }

    void fillsTheOpenEditorByTheOptions()
    {
        TfrmUsers editor(nullptr, -1);
        editor.findChild<QLineEdit*>(QStringLiteral("eEGN"))->setText(QStringLiteral("7501010010"));
        auto* date = editor.findChild<QDateEdit*>(QStringLiteral("dtPersonalCardDate"));
        date->setDate(QDate(2015, 5, 5));

        auto reader = std::make_unique<FakeReader>();
        FakeReader* r = reader.get();
        TDocumentOptions options;
        options.readDocN = true;
        options.readPicture = true; // personal number off
        // The reading takes ownership of the reader; r stays a plain pointer to it while reading
        // lives.
        TDocumentReading reading(std::move(reader), options);
        reading.setEditorFinder([&] { return &editor; });
        QVERIFY(reading.start());
        r->xml = documentXml();
        r->photo = bmpPhoto();
        // The checks follow with no wait, so the fields must be applied while finish emits
        // readingFinished.
        r->finish();

        QCOMPARE(text(editor, "eLastName"), QStringLiteral("ПЕТРОВА"));
        QCOMPARE(text(editor, "eFirstName"), QStringLiteral("МАРИЯ"));
        QCOMPARE(text(editor, "eSurName"), QStringLiteral("ИВАНОВА"));
        QCOMPARE(text(editor, "ePersonalCardID"), QStringLiteral("645123987"));
        QCOMPARE(text(editor, "eEGN"), QStringLiteral("7501010010")); // option off: untouched
        QVERIFY(date->date() < QDate(1900, 1, 1)); // a date that is no date clears the field
        QCOMPARE(editor.picture().size(), QSize(164, 205));
        QCOMPARE(editor.pictureExtension(), QStringLiteral("BMP"));
        // One clear: the results are dropped once after being applied.
        QCOMPARE(r->clears, 1);
    }

    // No editor found: nothing is applied but the results are still cleared. Then start must fail
    // both when the reader reports failure and when it throws.
    void readingWithoutEditorOrStartFailures()
    {
        auto reader = std::make_unique<FakeReader>();
        FakeReader* r = reader.get();
        TDocumentReading reading(std::move(reader), {});
        reading.setEditorFinder([] { return nullptr; });
        QSignalSpy applied(&reading, &TDocumentReading::applied);
        QVERIFY(reading.start());
        r->xml = documentXml();
        r->finish();
        QCOMPARE(applied.count(), 0);
        QCOMPARE(r->clears, 1); // results cleared on this path too

        for (bool throws : {false, true}) {
            auto failing = std::make_unique<FakeReader>();
            failing->startOk = false;
            failing->throwOnStart = throws;
            TDocumentReading broken(std::move(failing), {});
            // With throws set, start still returns false, so the exception does not escape
            // TDocumentReading.
            QVERIFY(!broken.start());
            QVERIFY(!broken.started());
        }
    }

    // Files present before start are not reported; a new bmp and xml pair gives one reading with
    // both contents; a folder that does not exist fails start with an error text.
    void watchedFolderGivesReadings()
    {
        QTemporaryDir folder;
        QFile old(folder.filePath(QStringLiteral("earlier.xml")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(documentXml().toUtf8());
        old.close();

        FolderDocumentReader reader(folder.path());
        reader.setSettleTime(50);
        QSignalSpy finished(&reader, &IDocumentReader::readingFinished);
        QVERIFY(reader.start(nullptr));
        // The wait is four times the 50 ms settle time, long enough for a wrong report of the
        // earlier file to show.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0); // what was there before is not a new reading

        QFile photo(folder.filePath(QStringLiteral("scan1.bmp")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(bmpPhoto());
        photo.close();
        QFile xml(folder.filePath(QStringLiteral("scan1.xml")));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(documentXml().toUtf8());
        xml.close();
        // The photo is written first, so the reading is expected once the xml arrives and the
        // files settle.
        QVERIFY(finished.wait(5000));
        QCOMPARE(reader.resultXml(IDocumentReader::ResultFieldsXml), documentXml());
        QCOMPARE(reader.graphic(IDocumentReader::GraphicPhoto), bmpPhoto());
        reader.clearResults();
        QCOMPARE(reader.resultCount(IDocumentReader::ResultFieldsXml), 0);

        FolderDocumentReader missing(folder.filePath(QStringLiteral("nowhere")));
        QString error;
        QVERIFY(!missing.start(&error));
        QVERIFY(!error.isEmpty());
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(tst_DocumentReading)
#include "tst_DocumentReading.moc"
