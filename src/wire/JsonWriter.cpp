/*
 * Builds compact JSON in one QByteArray through chained calls, escaping every string to 7-bit
 * ASCII. Each token writer first calls separate(), which reads two flags: m_afterKey, set by key()
 * so the value after it gets no comma, and m_needComma, set after each finished value or closing
 * bracket so the next sibling gets one. Opening brackets clear m_needComma. Strings pass through
 * appendEscapedUnits, which measures the text, grows the buffer once and writes in place.
 */
#include "wire/JsonWriter.h"

#include <charconv>
#include <cstring>

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// The escape for one UTF-16 code unit, or 0 when it is written as it stands.
inline char shortEscape(char16_t c)
{
    switch (c) {
    case u'"': return '"';
    case u'\\': return '\\';
    case u'/': return '/';
    case u'\b': return 'b';
    case u'\t': return 't';
    case u'\n': return 'n';
    case u'\f': return 'f';
    case u'\r': return 'r';
    default: return 0;
    }
}
} // namespace

// Length of one code unit once escaped.
template <typename Ch>
inline qsizetype escapedLength(Ch c)
{
    if (c >= 32 && c <= 127)
        return (c == '"' || c == '\\' || c == '/') ? 2 : 1;
    return shortEscape(static_cast<char16_t>(c)) ? 2 : 6;
}

// Escapes the code units [p, end) into out (without the quotes). Ch is char16_t
// for UTF-16 text or unsigned char for pure ASCII bytes. Measures first and
// writes into the grown buffer directly: one allocation per string.
template <typename Ch>
static void appendEscapedUnits(QByteArray& out, const Ch* p, const Ch* end)
{
    qsizetype extra = 0;
    for (const Ch* q = p; q < end; ++q)
        extra += escapedLength(*q);
    const qsizetype at = out.size();
    out.resize(at + extra);
    char* dst = out.data() + at;
    for (; p < end; ++p) {
        const Ch c = *p;
        // These branches must match escapedLength case by case so the writes exactly fill the
        // reserved bytes.
        if (c >= 32 && c <= 127 && c != '"' && c != '\\' && c != '/') {
            *dst++ = static_cast<char>(c);
        } else if (char e = shortEscape(static_cast<char16_t>(c))) {
            *dst++ = '\\';
            *dst++ = e;
        } else {
            const auto u = static_cast<char16_t>(c);
            *dst++ = '\\';
            *dst++ = 'u';
            *dst++ = kHex[(u >> 12) & 0xF];
            *dst++ = kHex[(u >> 8) & 0xF];
            *dst++ = kHex[(u >> 4) & 0xF];
            *dst++ = kHex[u & 0xF];
        }
    }
}

void TJsonWriter::appendString(QByteArray& out, QStringView text)
{
    out.append('"');
    appendEscapedUnits(out, text.utf16(), text.utf16() + text.size());
    out.append('"');
}

QByteArray TJsonWriter::quoted(QStringView text)
{
    QByteArray out;
    appendString(out, text);
    return out;
}

void TJsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // In beginObject().key("ID").value(1).key("N"), only the second key finds m_needComma set,
    // giving {"ID":1,"N":.
    if (m_needComma)
        m_out.append(',');
}

TJsonWriter& TJsonWriter::beginObject()
{
    separate();
    m_out.append('{');
    m_needComma = false;
    return *this;
}

TJsonWriter& TJsonWriter::endObject()
{
    m_out.append('}');
    // The closed container counts as a finished value of its parent.
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::beginArray()
{
    separate();
    m_out.append('[');
    m_needComma = false;
    return *this;
}

TJsonWriter& TJsonWriter::endArray()
{
    m_out.append(']');
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::key(QStringView name)
{
    separate();
    appendString(m_out, name);
    m_out.append(':');
    m_afterKey = true;
    return *this;
}

// Keys and literals are nearly always plain ASCII: escape those byte by byte
// and take the UTF-8 detour only for the rest.
static void appendUtf8String(QByteArray& out, const char* utf8)
{
    const size_t n = std::strlen(utf8);
    const auto* b = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] >= 128) {
            TJsonWriter::appendString(out, QString::fromUtf8(utf8, qsizetype(n)));
            return;
        }
    }
    out.append('"');
    appendEscapedUnits(out, b, b + n);
    out.append('"');
}

TJsonWriter& TJsonWriter::key(const char* utf8Name)
{
    separate();
    appendUtf8String(m_out, utf8Name);
    m_out.append(':');
    m_afterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::value(QStringView text)
{
    separate();
    appendString(m_out, text);
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::value(const char* utf8Text)
{
    separate();
    appendUtf8String(m_out, utf8Text);
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::value(bool b)
{
    separate();
    m_out.append(b ? "true" : "false");
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::null()
{
    separate();
    m_out.append("null");
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::raw(QByteArrayView json)
{
    separate();
    m_out.append(json);
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::writeSigned(qint64 v)
{
    separate();
    // 24 bytes hold the longest 64-bit decimal, which is 20 characters for the minimum, so
    // to_chars always succeeds here.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr - buf);
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::writeUnsigned(quint64 v)
{
    separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, r.ptr - buf);
    m_needComma = true;
    return *this;
}

QByteArray TJsonWriter::take()
{
    // clear() also resets both flags, so a reused writer starts without a leading comma.
    QByteArray out = std::move(m_out);
    clear();
    return out;
}

void TJsonWriter::clear()
{
    m_out = QByteArray();
    m_needComma = false;
    m_afterKey = false;
}
