#pragma once
// The release the stand-in server offers for the clients' online update
// (quorvel-server --offer-update FOLDER). The folder holds the release files
// (the program, its language file and their ".sig" signatures) and a file
// VERSION whose first line is the version they make up.
//
// The version check answers that version when it is newer than the client's,
// else an empty VERSION ("no update"). A download names a file by its bare
// name, optionally after the clients' folder "Client\"; only a plain file
// lying in the folder itself is sent. Names with a folder of either kind,
// "." or "..", a leading dot or an absolute path are refused. Without an
// offered folder there is no update and nothing to download.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Update {

// The error of a download while no release is offered ("not available in
// this server version"); a refused or unknown name gets 5.
inline constexpr int kErrorNoRelease = 4;

// Offers the release in folder (empty: none). One folder per process.
void Offer(const QString& folder);
QString OfferedFolder();
// The first line of the folder's VERSION file; empty when there is none.
QString OfferedVersion();

// Body of the version answer for a client running clientVersion.
QByteArray CheckAnswer(const QString& clientVersion);

// The path of the offered file a download asks for; nothing when the name is
// refused, no folder is offered or no such file lies in it.
std::optional<QString> OfferedFile(const QString& requestedName);
// Body of the download answer: FILENAME as asked, DATA (Base64) and SIZE.
QByteArray DownloadAnswer(const QString& requestedName, const QByteArray& data);

} // namespace Update
