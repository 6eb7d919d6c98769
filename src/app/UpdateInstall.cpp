/*
 * Receives a program update file by file, checks its signatures and puts it in place of the
 * running program. take() stores each of the four wanted files (the program, the language file and
 * a signature for each) as a part file. verify() checks both parts against the public key. swap()
 * then moves the live files to backups and the parts into their places, undoing its renames when a
 * step fails, while discardParts() drops the parts instead. The free functions keep the updater
 * port in the settings and decode the release public key.
 */
#include "app/UpdateInstall.h"

#include "app/DM.h"
#include "app/Settings.h"
#include "platform/ReleaseSignature.h"
#include "platform/ResStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <utility>

namespace {
// Prefix of every name asked from the server, so serverNames() gives "Client\Quorvel.ntd" for the
// language file.
const QString kServerFolder = QStringLiteral("Client\\");

QString sigName(const QString& bare)
{
    return bare + QLatin1String(ReleaseSignature::kSignatureExtension);
}

bool readAll(const QString& path, QByteArray* out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    // A read error after a successful open also fails, so verify() never checks a partly read
    // file.
    return f.error() == QFileDevice::NoError;
}
} // namespace

TUpdatePlace TUpdatePlace::ofProgram(const QString& programPath)
{
    const QFileInfo fi(programPath);
    TUpdatePlace p;
    p.folder = fi.absolutePath();
    // The folder always ends in '/', whatever absolutePath() returned.
    if (!p.folder.endsWith(QLatin1Char('/')))
        p.folder += QLatin1Char('/');
    p.program = fi.fileName();
    p.language = QStringLiteral("Quorvel.ntd");
    return p;
}

TUpdatePlace TUpdatePlace::runningProgram()
{
    return ofProgram(QCoreApplication::applicationFilePath());
}

TUpdateInstall::TUpdateInstall(TUpdatePlace place) : m_place(std::move(place)) {}

QStringList TUpdateInstall::wanted() const
{
    return {m_place.program, sigName(m_place.program), m_place.language, sigName(m_place.language)};
}

QStringList TUpdateInstall::serverNames() const
{
    QStringList out;
    for (const QString& bare : wanted())
        out << kServerFolder + bare;
    return out;
}

QString TUpdateInstall::bareName(const QString& fileName)
{
    // Either separator counts, so "Client\x" and "a/b/x" both give "x"; a name with neither is
    // kept whole.
    const qsizetype cut = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? fileName.mid(cut + 1) : fileName;
}

TUpdateInstall::Take TUpdateInstall::take(const QString& fileName, const QByteArray& data, qint64 size,
                                          QString* error)
{
    const QString bare = bareName(fileName);
    if (bare.isEmpty() || !wanted().contains(bare))
        return Take::NotRequested;
    if (data.isEmpty())
        return Take::Empty;
    // The size announced with the file must equal the bytes received: an announced 100 with 90
    // bytes gives SizeMismatch and nothing is written.
    if (size != data.size())
        return Take::SizeMismatch;
    QFile f(partPath(bare));
    // A failed open, short write or failed flush removes the half-written part, so a broken file
    // is never left for verify().
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush()) {
        if (error)
            *error = ResStr(Rs::UpdateSaveFailed).arg(QDir::toNativeSeparators(f.fileName()), f.errorString());
        f.close();
        f.remove();
        return Take::WriteFailed;
    }
    f.close();
    m_received.insert(bare); // a repeated answer replaces the file, it does not count twice
    return Take::Saved;
}

bool TUpdateInstall::verify(const QByteArray& publicKey, QString* error) const
{
    // Only the program and the language file are checked; each needs its part and its signature
    // part readable, the signature parsable and valid, else the first failing name is reported.
    for (const QString& bare : {m_place.program, m_place.language}) {
        QByteArray data, sigText;
        const bool read = readAll(partPath(bare), &data) && readAll(partPath(sigName(bare)), &sigText);
        const auto sig = read ? ReleaseSignature::ParseSignatureFile(sigText) : std::nullopt;
        if (!sig || !ReleaseSignature::Verify(publicKey, data, *sig)) {
            if (error)
                *error = ResStr(Rs::UpdateBadSignature).arg(bare);
            return false;
        }
    }
    return true;
}

bool TUpdateInstall::swap(QString* error)
{
    QStringList undo; // what could not be put back
    // Each done rename, to be reversed in the opposite order.
    QList<std::pair<QString, QString>> done;
    // Reverses the recorded renames, newest first: whatever now sits at the original name is
    // removed and the moved file is renamed back. Names that stay wrong go into undo for the
    // message. It always returns false, so callers return its result directly.
    auto fail = [&](const QString& from, const QString& to, const QString& why) {
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            // it->second now holds what was at it->first.
            if (QFileInfo::exists(it->first) && !QFile::remove(it->first))
                undo << QDir::toNativeSeparators(it->first);
            else if (!QFile::rename(it->second, it->first))
                undo << QDir::toNativeSeparators(it->second);
        }
        if (error) {
            // No target: from could not be removed; the same name: its mode could not be set.
            if (to.isEmpty())
                *error = ResStr(Rs::UpdateRemoveFailed).arg(QDir::toNativeSeparators(from), why);
            else if (to == from)
                *error = ResStr(Rs::UpdateModeFailed).arg(QDir::toNativeSeparators(from), why);
            else
                *error = ResStr(Rs::UpdateRenameFailed)
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why);
            *error += QLatin1Char('\n') + (undo.isEmpty() ? ResStr(Rs::UpdateNotChanged)
                                                          : ResStr(Rs::UpdateRollbackFailed)
                                                                .arg(undo.join(QStringLiteral(", "))));
        }
        return false;
    };
    auto move = [&](const QString& from, const QString& to) {
        QFile f(from);
        if (!f.rename(to))
            return fail(from, to, f.errorString());
        done.append({from, to});
        return true;
    };
    auto replaceBackup = [&](const QString& backup) {
        QFile old(backup);
        if (old.exists() && !old.remove())
            return fail(backup, QString(), old.errorString());
        return true;
    };

    const QString program = livePath(m_place.program);
    const QString language = livePath(m_place.language);
    // Read before the program is moved, so the new program keeps the old one's permissions plus
    // the execute bits set below.
    const QFileDevice::Permissions programMode =
        QFileInfo::exists(program) ? QFile::permissions(program) : QFileDevice::Permissions();

    // The program.
    if (!replaceBackup(programBackup()))
        return false;
    // Order: remove the old backup, rename the live program to the backup, rename the part to the
    // live name. A failure at any rename rolls back those already done, so the old program
    // returns.
    if (QFileInfo::exists(program) && !move(program, programBackup()))
        return false;
    if (!move(partPath(m_place.program), program))
        return false;
    const QFileDevice::Permissions exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;
    {
        QFile f(program);
        // Passing program as both names selects the mode message; both program renames are undone.
        if (!f.setPermissions(programMode | exec))
            return fail(program, program, f.errorString());
    }
    // The language file.
    if (!replaceBackup(languageBackup()))
        return false;
    // A failure in the language steps also reverses the program renames, because done holds every
    // rename of this call.
    if (QFileInfo::exists(language) && !move(language, languageBackup()))
        return false;
    if (!move(partPath(m_place.language), language))
        return false;
    // The signatures have done their work.
    QFile::remove(partPath(sigName(m_place.program)));
    // Removal results are ignored: both files are already in place.
    QFile::remove(partPath(sigName(m_place.language)));
    return true;
}

void TUpdateInstall::discardParts()
{
    // Removes all four parts, signatures included, and forgets what was received, so the next
    // download starts empty.
    for (const QString& bare : wanted())
        QFile::remove(partPath(bare));
    m_received.clear();
}

bool TUpdateInstall::folderWritable(const QString& folder)
{
    // The folder counts as writable only if a file can really be created there; the probe is
    // removed when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quorvel-write-test-XXXXXX")));
    return probe.open();
}

void KeepUpdaterPort(quint16 port)
{
    // Without the data module, or with the port unchanged, the configuration file is left alone.
    if (!DM || DM->Options.UpdaterPort == port)
        return;
    DM->Options.UpdaterPort = port;
    DM->writeSetting(Setting::UpdaterPort, port);
}

std::optional<QByteArray> UpdatePublicKey()
{
    // Without the data module the key's built-in default is used in place of the configured one.
    const QString text = DM ? DM->setting(Setting::UpdaterPublicKey) : QString::fromUtf8(Setting::UpdaterPublicKey.def);
    return ReleaseSignature::DecodeText(text.toLatin1(), ReleaseSignature::kPublicKeyBytes);
}
