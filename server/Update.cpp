/*
 * Holds the one release folder offered per process and builds the update answers from it:
 * CheckAnswer reads the version through OfferedVersion, and OfferedFile checks a requested name
 * before DownloadAnswer wraps that file's bytes.
 */
#include "Update.h"

#include "platform/ProgramVersion.h"
#include "wire/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Update {
namespace {
// Absolute path of the offered folder, empty when none; set only by Offer and read by every
// function below.
QString g_folder;
const QString kClientFolder = QStringLiteral("Client\\");
} // namespace

void Offer(const QString& folder)
{
    // Made absolute here so that the canonical comparison in OfferedFile always starts from a full
    // path.
    g_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString OfferedFolder()
{
    return g_folder;
}

QString OfferedVersion()
{
    if (g_folder.isEmpty())
        return {};
    QFile f(QDir(g_folder).filePath(QStringLiteral("VERSION")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Only a bounded first line is read, with the line end and surrounding blanks trimmed.
    return QString::fromUtf8(f.readLine(256)).trimmed();
}

QByteArray CheckAnswer(const QString& clientVersion)
{
    const QString offered = OfferedVersion();
    TJsonWriter w;
    w.beginObject();
    w.field("VERSION", ProgramVersion::IsNewer(offered, clientVersion) ? offered : QString());
    w.endObject();
    return w.take();
}

std::optional<QString> OfferedFile(const QString& requestedName)
{
    if (g_folder.isEmpty())
        return std::nullopt;
    QString name = requestedName;
    // Example: "client\quorvel.exe" becomes "quorvel.exe", since the prefix match ignores case.
    if (name.startsWith(kClientFolder, Qt::CaseInsensitive))
        name = name.mid(kClientFolder.size());
    // A leading dot covers "." and ".." as well as hidden names; the separators rule out
    // sub-folders, and the colon rules out drive paths.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return std::nullopt;
    if (name == QLatin1String("VERSION"))
        return std::nullopt;
    const QFileInfo fi(QDir(g_folder).filePath(name));
    // A plain file of the folder itself: a link that leads elsewhere is not.
    if (!fi.isFile() || fi.isSymLink())
        return std::nullopt;
    // The file's canonical parent must be the canonical offered folder itself, so a name that
    // resolves anywhere else is refused.
    if (QFileInfo(fi.canonicalPath()).canonicalFilePath() != QFileInfo(g_folder).canonicalFilePath())
        return std::nullopt;
    return fi.absoluteFilePath();
}

QByteArray DownloadAnswer(const QString& requestedName, const QByteArray& data)
{
    // Reserves about the Base64 size (four bytes for every three) plus room for the keys and SIZE.
    TJsonWriter w(data.size() * 4 / 3 + 128);
    w.beginObject();
    w.field("FILENAME", requestedName);
    // Base64 uses no character that JSON must escape, so it is written raw between quotes.
    w.key("DATA").raw(QByteArray('"' + data.toBase64() + '"'));
    w.field("SIZE", qint64(data.size()));
    w.endObject();
    return w.take();
}

} // namespace Update
