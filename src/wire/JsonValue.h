#pragma once
// The parsed form of one answer: a small ordered JSON value.
//
// Objects keep their members in the order received, duplicate keys included;
// numbers keep the literal text they had on the wire; strings are decoded.
// A JsonDocument owns every node of one parse in one flat buffer and keeps a
// reference to the bytes it parsed: strings without escapes, keys and number
// literals are read where they stand in those bytes, and only strings with
// escapes are decoded into a second buffer. Building a 10,000-element answer
// costs a handful of allocations and copies no text.
// JsonValue is a cheap view (document pointer + node index) and stays valid
// while its document lives. A view of something absent (a missing key, an
// index past the end) is "missing": every accessor on it answers with the
// caller's default, so readers never test before they read.
//
// Reading rules for records: a present value is read as text (string
// characters, or the literal digits of a number); integer conversions take a
// decimal integer with an optional sign and give the "bad" default when the
// text is not one or does not fit; a missing value gives the "missing" default.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JsonDocument;
class JsonBuilder;

namespace JsonDetail {
struct Node {
    // JsonValue::Type in the low bits, and where the texts are.
    quint8 type = 0;
    static constexpr quint8 kTypeMask = 0x0F;
    static constexpr quint8 kValueDecoded = 0x40; // value text in Storage::text, else input
    static constexpr quint8 kKeyDecoded = 0x80;   // key in Storage::text, else input
    // Array/Object: first child node and child count (children are contiguous).
    // Scalars: offset and length of the text.
    quint32 a = 0;
    quint32 b = 0;
    // Key of this node when it is the value of an object pair.
    quint32 keyOffset = 0;
    quint32 keyLength = 0;
};
struct Storage {
    std::vector<Node> nodes; // nodes[0] is a missing node; the root is last
    QByteArray input;        // the parsed bytes (shared with the caller when read in place)
    std::string text;        // strings and keys that had escapes, decoded

    const char* valueBase(const Node& n) const
    {
        return (n.type & Node::kValueDecoded) ? text.data() : input.constData();
    }
    const char* keyBase(const Node& n) const
    {
        return (n.type & Node::kKeyDecoded) ? text.data() : input.constData();
    }
};
} // namespace JsonDetail

class JsonValue {
public:
    enum Type : quint8 { Missing = 0, Null, Bool, Number, String, Array, Object };

    JsonValue() = default;

    Type type() const;
    bool isMissing() const { return type() == Missing; }
    bool exists() const { return type() != Missing; }
    bool isNull() const { return type() == Null; }
    bool isBool() const { return type() == Bool; }
    bool isNumber() const { return type() == Number; }
    bool isString() const { return type() == String; }
    bool isArray() const { return type() == Array; }
    bool isObject() const { return type() == Object; }
    bool isScalar() const;

    // Elements of an array, pairs of an object, 0 for anything else.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Element i of an array, or the value of pair i of an object.
    JsonValue at(qsizetype i) const;
    JsonValue operator[](qsizetype i) const { return at(i); }
    // Key of pair i of an object (UTF-8); empty for anything else.
    std::string_view keyAt(qsizetype i) const;
    QString keyTextAt(qsizetype i) const;

    // Value of the first pair with exactly this key; missing when none.
    JsonValue value(std::string_view key) const;
    JsonValue operator[](std::string_view key) const { return value(key); }
    JsonValue operator[](const char* key) const { return value(std::string_view(key)); }
    bool contains(std::string_view key) const { return value(key).exists(); }
    // The same, with ASCII letters compared ignoring case.
    JsonValue valueIgnoringCase(std::string_view key) const;
    bool containsIgnoringCase(std::string_view key) const
    {
        return valueIgnoringCase(key).exists();
    }

    // Text of a scalar as UTF-8: string characters, number literal, "true" or
    // "false"; empty for null, arrays, objects and missing values.
    std::string_view utf8() const;
    QString text() const;
    // text() when present, otherwise def.
    QString text(const QString& def) const { return exists() ? text() : def; }

    // The text the reading rules take a number from: "1" and "0" for the
    // literals true and false (a Boolean counts as a number), otherwise utf8().
    std::string_view numberText() const;

    // Decimal integer conversions of text().
    qint32 toInt(qint32 missing = 0, qint32 bad = 0) const;
    qint64 toInt64(qint64 missing = 0, qint64 bad = 0) const;
    // 64-bit conversion with the low-order 32 bits kept (card numbers, IDs).
    quint32 toLow32(quint32 missing = 0, quint32 bad = 0) const;
    // Real number with "." as decimal separator.
    double toDouble(double missing = 0, double bad = 0) const;

    // Strict conversions of a text; false when it is not a decimal integer
    // that fits (optional sign, digits only, no blanks).
    static bool parseInt64(std::string_view text, qint64& out);
    static bool parseInt32(std::string_view text, qint32& out);

    // Compact JSON text of this value (numbers as received, strings escaped minimally).
    QByteArray toJson() const;

    // Range-for over the elements of an array or the values of an object.
    class const_iterator {
    public:
        JsonValue operator*() const { return JsonValue(m_doc, m_parent).at(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        friend class JsonValue;
        const_iterator(const JsonDetail::Storage* d, quint32 p, qsizetype i)
            : m_doc(d), m_parent(p), m_i(i)
        {
        }
        const JsonDetail::Storage* m_doc;
        quint32 m_parent;
        qsizetype m_i;
    };
    const_iterator begin() const { return const_iterator(m_doc, m_index, 0); }
    const_iterator end() const { return const_iterator(m_doc, m_index, size()); }

private:
    friend class JsonDocument;
    JsonValue(const JsonDetail::Storage* d, quint32 i) : m_doc(d), m_index(i) {}
    void appendJson(QByteArray& out) const;
    const JsonDetail::Storage* m_doc = nullptr;
    quint32 m_index = 0;
};

// The accessors every record read calls for every field, kept inline.
inline JsonValue::Type JsonValue::type() const
{
    if (!m_doc)
        return Missing;
    return static_cast<Type>(m_doc->nodes[m_index].type & JsonDetail::Node::kTypeMask);
}

inline qsizetype JsonValue::size() const
{
    const Type t = type();
    if (t != Array && t != Object)
        return 0;
    return m_doc->nodes[m_index].b;
}

inline JsonValue JsonValue::at(qsizetype i) const
{
    if (i < 0 || i >= size())
        return JsonValue();
    return JsonValue(m_doc, m_doc->nodes[m_index].a + quint32(i));
}

inline std::string_view JsonValue::keyAt(qsizetype i) const
{
    if (type() != Object || i < 0 || i >= size())
        return {};
    const auto& n = m_doc->nodes[m_doc->nodes[m_index].a + quint32(i)];
    return std::string_view(m_doc->keyBase(n) + n.keyOffset, n.keyLength);
}

class JsonDocument {
public:
    JsonDocument() = default;
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept = default;
    JsonDocument& operator=(JsonDocument&&) noexcept = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Views stay valid when the document is moved, until it is destroyed.
    // Parses UTF-8 JSON text. Malformed JSON or invalid UTF-8 gives a document
    // that is not ok() and whose root is missing. When bytes has at least 64
    // bytes of spare capacity it is read in place (the document then shares
    // it, so a later change to the caller's array copies that array first),
    // otherwise copied once.
    static JsonDocument parse(const QByteArray& bytes);
    static JsonDocument parse(std::string_view bytes);

    bool ok() const { return m_ok; }
    // Why parsing failed (empty when ok).
    QString errorText() const { return m_error; }
    JsonValue root() const;

private:
    friend class JsonBuilder;
    static JsonDocument parseImpl(QByteArray input);

    std::unique_ptr<JsonDetail::Storage> m_s;
    quint32 m_root = 0;
    bool m_ok = false;
    QString m_error;
};
