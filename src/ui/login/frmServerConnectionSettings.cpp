/*
 * Edits a server address, port and answer time-out, and lets the user try a TCP connection to that
 * address before accepting. btnTestClick starts a trial on the dialog's own socket and starts a
 * single-shot timer. Whichever fires first among the connected signal, the errorOccurred signal
 * and the timer reaches testFinished. The m_testing flag lets testFinished act only once per
 * trial: it closes the progress notice and shows the outcome.
 */
#include "ui/login/frmServerConnectionSettings.h"
#include "platform/ResStrings.h"

#include "app/Helpers.h"
#include "link/ClientThread.h"
#include "ui_frmServerConnectionSettings.h"

#include <QHostAddress>

TfrmServerConnectionSettings::TfrmServerConnectionSettings(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmServerConnectionSettings>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmServerConnectionSettings"));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnTest, &QPushButton::clicked, this, &TfrmServerConnectionSettings::btnTestClick);
    m_testTimer.setSingleShot(true);
    // A trial that has neither connected nor failed within TestTimeoutMs counts as failed.
    connect(&m_testTimer, &QTimer::timeout, this, [this] { testFinished(false); });
    connect(&m_test, &QTcpSocket::connected, this, [this] { testFinished(true); });
    connect(&m_test, &QTcpSocket::errorOccurred, this, [this] { testFinished(false); });
    // The dialog is at least 340 by 200 and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(340, 200)));
}

TfrmServerConnectionSettings::~TfrmServerConnectionSettings()
{
    // Once the socket's signals no longer reach this dialog, aborting it here calls none of the
    // trial handlers.
    m_test.disconnect(this);
    m_test.abort();
}

void TfrmServerConnectionSettings::setValues(const QString& ip, quint16 port, quint16 timeout)
{
    ui->eIP->setText(ip);
    ui->sePort->setValue(port);
    ui->seTimeout->setValue(timeout);
}

QString TfrmServerConnectionSettings::ip() const
{
    return ui->eIP->text().trimmed();
}

quint16 TfrmServerConnectionSettings::port() const
{
    return static_cast<quint16>(ui->sePort->value());
}

quint16 TfrmServerConnectionSettings::timeout() const
{
    return static_cast<quint16>(ui->seTimeout->value());
}

void TfrmServerConnectionSettings::btnTestClick()
{
    // Drops any earlier attempt so that the socket is unconnected before connectToHost is called
    // again.
    m_test.abort();
    m_testing = true;
    ShowProgressNotice(this, ResStr(Rs::Connecting), -1);
    m_testTimer.start(TestTimeoutMs);
    // A dotted IPv4 text is passed as a QHostAddress, so no name lookup is made; any other text
    // goes through the host-name lookup of connectToHost.
    if (IsIPv4Address(ip()))
        m_test.connectToHost(QHostAddress(ip()), port());
    else
        m_test.connectToHost(ip(), port());
}

void TfrmServerConnectionSettings::testFinished(bool ok)
{
    // Only the first of the three signals of a trial gets through; a later one, such as the timer
    // after an error, returns here.
    if (!m_testing)
        return;
    m_testing = false;
    m_testTimer.stop();
    // The connection was only a probe, so it is closed whatever the outcome.
    m_test.abort();
    CloseProgressNotice();
    if (ok)
        ShowMessageBox(ResStr(Rs::CaptionInformation), ResStr(Rs::ConnectionOk),
                       MessageBox::Kind::Information);
    else
        ShowMessageBox(ResStr(Rs::CaptionError),
                       ResStr(Rs::ConnectionFailed),
                       MessageBox::Kind::Error);
}
