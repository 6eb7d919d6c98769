#pragma once
// Seams for the modal message box, the progress notice and the file dialogs.
// The window library installs the real presenters at start-up; tests answer
// boxes in advance and read what was shown.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

namespace MessageBox {
enum class Kind { Information, Question, Warning, Error };
struct Shown {
    QString caption;
    QString text;
    Kind kind;
    int autoCloseSeconds;
};
// Shows the box; returns true when the operator pressed the affirmative button.
using Presenter = std::function<bool(const Shown&)>;
void setPresenter(Presenter p);
// The next box is not shown but answered with this value (tests).
void setNextAnswer(bool answer);
bool show(const QString& caption, const QString& text, Kind kind, int autoCloseSeconds = 0);
// Every box asked for since the last clearHistory(), shown or answered in advance.
const QList<Shown>& history();
void clearHistory();
} // namespace MessageBox

namespace ProgressNotice {
struct Presenter {
    std::function<void(QObject* owner, const QString& text, int maximum)> open;
    std::function<void(bool processEvents, int increment, const QString& text)> step;
    std::function<void()> close;
};
void setPresenter(Presenter p);
// Current state, for tests and for windows that ask whether a notice is open.
bool isOpen();
QString text();
int position();
int maximum();
} // namespace ProgressNotice

// The modeless wait window. maximum -1: no progress bar. A step text that
// begins with "+" is appended (without the "+") to the text the notice opened with.
void ShowProgressNotice(QObject* owner, const QString& text, int maximum = -1);
void StepProgressNotice(bool processEvents, int increment, const QString& text = QString());
void CloseProgressNotice();

namespace FileDialog {
// Returns the chosen file name, or an empty text when cancelled.
using Presenter = std::function<QString(bool save, const QString& caption, const QString& dir,
                                        const QString& filter)>;
void setPresenter(Presenter p);
void setNextFileName(const QString& name);
QString getOpenFileName(const QString& caption, const QString& dir, const QString& filter);
QString getSaveFileName(const QString& caption, const QString& dir, const QString& filter);
} // namespace FileDialog
