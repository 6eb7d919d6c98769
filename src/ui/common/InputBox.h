#pragma once
// The one-line input box ("Моля, въведете" with a prompt), behind a seam that
// tests answer in advance like the message boxes.
//
//     InputBox::setNextAnswer(QStringLiteral("Склад"));   // the next box returns this
//     InputBox::setNextAnswer(std::nullopt);              // the next box is cancelled
//
// Without an answer in advance the presenter runs (by default a modal
// QInputDialog over the active window).
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace InputBox {
struct Asked {
    QString caption;
    QString prompt;
    QString value; // the text the box opened with
    bool masked = false; // a password: typed characters are not shown
};
// Returns the text typed, or nothing when the operator cancelled.
using Presenter = std::function<std::optional<QString>(const Asked&)>;
void setPresenter(Presenter p);
void setNextAnswer(std::optional<QString> answer);
std::optional<QString> ask(const QString& caption, const QString& prompt, const QString& value = QString());
// The same box for a password: empty at the start, its characters masked, and
// what was typed is not kept in the history.
std::optional<QString> askPassword(const QString& caption, const QString& prompt);
// Every box asked for since the last clearHistory().
const QList<Asked>& history();
// Forgets the history and any answer given in advance.
void clearHistory();
} // namespace InputBox
