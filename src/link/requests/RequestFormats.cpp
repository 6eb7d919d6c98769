/*
 * Turns request values into the text forms the server reads: dates and times (with an invalid
 * value replaced by the zero date-time), reals in fixed notation, the setup block as hex, pictures
 * as wrapped Base64 and the department tree as JSON. It also holds the two checks that guard texts
 * the server places into its own queries. No function keeps state.
 */
#include "link/requests/RequestFormats.h"

#include "wire/JsonWriter.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {
const QDate kZeroDate(1899, 12, 30);

QDate dateOrZero(const QDate& d)
{
    return d.isValid() ? d : kZeroDate;
}

QTime timeOrZero(const QTime& t)
{
    return t.isValid() ? t : QTime(0, 0);
}
} // namespace

namespace RequestFormat {

QString Date(const QDate& d)
{
    return dateOrZero(d).toString(QStringLiteral("dd.MM.yyyy"));
}

bool IsZeroDate(const QDate& d)
{
    return !d.isValid() || d == QDate(1899, 12, 30);
}

QString Time(const QTime& t)
{
    return timeOrZero(t).toString(QStringLiteral("HH:mm:ss"));
}

QString DateTime(const QDateTime& dt)
{
    return Date(dt.date()) + QLatin1Char(' ') + Time(dt.time());
}

QString AbonamentStart(const QDateTime& dt)
{
    return dateOrZero(dt.date()).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           Time(dt.time());
}

QByteArray Real(double v)
{
    if (!std::isfinite(v))
        return QByteArrayLiteral("0.0");
    // Fixed notation with the fewest digits that read back to the same value;
    // never an exponent (the server reads a number with a fraction).
    char buf[400];
    // With fixed format and no precision, to_chars gives the shortest digits that read back
    // exactly. The buffer holds the fixed form of any finite double; the smallest subnormal needs
    // about 330 characters. Example: 1e5 gives "100000", so ".0" is appended below.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    QByteArray s(buf, qsizetype(r.ptr - buf));
    if (!s.contains('.'))
        s += ".0";
    return s;
}

qint64 IntOrZero(const QString& text)
{
    bool ok = false;
    // Blanks around the text are trimmed first. Any other character, or a value outside qint64,
    // fails the conversion and yields 0: " 42 " gives 42, while "4x" gives 0.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

QString RomSetup(const QByteArray& bytes)
{
    QByteArray block = bytes.left(256);
    // left() caps the block at 256 bytes, so the padding count is never negative. For example, 3
    // input bytes get 253 zero bytes, which makes 512 hex digits.
    block.append(QByteArray(256 - block.size(), '\0'));
    return QStringLiteral("\\x") + QString::fromLatin1(block.toHex().toUpper());
}

QString PictureBase64(const QImage& image)
{
    if (image.isNull())
        return QString();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return QString();
    const QByteArray b64 = bmp.toBase64();
    QByteArray lines;
    lines.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            lines.append("\r\n");
        lines.append(b64.mid(i, 76));
    }
    return QString::fromLatin1(lines);
}

QString DepartmentsChr(const QList<TReqDepartmentNode>& nodes,
                       const QList<TReqDepartmentInfo>& departments)
{
    if (nodes.isEmpty())
        return QString();
    // Index of each node among the children of its parent.
    QList<int> siblingIndex(nodes.size(), 0);
    QHash<int, int> childCount;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        int parent = nodes[i].ParentIndex;
        if (parent < 0 || parent >= i)
            parent = -1; // a parent must come before its children
        // Each parent index, with -1 for top nodes, has its own counter, so ID is the node's
        // position among its siblings and not a unique number. For parents -1, 0, 0, -1 the IDs
        // are 0, 0, 1, 1. A parent index that does not point at an earlier node makes the node a
        // top node, both here and in the loop below.
        siblingIndex[i] = childCount[parent]++;
    }
    TJsonWriter w;
    w.beginArray();
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const TReqDepartmentNode& n = nodes[i];
        const int parent = (n.ParentIndex >= 0 && n.ParentIndex < i) ? n.ParentIndex : -1;
        w.beginObject();
        w.field("ID", siblingIndex[i]);
        w.field("NAME", n.Name);
        w.field("ID_DEPARTMENT", n.ID_Department);
        w.field("PARENT_ID", parent < 0 ? qint64(-1) : nodes[parent].ID_Department);
        for (const TReqDepartmentInfo& d : departments) {
            if (d.ID_Department == n.ID_Department) {
                w.field("COST_CENTER", d.Cost_Center);
                w.field("TYPE", d._Type);
                break;
            }
        }
        w.endObject();
    }
    w.endArray();
    return w.takeString();
}

bool IsBareFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return false;
    return true;
}

bool IsIdList(const QString& text)
{
    // The optional group must start with a digit. So "1, 2 ,3," and "" pass, but "," and "1;2"
    // fail.
    static const QRegularExpression re(
        QStringLiteral("^ *(?:[0-9]+(?: *, *[0-9]+)* *,?)? *$"));
    return re.match(text).hasMatch();
}

} // namespace RequestFormat
