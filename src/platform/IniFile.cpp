/*
 * Keeps a profile file as its list of text lines. Reads scan those lines, writes edit or insert
 * single lines, and UpdateFile() joins them again with the file's own line ending. Section and key
 * lookups take the first match, ignoring letter case and surrounding blanks. findSection,
 * sectionEnd and findKey limit each key search to one section.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName)
{
    // A missing or unreadable file leaves no lines and m_existed false, so the first UpdateFile()
    // creates it.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_existed = true;
    const QByteArray bytes = f.readAll();
    QString text;
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes); // an old 8-bit file: keep every byte as it was
        m_eightBit = true;
    }
    // A leading byte-order mark is dropped so the first line can match as a section header;
    // UpdateFile() writes none.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One CRLF anywhere makes every line end with CRLF when written back.
    if (text.contains(QLatin1String("\r\n")))
        m_eol = QStringLiteral("\r\n");
    m_lines = text.split(QChar('\n'));
    for (QString& l : m_lines)
        if (l.endsWith(QChar('\r')))
            l.chop(1);
    // A final line break leaves an empty last element; it is written back as it was.
}

bool TIniFile::exists() const
{
    return QFileInfo::exists(m_fileName);
}

static bool isSectionLine(const QString& t)
{
    return t.startsWith(QChar('[')) && t.contains(QChar(']'));
}

// Example: "[ Main ] ; note" is a section line named "Main"; the name runs only to the first ']'.
static QString sectionName(const QString& t)
{
    return t.mid(1, t.indexOf(QChar(']')) - 1).trimmed();
}

int TIniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (isSectionLine(t) && sectionName(t).compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// For the last section this is m_lines.size().
int TIniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i].trimmed()))
        ++i;
    return i;
}

// Comment lines, lines without '=' and lines starting with '=' have no key.
QString TIniFile::keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QChar(';')) || t.startsWith(QChar('#')))
        return QString();
    const int eq = t.indexOf(QChar('='));
    if (eq <= 0)
        return QString();
    return t.left(eq).trimmed();
}

int TIniFile::findKey(int sectionLine, const QString& key) const
{
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (keyOf(m_lines[i]).compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> TIniFile::value(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const int k = findKey(s, key);
    if (k < 0)
        return std::nullopt;
    const QString& line = m_lines[k];
    // Only the first '=' splits the line, so a value may itself contain '='. Example: Name = "a b"
    // gives a b; a single quote character alone is kept.
    QString v = line.mid(line.indexOf(QChar('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

std::optional<qint64> TIniFile::parseInteger(const QString& text)
{
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        neg = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    // Example: "-$1F" gives -31 and "+0x10" gives 16. Any other character, such as an inner blank
    // or a non-ASCII digit, makes the text unreadable, and so does a value that overflows
    // toLongLong.
    for (QChar c : t)
        if (!(base == 10 ? c.isDigit() : isxdigit(c.toLatin1())) || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return neg ? -v : v;
}

qint64 TIniFile::ReadInteger(const QString& section, const QString& key, qint64 def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    return parseInteger(*v).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // Example: "2" reads as true, "0" as false, and "yes" gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QChar('=') + value;
    int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after one blank line when the file has text.
        while (!m_lines.isEmpty() && m_lines.last().trimmed().isEmpty())
            m_lines.removeLast();
        if (!m_lines.isEmpty())
            m_lines.append(QString());
        m_lines.append(QChar('[') + section + QChar(']'));
        m_lines.append(line);
        m_lines.append(QString()); // the file ends with a line break
        m_dirty = true;
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        const QString& old = m_lines[k];
        // Keep the key's spelling and the spacing before the value as they were.
        int pos = old.indexOf(QChar('=')) + 1;
        while (pos < old.size() && (old[pos] == ' ' || old[pos] == '\t'))
            ++pos;
        const QString newLine = old.left(pos) + value;
        // An unchanged value leaves m_dirty alone, so UpdateFile() can skip writing.
        if (newLine != old) {
            m_lines[k] = newLine;
            m_dirty = true;
        }
        return;
    }
    // A new key goes after the section's last non-blank line.
    int at = sectionEnd(s);
    // Blank lines that end the section stay in front of the next header.
    while (at > s + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
    m_dirty = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint64 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TIniFile::text() const
{
    return m_lines.join(m_eol);
}

bool TIniFile::UpdateFile()
{
    // A file that did not exist at load is written even without changes.
    if (!m_dirty && m_existed)
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QString t = text();
    // Latin-1 only for a file read as 8-bit text whose characters all still fit one byte;
    // otherwise UTF-8.
    bool latin1 = m_eightBit;
    for (QChar c : t)
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    f.write(latin1 ? t.toLatin1() : t.toUtf8());
    // On any failure m_dirty stays as it was, so a later call tries again.
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_dirty = false;
    m_existed = true;
    return true;
}
