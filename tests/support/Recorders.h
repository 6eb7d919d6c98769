#pragma once
// Recording fakes for tests: a main window that records its log lines and
// repaints, and a window that records the result notices it receives.
#include "platform/MainHooks.h"
#include "platform/ResultNotice.h"

#include <QList>
#include <QString>
#include <utility>

// Installs itself as the main window's hooks for its lifetime.
class RecordingHooks : public IMainWindowHooks {
public:
    struct Line {
        QString text;
        int level;
        bool operator==(const Line&) const = default;
    };
    RecordingHooks() { MainHooks::set(this); }
    ~RecordingHooks() override
    {
        if (MainHooks::get() == this)
            MainHooks::set(nullptr);
    }
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    void Log(const QString& text, int level) override { lines.append({text, level}); }
    void RepaintStatus() override { ++repaints; }
    void SetServerVersionText(const QString& text) override { serverVersionText = text; }
    void OnInvalidCredential() override { ++invalidCredential; }
    void OnSessionExpired() override { ++sessionExpired; }

    // Log lines with this exact text.
    int count(const QString& text) const
    {
        int n = 0;
        for (const Line& l : lines)
            n += l.text == text;
        return n;
    }

    QList<Line> lines;
    int repaints = 0;
    QString serverVersionText;
    int invalidCredential = 0;
    int sessionExpired = 0;
};

// A registered window that records every notice (name lower-cased, code).
// Notices are posted events: wait for them with QTRY_COMPARE(r.results.size(), n).
class ResultRecorder : public TResultObject {
public:
    using Result = std::pair<QString, int>;
    explicit ResultRecorder(QObject* parent = nullptr) : TResultObject(parent) {}
    void onResult(const QString& name, int code) override { results.append({name, code}); }
    QList<Result> results;
};
