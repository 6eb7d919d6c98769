#pragma once
// A plain window shown after start-up while the sign-in and main windows are
// not part of the program yet: it shows the link state and the log lines.
#include "platform/MainHooks.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

class TStartWindow : public QMainWindow, public IMainWindowHooks {
    Q_OBJECT
public:
    explicit TStartWindow(QWidget* parent = nullptr);
    ~TStartWindow() override;

    void Log(const QString& text, int level) override;
    void RepaintStatus() override;
    void SetServerVersionText(const QString& text) override;
    void OnInvalidCredential() override {}
    void OnSessionExpired() override {}

private:
    QPlainTextEdit* m_log;
    QLabel* m_link;
    QLabel* m_version;
};
