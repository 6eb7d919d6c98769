// Switching the interface language at run time with the shipped language file:
// open windows are translated again once, windows opened later appear in the
// new language, run-time texts follow, and the choice is recorded.
#include "app/DM.h"
#include "app/Globals.h"
#include "i18n/Qlxranslator.h"
#include "link/ClientThread.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/login/frmChangePass.h"
#include "ui/login/frmLogIn.h"
#include "ui/main/frameUsersPIC.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template <class T>
T* child(QObject* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QByteArray readAll(const QString& f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Languages : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TQlxranslator> m_translator;

    // A program folder with or without the language file, started as the program starts.
    void start(bool withLanguageFile, int recorded = 0)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (withLanguageFile)
            QVERIFY(QFile::copy(QStringLiteral(QUORVEL_LANG_PACKED), m_dir->filePath("Quorvel.ntd")));
        QFile lang(m_dir->filePath("Quorvel.lang"));
        QVERIFY(lang.open(QIODevice::WriteOnly));
        lang.write("[Lang]\nCurrent=" + QByteArray::number(recorded) + "\n");
        lang.close();
        QFile config(m_dir->filePath("Quorvel.config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Server]\nIP=127.0.0.1\nPort=" + QByteArray::number(m_server->port()) + "\n");
        config.close();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        QVERIFY(m_dm->DataModuleCreate());
        m_translator = std::make_unique<TQlxranslator>();
        QVERIFY2(StartTranslation(*m_translator, *m_dm), qPrintable(m_translator->lastError()));
    }

    // The file's text of a window text in a language.
    QString fileText(const QString& unit, const QString& literal, int language) const
    {
        for (const TTrProperty& p : m_translator->parser()->Properties)
            if (p.Unit == unit && p.Literal == literal)
                return p.value(language);
        return QStringLiteral("?");
    }
    QString fileText(quint32 id, int language) const
    {
        for (const TTrResString& s : m_translator->parser()->ResStrings)
            if (s.Context == id)
                return s.value(language);
        return QStringLiteral("?");
    }

private Q_SLOTS:
    void init()
    {
        MessageBox::clearHistory();
        m_server = std::make_unique<FakeServer>();
    }
    void cleanup()
    {
        m_translator.reset();
        if (m_dm)
            m_dm->DataModuleDestroy();
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void switchInTheSignInAndMainWindows()
    {
        start(true);
        QVERIFY(m_translator->loaded());
        TfrmLogIn login;
        login.show();
        auto* ok = child<QPushButton>(&login, "btnOK");
        QCOMPARE(ok->text(), QStringLiteral("Потвърждение"));

        // English from the sign-in window's language box.
        int before = m_translator->translationCount();
        auto* box = child<QComboBox>(&login, "cbLanguage");
        box->setCurrentIndex(box->findData(1));
        QCOMPARE(m_translator->language(), 1);
        QCOMPARE(ok->text(), fileText("TfrmLogIn", "btnOK.Caption", 1));
        QCOMPARE(m_translator->translationCount() - before, 1); // the one open window, once
        QCOMPARE(m_dm->language(), 1);
        QVERIFY(readAll(m_dir->filePath("Quorvel.lang")).contains("Current=1"));

        // A window opened afterwards appears in English.
        TfrmMain main;
        main.show();
        QCOMPARE(child<QGroupBox>(&main, "gbOnlineStatus")->title(),
                 fileText("TfrmMain", "gbOnlineStatus.Caption", 1));
        TfrmChangePass pass(&main);
        pass.show();
        QCOMPARE(pass.windowTitle(), fileText("TfrmChangePass", ".Caption", 1));

        // Greek from the main window's language menu: each open window and
        // frame is translated again exactly once.
        before = m_translator->translationCount();
        child<QAction>(&main, "acLanguage3")->trigger();
        QCOMPARE(m_translator->language(), 3);
        QCOMPARE(m_translator->translationCount() - before, 3); // sign-in, main and change-password windows
        QCOMPARE(ok->text(), fileText("TfrmLogIn", "btnOK.Caption", 3));
        QCOMPARE(pass.windowTitle(), fileText("TfrmChangePass", ".Caption", 3));
        QVERIFY(child<QAction>(&main, "acLanguage3")->isChecked());
        // Texts set in code follow too.
        QCOMPARE(child<QLabel>(&main, "pnlStatus2")->text(), fileText(Rs::ServerVersion, 3).arg(QString()));

        // A frame inside an open window follows the switch as well.
        auto* frame = new TframeUsersPIC(&main);
        frame->show();
        QCOMPARE(child<QLabel>(frame, "lDepartment")->text(), fileText("TframeUsersPIC", "lDepartment.Caption", 3));
        child<QAction>(&main, "acLanguage1")->trigger();
        QCOMPARE(child<QLabel>(frame, "lDepartment")->text(), fileText("TframeUsersPIC", "lDepartment.Caption", 1));

        // Back to Bulgarian: the built-in texts again.
        child<QAction>(&main, "acLanguage0")->trigger();
        QCOMPARE(ok->text(), QStringLiteral("Потвърждение"));
    }

    // The rights refusal comes from the run-time texts: English once English is chosen.
    void rightsRefusalInEnglish()
    {
        start(true);
        m_dm->LoggedUser.ID = 2;
        m_dm->LoggedUser.AccessLevel = QString(35, QLatin1Char('0'));
        ChooseLanguage(1);
        QVERIFY(!m_dm->CheckRights(rightManageUsers, true));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().at(0).text, fileText(64446, 1));
        QVERIFY(MessageBox::history().at(0).text != ResStrings::builtIn(64446));
    }

    // The recorded language is applied at start-up.
    void recordedLanguageAtStartUp()
    {
        start(true, 5);
        QCOMPARE(m_translator->language(), 5);
        TfrmLogIn login;
        login.show();
        QCOMPARE(child<QPushButton>(&login, "btnOK")->text(), fileText("TfrmLogIn", "btnOK.Caption", 5));
    }

    // Without a language file nothing is translated, but the choice is recorded.
    void noLanguageFile()
    {
        start(false, 3);
        QVERIFY(!m_translator->loaded());
        QCOMPARE(m_dm->language(), 0);
        TfrmLogIn login;
        login.show();
        auto* box = child<QComboBox>(&login, "cbLanguage");
        box->setCurrentIndex(box->findData(1));
        QCOMPARE(child<QPushButton>(&login, "btnOK")->text(), QStringLiteral("Потвърждение"));
        QCOMPARE(m_dm->language(), 0);
        QVERIFY(readAll(m_dir->filePath("Quorvel.lang")).contains("Current=1"));
        QCOMPARE(ResStr(64446), ResStrings::builtIn(64446));
        // Qt's own texts are Bulgarian as well.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
    }

    // A language file that cannot be read ends start-up with its message.
    void unreadableLanguageFile()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QFile f(m_dir->filePath("Quorvel.ntd"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a language file");
        f.close();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        QVERIFY(m_dm->DataModuleCreate());
        m_translator = std::make_unique<TQlxranslator>();
        QVERIFY(!StartTranslation(*m_translator, *m_dm));
        QVERIFY(m_translator->lastError().startsWith(TTrParser::notOurFileText()));
        QVERIFY(!m_translator->loaded());
    }
};

QTEST_MAIN(tst_Languages)
#include "tst_Languages.moc"
