/*
 * Routes every input box through one place. An answer set in advance with setNextAnswer() is
 * returned once and then dropped; otherwise the installed presenter, or a QInputDialog, asks.
 * Every box asked is recorded in g_history.
 */
#include "ui/common/InputBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace {
InputBox::Presenter g_presenter;
// The outer optional tells whether an answer was set in advance; the inner one is that answer,
// where nothing means cancel.
std::optional<std::optional<QString>> g_next;
QList<InputBox::Asked> g_history;

std::optional<QString> presentDialog(const InputBox::Asked& a)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), a.caption, a.prompt,
                                               a.masked ? QLineEdit::Password : QLineEdit::Normal,
                                               a.value, &ok);
    // Cancel or closing the dialog gives nothing, while OK with an empty field gives an empty
    // string.
    if (!ok)
        return std::nullopt;
    return text;
}
} // namespace

void InputBox::setPresenter(Presenter p)
{
    g_presenter = std::move(p);
}

void InputBox::setNextAnswer(std::optional<QString> answer)
{
    g_next = std::move(answer);
}

std::optional<QString> InputBox::ask(const QString& caption, const QString& prompt, const QString& value)
{
    const Asked a{caption, prompt, value};
    g_history.append(a);
    if (g_next) {
        std::optional<QString> answer = *g_next;
        g_next.reset();
        return answer;
    }
    return g_presenter ? g_presenter(a) : presentDialog(a);
}

std::optional<QString> InputBox::askPassword(const QString& caption, const QString& prompt)
{
    Asked a{caption, prompt, QString()};
    a.masked = true;
    g_history.append(a);
    if (g_next) {
        std::optional<QString> answer = *g_next;
        g_next.reset();
        return answer;
    }
    return g_presenter ? g_presenter(a) : presentDialog(a);
}

const QList<InputBox::Asked>& InputBox::history()
{
    return g_history;
}

void InputBox::clearHistory()
{
    g_history.clear();
    g_next.reset();
}
