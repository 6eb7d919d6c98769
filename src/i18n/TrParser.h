#pragma once
// The language file: for every text of the program (window texts by window
// class and "Component.Property", run-time texts by number) its value in each
// language. Read from ".xml" (UTF-8 XML, root "Qlxranslator", version "0.0.1")
// or ".ntd" (the same XML as the only entry of a ZIP archive, enciphered byte
// by byte); both are read and written in memory only. Reading a file that is
// malformed, truncated or foreign fails with a message and changes nothing.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TTrLanguage {
    qint32 ID = 0;
    QString Desc;
    QString Code;
    bool Visible = true;
};

// One text and its values by language ID (an ID beyond the list: no value).
struct TTrProperty {
    QString Unit;    // the class of the window or frame, or the module of a run-time text
    QString Literal; // "Component.Property" or ".Property" for the window itself
    QString Comment;
    bool Translatable = true;
    bool New = false;
    QStringList Values;

    QString value(int language) const
    {
        return language >= 0 && language < Values.size() ? Values.at(language) : QString();
    }
    // Grows the list up to language (callers bound language by the language list).
    void setValue(int language, const QString& text);
};

// A run-time text: Context is its number in the program's table.
struct TTrResString : TTrProperty {
    quint32 Context = 0;
};

class TTrParser {
public:
    // The highest language ID a file may use: values of higher IDs are ignored.
    static constexpr int kMaxLanguageId = 255;

    TTrParser();

    // Reads the file (".ntd" by its extension, ignoring case, else XML). On
    // failure returns false, lastError() says why and the parser is as before.
    bool load(const QString& fileName);
    // The same from bytes already read.
    bool loadBytes(const QByteArray& bytes, bool ntd);
    // Writes the file (".ntd" enciphered and packed, else XML).
    bool save(const QString& fileName) const;
    QByteArray toXml() const;
    QString lastError() const { return m_lastError; }

    QString ProjectName;
    QString DRCFile;
    QList<TTrLanguage> Languages;
    QStringList Units;
    QList<TTrResString> ResStrings;
    QList<TTrProperty> Properties;

    // The highest language ID of the list (0 for an empty list).
    int maxLanguageId() const;

    // The messages of a refused file.
    static QString notOurFileText() { return QStringLiteral("Not an Qlxranslator project!"); }
    static QString versionText() { return QStringLiteral("Version mismatch! Expecting 0.0.1!"); }

private:
    bool parseXml(const QByteArray& xml);
    QString m_lastError;
};

// The cipher of ".ntd" files, with the program's own three values.
namespace NtdCipher {
inline constexpr quint16 kMultiplier = 40503;
inline constexpr quint16 kAddend = 11831;
inline constexpr quint16 kStartKey = 29891;
QByteArray decipher(const QByteArray& data);
QByteArray encipher(const QByteArray& data);
} // namespace NtdCipher

// A ZIP archive of one entry, in memory.
namespace ZipEntry {
// The largest entry read back (a language file is a few megabytes at most).
inline constexpr qint64 kMaxEntryBytes = 64 * 1024 * 1024;
// The data of the first entry; false with a message when the archive is not
// one this reader understands (stored or deflated, sizes within the archive,
// CRC as written).
bool readFirst(const QByteArray& zip, QByteArray& data, QString& error);
// An archive holding data as the one entry name, deflated.
QByteArray write(const QString& name, const QByteArray& data);
} // namespace ZipEntry
