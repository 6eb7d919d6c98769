#pragma once
// Server address, port and answer time-out, with a trial connection on a
// socket of its own.
#include <QDialog>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace Ui {
class TfrmServerConnectionSettings;
}

class TfrmServerConnectionSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerConnectionSettings(QWidget* parent = nullptr);
    ~TfrmServerConnectionSettings() override;

    void setValues(const QString& ip, quint16 port, quint16 timeout);
    QString ip() const;
    quint16 port() const;
    quint16 timeout() const;

    // The trial connection gives up after this long (a connect can hang for minutes).
    static constexpr int TestTimeoutMs = 5000;
    bool testRunning() const { return m_testing; }

private:
    void btnTestClick();
    void testFinished(bool ok);

    std::unique_ptr<Ui::TfrmServerConnectionSettings> ui;
    QTcpSocket m_test;
    QTimer m_testTimer;
    bool m_testing = false;
};
