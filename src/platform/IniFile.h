#pragma once
// A profile (INI) file that keeps the file's text. Sections and keys match
// ignoring letter case; a write changes only the line of that key (or adds
// it), so comments, order, unknown keys and the other lines stay as they were.
#include <QString>
#include <QStringList>
#include <optional>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }
    bool exists() const;

    // The value's text with surrounding blanks (and one pair of enclosing quotes)
    // removed; nothing when the key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with "$" or "0x"; a missing or unreadable key gives def.
    qint64 ReadInteger(const QString& section, const QString& key, qint64 def) const;
    // True when the number is not 0; a missing or unreadable key gives def.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Parses an integer the way ReadInteger does; nothing when unreadable.
    static std::optional<qint64> parseInteger(const QString& text);

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint64 value);
    void WriteBool(const QString& section, const QString& key, bool value); // 1 or 0

    // Writes the text back when it changed. Returns false (and keeps the
    // changes in memory) when the file cannot be written.
    bool UpdateFile();
    QString errorString() const { return m_error; }
    QString text() const;

private:
    int findSection(const QString& section) const; // line index of "[section]" or -1
    int sectionEnd(int sectionLine) const;          // index after the section's last line
    int findKey(int sectionLine, const QString& key) const;
    static QString keyOf(const QString& line);

    QString m_fileName;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_dirty = false;
    bool m_existed = false;
    bool m_eightBit = false; // read as 8-bit text; written back the same way when it fits
    QString m_error;
};
