/*
 * Supplies the desktop IShell and the switch that tests use: Shell::instance() returns whatever
 * setInstance() installed, or the static RealShell when nothing is.
 */
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
class RealShell : public IShell {
public:
    void open(const QString& target) override
    {
        // AssumeLocalFile makes a bare path such as "report.xlsx" a file URL, while a full address
        // keeps its scheme.
        QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
        QDesktopServices::openUrl(url);
    }
    void restart() override
    {
        const QString exe = QCoreApplication::applicationFilePath();
        QStringList args = QCoreApplication::arguments().mid(1);
        // The new instance is started before this one leaves, with the same arguments minus the
        // program path.
        QProcess::startDetached(exe, args);
        QCoreApplication::exit(0);
    }
    void playSound(const QString&) override
    {
        // Sounds come from the window library's shell, which replaces this one.
    }
};
RealShell g_real;
IShell* g_current = nullptr;
} // namespace

IShell& Shell::instance()
{
    return g_current ? *g_current : g_real;
}

void Shell::setInstance(IShell* shell)
{
    g_current = shell;
}
