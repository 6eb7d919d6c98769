// The percent file read and written by its one reader and writer (missing,
// short, non-numeric and unreadable files), the dialog that edits it (apply
// writes both lines, cancel writes nothing, values beyond its range) and the
// caption the main window shows from it.
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "ui/main/MainTexts.h"
#include "ui/worktime/PercentFile.h"
#include "ui/worktime/frmWorktimePercents.h"

#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace WorkTime;

class tst_frmWorktimePercents : public QObject {
    Q_OBJECT

    static void write(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray content(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

private Q_SLOTS:
    void initTestCase() { MessageBox::setPresenter([](const MessageBox::Shown&) { return false; }); }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<missing>" and "<folder>" are special
        QTest::addColumn<int>("overtime");
        QTest::addColumn<int>("restDay");
        QTest::newRow("missing (created empty)") << QByteArray("<missing>") << 100 << 100;
        QTest::newRow("two lines") << QByteArray("150\n80\n") << 150 << 80;
        QTest::newRow("Windows line ends") << QByteArray("70\r\n90\r\n") << 70 << 90;
        QTest::newRow("one line") << QByteArray("130") << 130 << 100;
        QTest::newRow("not numbers") << QByteArray("abc\n12.5\n") << 100 << 100;
        QTest::newRow("empty") << QByteArray("") << 100 << 100;
        QTest::newRow("unreadable (a folder)") << QByteArray("<folder>") << 100 << 100;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, overtime);
        QFETCH(int, restDay);
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvel.wtp");
        if (content == "<folder>")
            QVERIFY(QDir().mkpath(file));
        else if (content != "<missing>")
            write(file, content);
        QCOMPARE(ReadPercentFile(file), (TPercentages{overtime, restDay}));
        if (content == "<missing>")
            QCOMPARE(this->content(file), QByteArray());
        // The caption says what the report counts with.
        const QString caption = CaptionWithPercentages("Q", file);
        QCOMPARE(caption, overtime == 100 && restDay == 100
                              ? QStringLiteral("Q")
                              : "Q" + ResStr(Rs::CaptionPercentages).arg(overtime).arg(restDay));
    }

    void writeAndReadBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvel.wtp");
        QVERIFY(WritePercentFile(file, {75, 0}));
        QCOMPARE(content(file), QByteArray("75\n0\n"));
        QCOMPARE(ReadPercentFile(file), (TPercentages{75, 0}));
        // A folder in the way: refused, said so, nothing thrown.
        QVERIFY(QDir().mkpath(dir.filePath("sub.wtp")));
        QString error;
        QVERIFY(!WritePercentFile(dir.filePath("sub.wtp"), {1, 2}, &error));
        QVERIFY(!error.isEmpty());
    }

    // The dialog shows the file (values beyond its range at its limit),
    // writes both on "Приложи" and nothing on "Отказ"; a file that cannot
    // be written keeps the dialog open with a message.
    void dialog()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvel.wtp");
        write(file, "150\nx\n");
        {
            TfrmWorktimePercents w(nullptr, file);
            auto* overtime = w.findChild<QSpinBox*>("seOvertime");
            auto* restDay = w.findChild<QSpinBox*>("seRestDay");
            QCOMPARE(overtime->value(), 100);
            QCOMPARE(restDay->value(), 100);
            overtime->setValue(80);
            w.findChild<QPushButton*>("btnCancel")->click();
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QCOMPARE(content(file), QByteArray("150\nx\n"));
        }
        {
            TfrmWorktimePercents w(nullptr, file);
            w.findChild<QSpinBox*>("seOvertime")->setValue(80);
            w.findChild<QSpinBox*>("seRestDay")->setValue(95);
            w.findChild<QPushButton*>("btnApply")->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(content(file), QByteArray("80\n95\n"));
        }
        const QString folder = dir.filePath("folder.wtp");
        QVERIFY(QDir().mkpath(folder));
        TfrmWorktimePercents w(nullptr, folder);
        w.show();
        MessageBox::clearHistory();
        w.findChild<QPushButton*>("btnApply")->click();
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(tst_frmWorktimePercents)
#include "tst_frmWorktimePercents.moc"
