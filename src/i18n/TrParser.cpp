/*
 * Reads and writes the language file. load picks the form by the file's extension. An .ntd file is
 * first deciphered, then unpacked by ZipEntry::readFirst, and the XML that results goes to
 * parseXml. parseXml builds a separate parser and copies it over this one only once the whole
 * document is accepted. save runs the reverse path: toXml, then for .ntd ZipEntry::write and
 * encipher. The cipher is a running key: each byte's key depends on the plain byte before it, so
 * both directions must start from kStartKey and walk the data in order.
 */
#include "i18n/TrParser.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <zlib.h>

// --- Values ---------------------------------------------------------------------

void TTrProperty::setValue(int language, const QString& text)
{
    // Out-of-range IDs are dropped without a message, so the list never grows past kMaxLanguageId
    // + 1 entries.
    if (language < 0 || language > TTrParser::kMaxLanguageId)
        return;
    // Gaps are filled with empty strings: setValue(3, t) on an empty list gives four entries, the
    // first three empty, and value() reads those back as no text.
    while (Values.size() <= language)
        Values.append(QString());
    Values[language] = text;
}

// --- Cipher -----------------------------------------------------------------------

QByteArray NtdCipher::decipher(const QByteArray& data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint16 key = kStartKey;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The key's high byte masks the byte. Decipher computes the plain byte first, while
        // encipher takes it from the input, so both feed the same plain value into the key update
        // and each undoes the other.
        const quint8 plain = quint8(data[i]) ^ quint8(key >> 8);
        out[i] = char(plain);
        // The cast cuts the result to 16 bits, so the key stays in quint16 range whatever the
        // product.
        key = quint16(((plain + (key & 0xFF)) % 256) * kMultiplier + kAddend);
    }
    return out;
}

QByteArray NtdCipher::encipher(const QByteArray& data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint16 key = kStartKey;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const quint8 plain = quint8(data[i]);
        out[i] = char(plain ^ quint8(key >> 8));
        key = quint16(((plain + (key & 0xFF)) % 256) * kMultiplier + kAddend);
    }
    return out;
}

// --- ZIP --------------------------------------------------------------------------

namespace {

// Assembles four bytes little-endian, as ZIP stores its numbers; the caller must keep at + 3
// inside the buffer.
quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// Negative window bits mean a raw deflate stream with no zlib header, as ZIP stores it. The call
// succeeds only when the stream ends and fills exactly the expected length, so a wrong size in the
// archive fails here.
bool inflateRaw(const QByteArray& in, qint64 expected, QByteArray& out)
{
    out = QByteArray(qsizetype(expected), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.total_out == uLong(expected);
    inflateEnd(&zs);
    return ok;
}

} // namespace

bool ZipEntry::readFirst(const QByteArray& zip, QByteArray& data, QString& error)
{
    // The general message is set first, so every early return below reports it; checks with a more
    // precise cause overwrite it.
    error = QStringLiteral("not a ZIP archive of one entry");
    // The end record: signature PK\5\6, searched from the end (it may carry a comment).
    constexpr qsizetype kEndSize = 22;
    if (zip.size() < kEndSize)
        return false;
    qsizetype end = -1;
    // Searches backwards from the last place the record can start, going at most 0xFFFF bytes
    // further back (the longest comment the record can carry); the match nearest the end wins.
    for (qsizetype at = zip.size() - kEndSize; at >= 0 && at >= zip.size() - kEndSize - 0xFFFF; --at) {
        if (le32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    // Offset 10 of the end record holds the total entry count; an archive with none is refused.
    if (end < 0 || le16(zip, end + 10) < 1)
        return false;
    // Offset 16 holds the start of the central directory, which must leave room for a whole
    // 46-byte central header before the end record.
    const qsizetype central = le32(zip, end + 16);
    if (central < 0 || central + 46 > end || le32(zip, central) != 0x02014b50)
        return false;
    // The central header holds the method at 10, the CRC at 16, the packed and unpacked sizes at
    // 20 and 24, and the local header's offset at 42.
    const quint16 method = le16(zip, central + 10);
    const quint32 crc = le32(zip, central + 16);
    const qint64 packed = le32(zip, central + 20);
    const qint64 size = le32(zip, central + 24);
    const qsizetype local = le32(zip, central + 42);
    if (local < 0 || local + 30 > central || le32(zip, local) != 0x04034b50)
        return false;
    // The data follows the 30-byte local header plus its name and extra field, whose lengths sit
    // at 26 and 28 of the local header itself.
    const qsizetype dataAt = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
    if (dataAt > central || packed > central - dataAt) {
        error = QStringLiteral("ZIP entry cut short");
        return false;
    }
    // Checked before unpacking, so a declared size cannot make inflateRaw allocate more than
    // kMaxEntryBytes.
    if (size > kMaxEntryBytes) {
        error = QStringLiteral("ZIP entry too large");
        return false;
    }
    const QByteArray packedBytes = zip.mid(dataAt, qsizetype(packed));
    QByteArray out;
    // Method 0 is stored (the bytes are the data, so both sizes must agree); method 8 is deflate.
    if (method == 0) {
        if (packed != size)
            return false;
        out = packedBytes;
    } else if (method == 8) {
        if (!inflateRaw(packedBytes, size, out)) {
            error = QStringLiteral("ZIP entry cannot be unpacked");
            return false;
        }
    } else {
        error = QStringLiteral("ZIP entry packed with an unknown method");
        return false;
    }
    // The CRC is taken over the unpacked bytes, so it catches damage in stored and deflated
    // entries alike.
    if (crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size())) != crc) {
        error = QStringLiteral("ZIP entry damaged (CRC)");
        return false;
    }
    // data is assigned only on success, so a failing call leaves the caller's buffer as it was.
    data = out;
    error.clear();
    return true;
}

QByteArray ZipEntry::write(const QString& name, const QByteArray& data)
{
    // The buffer is sized from compressBound with 64 bytes to spare, so one deflate call with
    // Z_FINISH writes the whole stream; total_out then gives the packed length.
    QByteArray packed(qsizetype(compressBound(uLong(data.size()))) + 64, Qt::Uninitialized);
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = uInt(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);

    const QByteArray fileName = name.toUtf8();
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray out;
    // The local and central headers share most fields, so one lambda writes both. The central one
    // adds the made-by version first, and the comment, disk, attribute and offset fields before
    // the name. The offset is 0 because the local header opens the archive.
    auto header = [&](bool central) {
        put32(out, central ? 0x02014b50 : 0x04034b50);
        if (central)
            put16(out, 20); // made by
        put16(out, 20);     // needed to extract
        put16(out, 0x0800); // names in UTF-8
        put16(out, 8);      // deflated
        put16(out, 0);      // time
        put16(out, 0x21);   // date: 1 January 1980
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(fileName.size()));
        put16(out, 0); // extra
        if (central) {
            put16(out, 0); // comment
            put16(out, 0); // disk
            put16(out, 0); // internal attributes
            put32(out, 0); // external attributes
            put32(out, 0); // offset of the local header
        }
        out.append(fileName);
    };
    header(false);
    out.append(packed);
    // The central directory starts right after the packed data; its start and size go into the end
    // record that follows it.
    const quint32 centralAt = quint32(out.size());
    header(true);
    const quint32 centralSize = quint32(out.size()) - centralAt;
    // End record: disk numbers 0, one entry on this disk and one in all, the central directory's
    // size and offset, and no comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    put32(out, centralSize);
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

// --- The file ---------------------------------------------------------------------

namespace {

// An attribute counts as true when it reads "true" in any case, or "1". Any other non-empty text
// is false, and an absent or blank one gives def.
bool attrBool(const QDomElement& e, const char* name, bool def)
{
    const QString v = e.attribute(QLatin1String(name)).trimmed();
    if (v.isEmpty())
        return def;
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

QDomElement section(const QDomElement& root, const char* name)
{
    return root.firstChildElement(QLatin1String(name));
}

QList<QDomElement> childrenOf(const QDomElement& e)
{
    QList<QDomElement> out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out.append(c);
    return out;
}

} // namespace

TTrParser::TTrParser()
{
    // A new parser holds one default language, so the list is never empty; parseXml keeps the same
    // rule.
    Languages.append(TTrLanguage{});
}

int TTrParser::maxLanguageId() const
{
    // Starting at 0 means negative IDs never lower the result.
    int m = 0;
    for (const TTrLanguage& l : Languages)
        m = qMax(m, int(l.ID));
    return m;
}

bool TTrParser::load(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = f.errorString();
        return false;
    }
    // Only the extension decides the form; the content is not examined, so an .ntd file renamed to
    // .xml fails in parseXml.
    const bool ntd = QFileInfo(fileName).suffix().compare(QLatin1String("ntd"), Qt::CaseInsensitive) == 0;
    return loadBytes(f.readAll(), ntd);
}

bool TTrParser::loadBytes(const QByteArray& bytes, bool ntd)
{
    if (!ntd)
        return parseXml(bytes);
    QByteArray xml;
    QString why;
    // All the bytes are deciphered first, and the ZIP reader then finds its records in the plain
    // bytes; its reason is appended to the refusal text.
    if (!ZipEntry::readFirst(NtdCipher::decipher(bytes), xml, why)) {
        m_lastError = notOurFileText() + QStringLiteral(" (") + why + QLatin1Char(')');
        return false;
    }
    return parseXml(xml);
}

bool TTrParser::parseXml(const QByteArray& xml)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(xml, &message, &line)) {
        m_lastError = notOurFileText() + QStringLiteral(" (line %1: %2)").arg(line).arg(message);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Qlxranslator")) {
        m_lastError = notOurFileText();
        return false;
    }
    if (root.attribute(QStringLiteral("Version")) != QLatin1String("0.0.1")) {
        m_lastError = versionText();
        return false;
    }
    // Everything is read into a separate parser and assigned over this one only at the end, so
    // every refusal above leaves the loaded file untouched. An empty ProjectName keeps the current
    // one.
    TTrParser next;
    next.ProjectName = section(root, "ProjectName").text();
    if (next.ProjectName.isEmpty())
        next.ProjectName = ProjectName;
    next.DRCFile = section(root, "DRCFile").text();
    next.Languages.clear();
    for (const QDomElement& e : childrenOf(section(root, "Languages"))) {
        TTrLanguage l;
        l.Desc = e.text();
        // IDs are clamped to 0..kMaxLanguageId: an ID of 300 becomes 255, and a missing or
        // unreadable one becomes 0.
        l.ID = qBound(0, e.attribute(QStringLiteral("ID")).toInt(), kMaxLanguageId);
        l.Visible = attrBool(e, "Visible", true);
        l.Code = e.attribute(QStringLiteral("Code"));
        next.Languages.append(l);
    }
    if (next.Languages.isEmpty())
        next.Languages.append(TTrLanguage{});
    for (const QDomElement& e : childrenOf(section(root, "Units")))
        next.Units.append(e.text());
    // Values beyond the languages of the file cannot be chosen: they are dropped.
    const int maxId = next.maxLanguageId();
    auto readEntry = [maxId](const QDomElement& e, TTrProperty& p) {
        p.Unit = e.attribute(QStringLiteral("Unit"));
        p.Literal = e.attribute(QStringLiteral("Literal"));
        p.Comment = e.attribute(QStringLiteral("Comment"));
        p.Translatable = attrBool(e, "Translatable", true);
        p.New = attrBool(e, "New", false);
        // Values sit under the entry's first child element, and each one's ID attribute names its
        // language. One whose ID fails to parse or exceeds maxId is skipped. For example, with
        // languages 0 and 5, a value with ID 7 is dropped, and one with ID 5 makes a list of six.
        for (const QDomElement& v : childrenOf(e.firstChildElement())) {
            bool ok = false;
            const int id = v.attribute(QStringLiteral("ID")).toInt(&ok);
            if (ok && id >= 0 && id <= maxId)
                p.setValue(id, v.text());
        }
    };
    for (const QDomElement& e : childrenOf(section(root, "Strings"))) {
        TTrResString s;
        readEntry(e, s);
        // A Context that is not a number reads as 0.
        s.Context = e.attribute(QStringLiteral("Context")).toUInt();
        next.ResStrings.append(s);
    }
    for (const QDomElement& e : childrenOf(section(root, "Properties"))) {
        TTrProperty p;
        readEntry(e, p);
        next.Properties.append(p);
    }
    // Cleared on next because next is what gets copied over this object.
    next.m_lastError.clear();
    *this = next;
    return true;
}

QByteArray TTrParser::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("Qlxranslator"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("0.0.1"));
    w.writeTextElement(QStringLiteral("ProjectName"), ProjectName);
    w.writeTextElement(QStringLiteral("DRCFile"), DRCFile);
    w.writeStartElement(QStringLiteral("Languages"));
    for (const TTrLanguage& l : Languages) {
        w.writeStartElement(QStringLiteral("Language"));
        w.writeAttribute(QStringLiteral("ID"), QString::number(l.ID));
        w.writeAttribute(QStringLiteral("Code"), l.Code);
        // Booleans are written as True/False; attrBool reads them back in any case.
        w.writeAttribute(QStringLiteral("Visible"), l.Visible ? QStringLiteral("True") : QStringLiteral("False"));
        w.writeCharacters(l.Desc);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Units"));
    for (const QString& u : Units)
        w.writeTextElement(QStringLiteral("Unit"), u);
    w.writeEndElement();
    // One lambda writes both entry kinds, and only run-time strings pass a context, so only they
    // carry the Context attribute. Values are written by index with empty gaps included, so their
    // IDs survive a save and a load.
    auto entry = [&w](const TTrProperty& p, const char* name, const quint32* context) {
        w.writeStartElement(QLatin1String(name));
        w.writeAttribute(QStringLiteral("Unit"), p.Unit);
        w.writeAttribute(QStringLiteral("Literal"), p.Literal);
        if (context)
            w.writeAttribute(QStringLiteral("Context"), QString::number(*context));
        w.writeAttribute(QStringLiteral("Comment"), p.Comment);
        w.writeAttribute(QStringLiteral("Translatable"), p.Translatable ? QStringLiteral("True") : QStringLiteral("False"));
        w.writeAttribute(QStringLiteral("New"), p.New ? QStringLiteral("True") : QStringLiteral("False"));
        w.writeStartElement(QStringLiteral("Values"));
        for (int id = 0; id < p.Values.size(); ++id) {
            w.writeStartElement(QStringLiteral("Value"));
            w.writeAttribute(QStringLiteral("ID"), QString::number(id));
            w.writeCharacters(p.Values.at(id));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    };
    w.writeStartElement(QStringLiteral("Strings"));
    for (const TTrResString& s : ResStrings)
        entry(s, "String", &s.Context);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Properties"));
    for (const TTrProperty& p : Properties)
        entry(p, "Property", nullptr);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool TTrParser::save(const QString& fileName) const
{
    const bool ntd = QFileInfo(fileName).suffix().compare(QLatin1String("ntd"), Qt::CaseInsensitive) == 0;
    const QByteArray xml = toXml();
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // An .ntd file is the XML zipped as a single entry named "xml", then enciphered, which is the
    // reverse of loadBytes.
    f.write(ntd ? NtdCipher::encipher(ZipEntry::write(QStringLiteral("xml"), xml)) : xml);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves the old file as it was.
    return f.commit();
}
