#pragma once
// The camera link: one IP camera of a controller (bollard), streamed live
// into a panel of the main window. The camera's standard RTSP stream is played
// with Qt Multimedia; the stream address follows the camera type
// (CameraStream.h).
//
// Everything runs on the GUI thread and nothing waits: Stream() starts the
// connection and returns, and the state, the pictures and the log lines
// follow as signals. A camera that refuses the credentials is not asked
// again (repeated wrong passwords lock camera accounts); any other failure is
// tried again after a short pause, up to kMaxAttempts in a row.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>

class QMediaPlayer;
class QVideoFrame;
class QVideoSink;
class TVideoPanel;

class TDahuaCamera : public QObject {
    Q_OBJECT
public:
    enum class TState {
        Idle,        // not streaming
        Connecting,  // an attempt runs, no picture yet
        Playing,     // pictures arrive
        Retrying,    // an attempt failed; the next one starts after a pause
        Unreachable, // every attempt failed
        Refused,     // the camera refused the user name or password
        Unsupported, // no stream address for this camera, or no video playback here
    };
    Q_ENUM(TState)

    static constexpr int kMaxAttempts = 3;
    // Pause before attempt n + 1 is n times this.
    static constexpr int kRetryPauseMs = 1000;
    // An attempt (or a running stream) without a picture for this long has failed.
    static constexpr int kPictureTimeoutMs = 15000;

    TDahuaCamera(quint32 ControllerID, const QString& IP, quint16 Port, quint16 Channel, const QString& User,
                 const QString& Pass, quint8 CameraType = 1, QObject* parent = nullptr);
    ~TDahuaCamera() override; // stops the stream

    // Starts live play into the panel (stopping any play of this camera) and
    // returns its play handle, above 0; 0 when the camera cannot be played.
    qint32 Stream(TVideoPanel* panel);
    // Stops the play with this handle (nothing when it is not the current one).
    void StopStream(qint32 playHandle);

    const quint32 ControllerID;
    const quint16 Channel;
    const quint8 CameraType;
    // The current play handle; 0 while not streaming.
    qint32 RealPlayID() const { return m_playId; }
    // 1280 by 720 once a stream starts, then the size of the camera's pictures.
    int VideoWidth = 0;
    int VideoHeight = 0;

    TState state() const { return m_state; }
    // Attempts of the current series (1 to kMaxAttempts).
    int attempts() const { return m_attempt; }
    // "IP:port" and the channel, for texts; never carries credentials.
    QString displayName() const;
    // The reason of the last failure, with credentials masked.
    const QString& lastError() const { return m_lastError; }
    // The stream URL with its credentials masked (for texts and logs).
    QString maskedUrl() const;

signals:
    void stateChanged(TDahuaCamera::TState state);
    void attemptStarted(int attempt);
    // A line for the main window's log (text, level); credentials masked.
    void logLine(const QString& text, int level);
    void videoSizeChanged(const QSize& size);

private:
    void setState(TState s);
    void startAttempt();
    void failAttempt(const QString& reason, bool auth);
    void dropPlayer();
    void onFrame(const QVideoFrame& frame);
    void showStateInPanel();

    QString m_ip;
    quint16 m_port;
    QString m_user;
    QString m_pass;
    QUrl m_url;
    TState m_state = TState::Idle;
    qint32 m_playId = 0;
    int m_attempt = 0;
    QString m_lastError;
    QPointer<TVideoPanel> m_panel;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QTimer m_retry;
    QTimer m_watchdog;
};
