#pragma once
// Compact JSON writer producing 7-bit ASCII only, with the escapes the server
// expects: \" \\ \/ \b \t \n \f \r, and every other character below 32 or
// above 127 as \uXXXX (upper-case hex of the UTF-16 code unit, so characters
// outside the BMP become two \u units). No white space between tokens.
//
//     TJsonWriter w;
//     w.beginObject().key("ID").value(id).key("NAME").value(name).endObject();
//     QByteArray text = w.take();
//
// Commas are placed automatically; the writer does not check that calls nest
// correctly (that is the caller's job, and the tests of each request show it).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <concepts>
#include <type_traits>

class TJsonWriter {
public:
    TJsonWriter() = default;
    explicit TJsonWriter(qsizetype reserve) { m_out.reserve(reserve); }

    TJsonWriter& beginObject();
    TJsonWriter& endObject();
    TJsonWriter& beginArray();
    TJsonWriter& endArray();

    // Member name; the next call writes its value.
    TJsonWriter& key(QStringView name);
    TJsonWriter& key(const QString& name) { return key(QStringView(name)); }
    TJsonWriter& key(const char* utf8Name);

    TJsonWriter& value(QStringView text);
    TJsonWriter& value(const QString& text) { return value(QStringView(text)); }
    TJsonWriter& value(const char* utf8Text);
    TJsonWriter& value(bool b);
    // Any integer type (signed or unsigned, up to 64 bits) as a plain decimal number.
    template <std::integral T>
        requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                 !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>)
    TJsonWriter& value(T v)
    {
        if constexpr (std::is_signed_v<T>)
            return writeSigned(static_cast<qint64>(v));
        else
            return writeUnsigned(static_cast<quint64>(v));
    }
    TJsonWriter& null();
    // Writes pre-formatted JSON text as it stands: a real number ("12.50"),
    // or a value already serialised by another writer. The caller vouches for it.
    TJsonWriter& raw(QByteArrayView json);

    // key(name).value(v) in one call.
    template <typename T>
    TJsonWriter& field(const char* name, const T& v)
    {
        key(name);
        return value(v);
    }
    TJsonWriter& rawField(const char* name, QByteArrayView json)
    {
        key(name);
        return raw(json);
    }

    const QByteArray& data() const { return m_out; }
    // The text written so far; the writer is empty afterwards and can be reused.
    QByteArray take();
    QString takeString() { return QString::fromLatin1(take()); }
    void clear();

    // Appends text to out as a quoted JSON string with the wire escapes.
    static void appendString(QByteArray& out, QStringView text);
    // A whole quoted string ("..." with escapes) for text.
    static QByteArray quoted(QStringView text);

private:
    void separate();
    TJsonWriter& writeSigned(qint64 v);
    TJsonWriter& writeUnsigned(quint64 v);

    QByteArray m_out;
    bool m_needComma = false;
    bool m_afterKey = false;
};
