#pragma once
// The base of every window: the operator right it needs, the ask-and-wait flow
// with the server, and result notices filtered to the window's own requests.
//
// Rights: a window that needs a right names it; canOpen() checks it against
// the signed-in operator and shows the rights message when it is missing.
// Whoever opens the window asks canOpen() first (OpenWindow() does).
//
// Ask and wait: ask(uid, send) runs send() (one request operation of the link,
// with handle() as HNDL) and, when it queued something, waits for the answer
// of that UID: the window shows a wait cursor and the busy widgets are
// disabled. The wait ends, and onAnswer() runs, when
//   - the answer arrives (code 0) or the server refuses it (its error code),
//   - the request times out or the link goes down (code 6, "timeout").
// Several asks may wait at once; a time-out ends the oldest. Nothing loops
// waiting: each step is an event. A refused duplicate (code 7) ends nothing:
// the first request is still on its way.
//
// Notices of other UIDs (answers sent to every window) go to onNotice().
#include "app/LinkTexts.h"
#include "platform/ResStrings.h"
#include "link/LinkStatus.h"
#include "platform/Dialogs.h"
#include "ui/common/ResultWindow.h"
#include "wire/Protocol.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// Whether the signed-in operator holds right (0: none needed); shows the
// rights message when not and showMessage is set.
bool OperatorHasRight(int right, bool showMessage);

template <class Base>
class TWindowBase : public TResultWindow<Base> {
public:
    explicit TWindowBase(QWidget* parent = nullptr, int right = 0)
        : TResultWindow<Base>(parent), m_right(right)
    {
        QObject::connect(&LinkStatus(), &TLinkStatus::connectionChanged, this, [this](bool on) {
            if (!on)
                endAllWaits();
        });
    }

    int requiredRight() const { return m_right; }
    bool canOpen(bool showMessage = true) const { return OperatorHasRight(m_right, showMessage); }

    // Runs send(); when it returns true, waits for the answer of uid (compared
    // lower-case; an answer whose UID starts with it ends the wait).
    bool ask(const QString& uid, const std::function<bool()>& send)
    {
        if (!send || !send())
            return false;
        m_waiting.append(uid.toLower());
        showBusy(true);
        return true;
    }
    bool waiting() const { return !m_waiting.isEmpty(); }
    bool waitingFor(const QString& uid) const { return m_waiting.contains(uid.toLower()); }
    QStringList pendingAsks() const { return m_waiting; }

    // Widgets disabled while the window waits (typically OK and the fields).
    void setBusyWidgets(const QList<QWidget*>& widgets)
    {
        m_busy.clear();
        for (QWidget* w : widgets)
            m_busy.append(w);
    }

    void onResult(const QString& name, int code) final
    {
        if (code == ResultCode::Duplicate)
            return;
        if (name == QLatin1String("timeout")) {
            if (m_waiting.isEmpty())
                return onNotice(name, code);
            const QString uid = m_waiting.takeFirst();
            finish(uid, ResultCode::Timeout);
            return;
        }
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (name.startsWith(m_waiting.at(i))) {
                const QString uid = m_waiting.takeAt(i);
                finish(uid, code);
                return;
            }
        }
        onNotice(name, code);
    }

protected:
    // The answer of an ask: code 0 ready, 6 time-out or link down, otherwise
    // the server's error code. The default shows what went wrong.
    virtual void onAnswer(const QString& uid, int code)
    {
        if (code != ResultCode::Ready)
            showFailure(code);
    }
    // A notice that no ask of this window waits for.
    virtual void onNotice(const QString& name, int code) {}

    // The message of a failed ask, in the operator's terms.
    static void showFailure(int code)
    {
        MessageBox::show(ResStr(Rs::CaptionError), ResultFailureText(code), MessageBox::Kind::Error);
    }

private:
    void finish(const QString& uid, int code)
    {
        if (m_waiting.isEmpty())
            showBusy(false);
        onAnswer(uid, code);
    }
    void endAllWaits()
    {
        while (!m_waiting.isEmpty())
            finish(m_waiting.takeFirst(), ResultCode::Timeout);
    }
    void showBusy(bool on)
    {
        if (on)
            this->setCursor(Qt::WaitCursor);
        else
            this->unsetCursor();
        for (const QPointer<QWidget>& w : m_busy)
            if (w)
                w->setEnabled(!on);
    }

    int m_right = 0;
    QStringList m_waiting;
    QList<QPointer<QWidget>> m_busy;
};
