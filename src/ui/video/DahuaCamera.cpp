/*
 * Plays one camera's RTSP stream into a TVideoPanel and retries on failure. Stream ends any
 * earlier play, issues a new play ID and starts an attempt; each attempt builds a new QMediaPlayer
 * and QVideoSink, and every frame restarts a watchdog so that a silent stream counts as a failure.
 * failAttempt chooses between refused with no retry, a retry after a pause that grows with each
 * attempt, an immediate restart after a break in playing, and unreachable. setState shows each
 * state in the panel and emits stateChanged. StopStream acts only on the current play ID, and
 * without QUORVEL_HAVE_CAMERA, Stream reports that there is no playback.
 */
#include "ui/video/DahuaCamera.h"

#include "platform/ResStrings.h"
#include "ui/video/CameraStream.h"
#include "ui/video/VideoPanel.h"

#include <limits>

#ifdef QUORVEL_HAVE_CAMERA
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace {

qint32 nextPlayId()
{
    static qint32 last = 0;
    // IDs wrap from the largest qint32 back to 1, never to 0 or a negative value, because 0 means
    // "no play" to StopStream and to callers.
    last = last == std::numeric_limits<qint32>::max() ? 1 : last + 1;
    return last;
}

} // namespace

TDahuaCamera::TDahuaCamera(quint32 ControllerID_, const QString& IP, quint16 Port, quint16 Channel_,
                           const QString& User, const QString& Pass, quint8 CameraType_, QObject* parent)
    : QObject(parent), ControllerID(ControllerID_), Channel(Channel_), CameraType(CameraType_), m_ip(IP.trimmed()),
      m_port(Port), m_user(User), m_pass(Pass)
{
    // The URL is built once, here; an empty result makes every Stream call end as Unsupported.
    m_url = CameraStreamUrl(CameraType, m_ip, m_port, Channel, m_user, m_pass);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TDahuaCamera::startAttempt);
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(kPictureTimeoutMs);
    // The watchdog fires kPictureTimeoutMs after an attempt starts or after the last frame, and
    // that counts as an ordinary failure, not a refusal.
    connect(&m_watchdog, &QTimer::timeout, this, [this] { failAttempt(ResStr(Rs::CameraNoPicture), false); });
}

TDahuaCamera::~TDahuaCamera()
{
    StopStream(m_playId);
    dropPlayer();
}

QString TDahuaCamera::displayName() const
{
    return QStringLiteral("%1:%2/%3").arg(m_ip).arg(m_port).arg(Channel);
}

QString TDahuaCamera::maskedUrl() const
{
    return MaskCameraCredentials(m_url.toString(QUrl::FullyEncoded), m_pass);
}

qint32 TDahuaCamera::Stream(TVideoPanel* panel)
{
    // The earlier play is ended by this camera's own ID, so a second caller takes the stream over.
    // m_attempt restarts so that the new series counts from 1.
    StopStream(m_playId);
    m_panel = panel;
    m_attempt = 0;
    m_lastError.clear();
    if (!m_url.isValid() || m_url.isEmpty()) {
        m_lastError = ResStr(Rs::CameraNoAddress).arg(displayName());
        emit logLine(m_lastError, 3);
        setState(TState::Unsupported);
        return 0;
    }
#ifndef QUORVEL_HAVE_CAMERA
    m_lastError = ResStr(Rs::CameraNoPlayback);
    emit logLine(m_lastError, 3);
    setState(TState::Unsupported);
    return 0;
#else
    m_playId = nextPlayId();
    // These sizes are used until the first frame reports its real size in onFrame.
    VideoWidth = 1280;
    VideoHeight = 720;
    if (m_panel)
        m_panel->setVideoSize(QSize(VideoWidth, VideoHeight));
    startAttempt();
    return m_playId;
#endif
}

void TDahuaCamera::StopStream(qint32 playHandle)
{
    if (playHandle <= 0 || playHandle != m_playId)
        return;
    m_retry.stop();
    m_watchdog.stop();
    dropPlayer();
    m_playId = 0;
    setState(TState::Idle);
}

void TDahuaCamera::setState(TState s)
{
    // Setting the state it already has does nothing: no repeated panel text and no signal.
    if (m_state == s)
        return;
    m_state = s;
    showStateInPanel();
    emit stateChanged(s);
}

void TDahuaCamera::showStateInPanel()
{
    if (!m_panel)
        return;
    switch (m_state) {
    case TState::Idle:
    case TState::Playing:
        break;
    case TState::Connecting:
    case TState::Retrying:
        // A panel that already holds a picture keeps it, so a retry after a break leaves the last
        // frame on screen.
        if (!m_panel->hasPicture())
            m_panel->showText(ResStr(Rs::CameraConnecting).arg(displayName()));
        break;
    case TState::Unreachable:
    case TState::Refused:
    case TState::Unsupported:
        m_panel->showText(m_lastError);
        break;
    }
}

void TDahuaCamera::startAttempt()
{
#ifdef QUORVEL_HAVE_CAMERA
    dropPlayer();
    ++m_attempt;
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &TDahuaCamera::onFrame);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        const QString reason = MaskCameraCredentials(text, m_pass);
        failAttempt(reason, IsCameraAuthError(text));
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            failAttempt(ResStr(Rs::CameraStreamEnded), false);
    });
    setState(TState::Connecting);
    emit attemptStarted(m_attempt);
    // The watchdog starts before the source is set, so a player that never reports anything still
    // ends in failAttempt.
    m_watchdog.start();
    m_player->setSource(m_url);
    m_player->play();
#endif
}

void TDahuaCamera::failAttempt(const QString& reason, bool auth)
{
    // Failures count only while Connecting or Playing; reports arriving in Retrying, Refused,
    // Unreachable or Idle are dropped.
    if (m_playId == 0 || (m_state != TState::Connecting && m_state != TState::Playing))
        return; // a late report of an attempt already ended
    m_watchdog.stop();
    // The player is not freed inside its own signal; dropPlayer defers it.
    dropPlayer();
    m_lastError = reason;
    if (auth) {
        m_lastError = ResStr(Rs::CameraRefused).arg(displayName());
        emit logLine(m_lastError + QLatin1Char(' ') + ResStr(Rs::CameraAuthStopped), 3);
        setState(TState::Refused);
        return;
    }
    // A stream that played and broke off starts a new series of attempts.
    if (m_state == TState::Playing)
        m_attempt = 0;
    // The pause grows with the attempt number: attempt 2 waits 2 × kRetryPauseMs. Once m_attempt
    // reaches kMaxAttempts, the camera falls through to Unreachable.
    if (m_attempt > 0 && m_attempt < kMaxAttempts) {
        const int pause = kRetryPauseMs * m_attempt;
        QString shown = reason; // the text goes on after it with a full stop of its own
        while (shown.endsWith(QLatin1Char('.')))
            shown.chop(1);
        emit logLine(ResStr(Rs::CameraRetrying)
                         .arg(displayName(), shown)
                         .arg(pause / 1000)
                         .arg(m_attempt)
                         .arg(kMaxAttempts),
                     3);
        setState(TState::Retrying);
        m_retry.start(pause);
        return;
    }
    // m_attempt is 0 only after the Playing reset above; startAttempt raises it to 1, so the new
    // series again gets its full run of retries.
    if (m_attempt == 0) { // broke off while playing: try again at once
        setState(TState::Retrying);
        m_retry.start(0);
        return;
    }
    m_lastError = ResStr(Rs::CameraUnreachable).arg(displayName(), reason);
    emit logLine(m_lastError, 3);
    setState(TState::Unreachable);
}

void TDahuaCamera::dropPlayer()
{
#ifdef QUORVEL_HAVE_CAMERA
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_player) {
        // Signals are cut before stop(), so the player's own status changes while stopping cannot
        // reach failAttempt.
        m_player->disconnect(this);
        m_player->stop();
        m_player->setVideoSink(nullptr);
        m_player->deleteLater();
        m_player = nullptr;
    }
#endif
}

void TDahuaCamera::onFrame(const QVideoFrame& frame)
{
#ifdef QUORVEL_HAVE_CAMERA
    if (!frame.isValid())
        return;
    // Each valid frame restarts the watchdog.
    m_watchdog.start();
    if (m_state != TState::Playing) {
        setState(TState::Playing);
        emit logLine(ResStr(Rs::CameraPlaying).arg(displayName()), 0);
    }
    const QSize size = frame.size();
    // The panel and the videoSizeChanged signal are updated only when the size really changes.
    if (size.isValid() && (size.width() != VideoWidth || size.height() != VideoHeight)) {
        VideoWidth = size.width();
        VideoHeight = size.height();
        if (m_panel)
            m_panel->setVideoSize(size);
        emit videoSizeChanged(size);
    }
    // Pictures are converted only for a panel that can show them.
    if (m_panel && m_panel->isVisible())
        m_panel->setImage(frame.toImage());
#else
    Q_UNUSED(frame);
#endif
}
