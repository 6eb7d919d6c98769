/*
 * Builds a plain main window with a read-only log in the centre and link and version labels in the
 * status bar. It registers itself through MainHooks so other code can log and update the status
 * through it. The destructor unregisters it only while it is still the registered target.
 */
#include "ui/main/StartWindow.h"

#include "app/Globals.h"
#include "app/Helpers.h"
#include "link/LinkState.h"

#include <QDateTime>
#include <QStatusBar>

TStartWindow::TStartWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorvel"));
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("lvDetailsLog"));
    m_log->setReadOnly(true);
    // Caps the log at 10000 blocks, so the oldest lines drop off the top.
    m_log->setMaximumBlockCount(10000);
    setCentralWidget(m_log);
    m_link = new QLabel(this);
    m_version = new QLabel(this);
    statusBar()->addWidget(m_link);
    statusBar()->addPermanentWidget(m_version);
    resize(800, 500);
    MainHooks::set(this);
    RepaintStatus();
    Log(QStringLiteral("Сървър %1:%2").arg(ServerIP).arg(ServerPort), 0);
}

TStartWindow::~TStartWindow()
{
    // Another window may have registered since this one did; clearing only our own registration
    // leaves that one in place.
    if (MainHooks::get() == this)
        MainHooks::set(nullptr);
}

void TStartWindow::Log(const QString& text, int level)
{
    const QString line = FormatDateTime(QDateTime::currentDateTime()) + QStringLiteral("  ") + text;
    // Level 3 lines are HTML-escaped and shown in bold red; every other level is appended as plain
    // text.
    if (level == 3)
        m_log->appendHtml(QStringLiteral("<b style='color:#c00000'>%1</b>").arg(line.toHtmlEscaped()));
    else
        m_log->appendPlainText(line);
}

void TStartWindow::RepaintStatus()
{
    // The label reflects LinkConnected at the moment of the call only; it changes again only when
    // RepaintStatus is called.
    m_link->setText(LinkConnected ? QStringLiteral("Свързан") : QStringLiteral("Няма връзка"));
}

void TStartWindow::SetServerVersionText(const QString& text)
{
    m_version->setText(text);
}
