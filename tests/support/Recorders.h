#pragma once
// Recording fakes for tests: what the link tells the windows, and a window
// that records the result notices it receives.
#include "link/LinkStatus.h"
#include "model/MessageQueue.h"
#include "platform/ResultNotice.h"

#include <QList>
#include <QString>
#include <utility>

// Records what the link tells the windows (LinkStatus signals) for its
// lifetime, and wants the pushed events queued as a main window does.
class LinkRecorder : public QObject {
public:
    struct Line {
        QString text;
        int level;
        bool operator==(const Line&) const = default;
    };
    LinkRecorder()
    {
        TLinkStatus& s = LinkStatus();
        connect(&s, &TLinkStatus::logLine, this, [this](const QString& t, int l) { lines.append({t, l}); });
        connect(&s, &TLinkStatus::connectionChanged, this, [this] { ++repaints; });
        connect(&s, &TLinkStatus::receivingChanged, this, [this] { ++repaints; });
        connect(&s, &TLinkStatus::serverVersionChanged, this, [this](const QString& v) { serverVersion = v; });
        connect(&s, &TLinkStatus::invalidCredential, this, [this] { ++invalidCredential; });
        connect(&s, &TLinkStatus::sessionExpired, this, [this] { ++sessionExpired; });
        MessageQueueList().setLogEventsWanted(true);
    }
    ~LinkRecorder() override { MessageQueueList().setLogEventsWanted(false); }
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;

    // Log lines with this exact text.
    int count(const QString& text) const
    {
        int n = 0;
        for (const Line& l : lines)
            n += l.text == text;
        return n;
    }

    QList<Line> lines;
    int repaints = 0; // changes of the connection or receive indicator
    QString serverVersion;
    int invalidCredential = 0;
    int sessionExpired = 0;
};

// A registered window that records every notice (name lower-cased, code).
// Notices are posted events: wait for them with QTRY_COMPARE(r.results.size(), n).
class ResultRecorder : public TResultObject {
public:
    using Result = std::pair<QString, int>;
    explicit ResultRecorder(QObject* parent = nullptr) : TResultObject(parent) {}
    void onResult(const QString& name, int code) override
    {
        results.append({name, code});
        counts.append(currentNotice() ? currentNotice()->data.count : 0);
    }
    QList<Result> results;
    QList<quint32> counts; // the answer's COUNT each notice carried
};
