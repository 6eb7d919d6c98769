#pragma once
// The files of one online update in the program folder: the downloaded
// release files kept as ".part" files, their signature check and the swap
// that puts them in place of the running files.
//
// Four files are asked from the server, each by "Client\" and its bare name:
// the program (the executable's own file name), its signature (the same name
// with ".sig"), the language file ("Quorvel.ntd") and its signature. An
// answer is kept only when the bare name of its FILENAME (whatever folder it
// names) is one of these four; it is saved as that name with ".part" in the
// program folder. Only when all four have arrived are the program and the
// language file checked against their signatures, and only then swapped:
//
//   program  -> program.pre       (the previous program, kept as backup)
//   language -> language.pre      ("Quorvel.ntd.pre": a name of its own)
//   *.part   -> the live names    (the new program made executable)
//
// Any failed step is reported and undone as far as possible; the caller
// restarts only after a complete swap.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct TUpdatePlace {
    QString folder;   // the program folder, with a trailing separator
    QString program;  // bare file name of the executable
    QString language; // bare file name of the language file

    // The running program: its folder and file name, and "Quorvel.ntd".
    static TUpdatePlace runningProgram();
    // A program at this path (tests, and the running program above).
    static TUpdatePlace ofProgram(const QString& programPath);
};

class TUpdateInstall {
public:
    explicit TUpdateInstall(TUpdatePlace place);

    const TUpdatePlace& place() const { return m_place; }
    // The four bare names, in the order they are asked for.
    QStringList wanted() const;
    // The names to ask the server for ("Client\" + bare name), same order.
    QStringList serverNames() const;

    enum class Take {
        Saved,        // kept as a ".part" file
        NotRequested, // its FILENAME names another file or only a folder
        Empty,        // no content
        SizeMismatch, // SIZE differs from the decoded length
        WriteFailed,  // the ".part" file could not be written (error says why)
    };
    // One download answer: FILENAME as sent, the decoded bytes, SIZE as sent.
    Take take(const QString& fileName, const QByteArray& data, qint64 size, QString* error = nullptr);
    // The bare name of a FILENAME (after the last "/" or "\").
    static QString bareName(const QString& fileName);

    // How many distinct requested files have been kept; all four: complete.
    int received() const { return int(m_received.size()); }
    bool complete() const { return received() == wanted().size(); }

    // Checks the program and the language file against their signatures
    // under publicKey (32 bytes). On failure error names the file.
    bool verify(const QByteArray& publicKey, QString* error) const;
    // Swaps the verified files in (see above). On failure error says what
    // failed; every rename done is undone as far as possible.
    bool swap(QString* error);
    // Deletes every ".part" file of this update.
    void discardParts();

    QString partPath(const QString& bare) const { return m_place.folder + bare + QStringLiteral(".part"); }
    QString livePath(const QString& bare) const { return m_place.folder + bare; }
    QString programBackup() const { return livePath(m_place.program) + QStringLiteral(".pre"); }
    QString languageBackup() const { return livePath(m_place.language) + QStringLiteral(".pre"); }

    // True when a file can be created in folder (tried, not guessed from
    // the permission bits: a package install under /opt or /usr is not).
    static bool folderWritable(const QString& folder);

private:
    TUpdatePlace m_place;
    QSet<QString> m_received;
};

// The update service's port from a version answer: kept in the run options
// and written to [Updater] Port at once when it changed.
void KeepUpdaterPort(quint16 port);

// The public key of the configuration ([Updater] PublicKey, its default the
// project's release key); nothing when the text is not a key.
std::optional<QByteArray> UpdatePublicKey();
