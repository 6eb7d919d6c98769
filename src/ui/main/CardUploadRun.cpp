/*
 * Uploads cards to a list of controller IDs one at a time. next() advances m_index and asks
 * ClientThread to upload to that controller, with this object's handle as the result receiver,
 * then arms m_guard. onResult, the guard's time-out or failed() then move on to the next
 * controller. A controller whose request cannot be sent is logged and skipped within the same
 * loop. m_index also serves as the running flag: -1 means idle, and finish() resets it and emits
 * finished.
 */
#include "ui/main/CardUploadRun.h"

#include "app/LinkTexts.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "platform/ResStrings.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

namespace {
// A controller with many cards can take minutes; past this the run goes on.
constexpr int kAnswerLimitMs = 5 * 60 * 1000;
} // namespace

TCardUploadRun::TCardUploadRun(LogFn log, QObject* parent) : TResultObject(parent), m_log(std::move(log))
{
    m_guard.setSingleShot(true);
    m_guard.setInterval(kAnswerLimitMs);
    // No answer within the guard interval counts as a failure for the current controller, and the
    // run moves on.
    connect(&m_guard, &QTimer::timeout, this, [this] { failed(ResStr(Rs::CardUploadNoAnswer)); });
    connect(&LinkStatus(), &TLinkStatus::connectionChanged, this, [this](bool up) {
        if (up || !running())
            return;
        // A link that goes down mid-run ends the whole run, not just the current controller;
        // link-up events and an idle run are ignored.
        m_log(ResStr(Rs::CardUploadLinkLost).arg(m_controllers.at(m_index)), 3);
        finish();
    });
}

bool TCardUploadRun::start(const QList<quint32>& controllers, bool numbered)
{
    if (running() || controllers.isEmpty())
        return false;
    m_controllers = controllers;
    m_numbered = numbered;
    // Set to -1 so that the pre-increment in next() starts at index 0.
    m_index = -1;
    next();
    return true;
}

void TCardUploadRun::next()
{
    m_guard.stop();
    while (++m_index < m_controllers.size()) {
        QString line = ResStr(Rs::LoadingCards);
        if (m_numbered)
            line += QStringLiteral(": %1 / %2").arg(m_index + 1).arg(m_controllers.size());
        m_log(line, 4);
        // With no ClientThread, or when the request is not sent, the controller is logged as
        // failed and the loop tries the next one without waiting.
        if (ClientThread && ClientThread->RFID_Card_Upload(m_controllers.at(m_index), handle(), 0, QString())) {
            m_guard.start();
            return;
        }
        m_log(ResStr(Rs::CardUploadFailed).arg(m_controllers.at(m_index)).arg(ResStr(Rs::CannotConnect)), 3);
    }
    finish();
}

void TCardUploadRun::onResult(const QString& name, int code)
{
    if (!running())
        return;
    // A Duplicate leaves the guard running and the index unchanged.
    if (code == ResultCode::Duplicate)
        return; // the same load is still on its way
    // A time-out result is recognised by its name rather than by the upload UID prefix, so it is
    // checked first.
    if (name == QLatin1String("timeout")) {
        failed(ResultFailureText(code));
        return;
    }
    // Results of other requests that reach this receiver are ignored.
    if (!name.startsWith(QLatin1String(Uid::rfidcardupload)))
        return;
    if (code != ResultCode::Ready) {
        failed(ResultFailureText(code));
        return;
    }
    m_log(ResStr(Rs::CardUploadDone), 4);
    // The count shown is the reported count minus one.
    const TResultEvent* notice = currentNotice();
    const quint32 n = notice ? notice->data.count : 0;
    // For example, a reported count of 5 logs 4 cards at level 1; a count of 0 or 1, or no notice,
    // logs 0 at level 3.
    if (n < 2)
        m_log(ResStr(Rs::CardsLoaded).arg(0), 3);
    else
        m_log(ResStr(Rs::CardsLoaded).arg(n - 1), 1);
    next();
}

void TCardUploadRun::failed(const QString& reason)
{
    m_log(ResStr(Rs::CardUploadFailed).arg(m_controllers.at(m_index)).arg(reason), 3);
    next();
}

void TCardUploadRun::finish()
{
    m_guard.stop();
    m_index = -1;
    m_controllers.clear();
    Q_EMIT finished();
}
