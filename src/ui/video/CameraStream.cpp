/*
 * Builds RTSP stream addresses from a fixed table of path templates, one per camera type, and
 * keeps credentials out of texts. CameraStreamUrl fills {channel} into the chosen template, parses
 * the result under a placeholder host, then sets the real host, port and user info, and returns an
 * empty QUrl at the first failure. MaskCameraCredentials and IsCameraAuthError both work on error
 * and log texts from the player.
 */
#include "ui/video/CameraStream.h"

#include <QRegularExpression>
#include <iterator>

namespace {

// CameraStreamUrl takes the first row whose cameraType matches, so each type should appear once.
constexpr TCameraStreamPattern kPatterns[] = {
    {1, "Dahua", "/cam/realmonitor?channel={channel}&subtype=0"},
    {2, "TVT", "/chID={channel}&streamType=main"},
    {3, "HikVision", "/Streaming/Channels/{channel}01"},
};

} // namespace

const TCameraStreamPattern* CameraStreamPatterns(int* count)
{
    if (count)
        *count = int(std::size(kPatterns));
    return kPatterns;
}

QUrl CameraStreamUrl(quint8 cameraType, const QString& host, quint16 port, quint16 channel, const QString& user,
                     const QString& password)
{
    const QString address = host.trimmed();
    if (address.isEmpty() || port == 0)
        return {};
    for (const TCameraStreamPattern& p : kPatterns) {
        if (p.cameraType != cameraType)
            continue;
        // The path is built as text: the TVT path carries '&' and '=' in the
        // path itself, which must reach the camera unescaped.
        QString tail = QString::fromLatin1(p.pathAndQuery);
        tail.replace(QLatin1String("{channel}"), QString::number(channel));
        // The placeholder host lets StrictMode judge the path alone; the host typed by the
        // operator is checked separately by setHost. Example: type 1, channel 2 gives the tail
        // "/cam/realmonitor?channel=2&subtype=0".
        QUrl url(QStringLiteral("rtsp://placeholder") + tail, QUrl::StrictMode);
        if (!url.isValid())
            return {};
        url.setHost(address);
        if (!url.isValid() || url.host().isEmpty())
            return {};
        url.setPort(port);
        // With no user name the password is not set either, even when one was given.
        if (!user.isEmpty()) {
            url.setUserName(user, QUrl::DecodedMode);
            url.setPassword(password, QUrl::DecodedMode);
        }
        return url;
    }
    return {};
}

QString MaskCameraCredentials(const QString& text, const QString& password)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(((?:rtsp|rtsps|http|https)://)[^/\s@]*@)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1***@"));
    // Very short passwords would blank ordinary words; the URL rule above
    // still covers them wherever they travel inside an address.
    if (password.size() >= 3) {
        out.replace(password, QStringLiteral("***"));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
        // The percent-encoded form of the password is masked as well, without regard to case,
        // since the hex digits may appear in either case.
        if (encoded != password)
            out.replace(encoded, QStringLiteral("***"), Qt::CaseInsensitive);
    }
    return out;
}

bool IsCameraAuthError(const QString& errorText)
{
    // The \b boundaries stop 401 or 403 from matching inside longer numbers such as 4011.
    static const QRegularExpression auth(
        QStringLiteral(R"(unauthori[sz]ed|not authori[sz]ed|authentication|forbidden|\b401\b|\b403\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return auth.match(errorText).hasMatch();
}
