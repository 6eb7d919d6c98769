/*
 * Routes message boxes, the progress notice and file dialogs through replaceable presenter
 * functions, with module-level state shared between calls. A queued answer or file name is used
 * once, before any presenter is asked. Every message shown is recorded in a history. The progress
 * notice keeps its own open flag, text, position and maximum, so these can be read back whether or
 * not a presenter is installed.
 */
#include "platform/Dialogs.h"

#include <QDebug>

namespace {
MessageBox::Presenter g_boxPresenter;
// A queued answer that the next show() returns once and then drops.
std::optional<bool> g_nextAnswer;
QList<MessageBox::Shown> g_boxHistory;

ProgressNotice::Presenter g_progress;
bool g_progressOpen = false;
QString g_progressOriginal;
QString g_progressText;
int g_progressPos = 0;
// Stays -1 until ShowProgressNotice stores a maximum.
int g_progressMax = -1;

FileDialog::Presenter g_filePresenter;
std::optional<QString> g_nextFile;
} // namespace

void MessageBox::setPresenter(Presenter p)
{
    g_boxPresenter = std::move(p);
}

void MessageBox::setNextAnswer(bool answer)
{
    g_nextAnswer = answer;
}

bool MessageBox::show(const QString& caption, const QString& text, Kind kind, int autoClose)
{
    Shown s{caption, text, kind, autoClose};
    // Recorded before any answer is chosen, so messages answered from the queue also appear in
    // history().
    g_boxHistory.append(s);
    if (g_nextAnswer) {
        bool a = *g_nextAnswer;
        g_nextAnswer.reset();
        return a;
    }
    if (g_boxPresenter)
        return g_boxPresenter(s);
    // No window system: the text goes to the log so it is never lost.
    qWarning().noquote() << caption << ":" << text;
    // Without a presenter, a question counts as declined and every other kind as acknowledged.
    return kind != Kind::Question;
}

const QList<MessageBox::Shown>& MessageBox::history()
{
    return g_boxHistory;
}

void MessageBox::clearHistory()
{
    g_boxHistory.clear();
    // Also drops a queued answer so that it cannot reach a later show().
    g_nextAnswer.reset();
}

void ProgressNotice::setPresenter(Presenter p)
{
    g_progress = std::move(p);
}

bool ProgressNotice::isOpen()
{
    return g_progressOpen;
}
QString ProgressNotice::text()
{
    return g_progressText;
}
int ProgressNotice::position()
{
    return g_progressPos;
}
int ProgressNotice::maximum()
{
    return g_progressMax;
}

// The shared helpers of the shell.
void ShowProgressNotice(QObject* owner, const QString& text, int maximum)
{
    g_progressOpen = true;
    g_progressOriginal = g_progressText = text;
    g_progressPos = 0;
    g_progressMax = maximum;
    if (g_progress.open)
        g_progress.open(owner, text, maximum);
}

void StepProgressNotice(bool processEvents, int increment, const QString& text)
{
    // A step before any open, or after a close, is ignored, and so is a repeated close.
    if (!g_progressOpen)
        return;
    g_progressPos += increment;
    if (!text.isEmpty())
        g_progressText = text.startsWith('+') ? g_progressOriginal + text.mid(1) : text;
    if (g_progress.step)
        g_progress.step(processEvents, increment, g_progressText);
}

void CloseProgressNotice()
{
    if (!g_progressOpen)
        return;
    g_progressOpen = false;
    if (g_progress.close)
        g_progress.close();
}

void FileDialog::setPresenter(Presenter p)
{
    g_filePresenter = std::move(p);
}

void FileDialog::setNextFileName(const QString& name)
{
    g_nextFile = name;
}

static QString askFile(bool save, const QString& caption, const QString& dir, const QString& filter)
{
    // A queued name takes priority over the presenter and is used only once; with neither, the
    // result is an empty string.
    if (g_nextFile) {
        QString f = *g_nextFile;
        g_nextFile.reset();
        return f;
    }
    return g_filePresenter ? g_filePresenter(save, caption, dir, filter) : QString();
}

QString FileDialog::getOpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return askFile(false, caption, dir, filter);
}

QString FileDialog::getSaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return askFile(true, caption, dir, filter);
}
