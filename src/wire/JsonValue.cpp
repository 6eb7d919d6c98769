#include "wire/JsonValue.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// On-Demand is compiled for simdjson's "builtin" kernel, which with the
// default x86-64 flags is "fallback". Only the walk over the parsed input uses
// it: the structural scan (UTF-8 checks, string and bracket indexing) runs in
// the kernel chosen at run time for the CPU. The walk's SIMD differs mainly in
// unescaping strings, which the builder avoids for keys and strings without
// escapes. In this simdjson version On-Demand cannot be compiled for another
// kernel inside a target region, and a file built with -mavx2 would share
// inline functions with the rest of the program, so it stays as it is.
namespace od = simdjson::ondemand;

// ---------------------------------------------------------------------------
// Building a document from simdjson's On-Demand iteration

class JsonBuilder {
public:
    explicit JsonBuilder(JsonDetail::Storage& d)
        : doc(d), input(d.input.constData()), scratch(spareScratch())
    {
        scratch.clear();
    }

    using Node = JsonDetail::Node;

    // Offset of a text that lies in the input.
    quint32 inputOffset(const char* p) const { return static_cast<quint32>(p - input); }

    quint32 addText(std::string_view s)
    {
        const auto off = static_cast<quint32>(doc.text.size());
        doc.text.append(s.data(), s.size());
        return off;
    }

    // The key of a pair: read in place unless it has an escape.
    simdjson::error_code key(od::field& f, Node& child)
    {
        const char* k = reinterpret_cast<const char*>(f.key().raw());
        const char* e = k;
        // The input was checked whole when the parse began: the key's closing quote is there.
        while (*e != '"' && *e != '\\')
            ++e;
        if (*e == '"') {
            child.keyOffset = inputOffset(k);
            child.keyLength = static_cast<quint32>(e - k);
            return simdjson::SUCCESS;
        }
        std::string_view decoded;
        if (auto err = f.unescaped_key().get(decoded))
            return err;
        child.type |= Node::kKeyDecoded;
        child.keyOffset = addText(decoded);
        child.keyLength = static_cast<quint32>(decoded.size());
        return simdjson::SUCCESS;
    }

    // JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    static bool isJsonNumber(std::string_view s)
    {
        size_t i = 0, n = s.size();
        auto digit = [&](size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
        if (i < n && s[i] == '-')
            ++i;
        if (!digit(i))
            return false;
        if (s[i] == '0')
            ++i;
        else
            while (digit(i))
                ++i;
        if (i < n && s[i] == '.') {
            ++i;
            if (!digit(i))
                return false;
            while (digit(i))
                ++i;
        }
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < n && (s[i] == '+' || s[i] == '-'))
                ++i;
            if (!digit(i))
                return false;
            while (digit(i))
                ++i;
        }
        return i == n;
    }

    static std::string_view trimToken(std::string_view s)
    {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                              s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // Nesting deeper than this is refused: the builder recurses per level.
    static constexpr int kMaxDepth = 1024;

    simdjson::error_code value(od::value v, Node& out, int depth = 1)
    {
        if (depth > kMaxDepth)
            return simdjson::DEPTH_ERROR;
        od::json_type t;
        if (auto e = v.type().get(t))
            return e;
        switch (t) {
        case od::json_type::array: {
            od::array arr;
            if (auto e = v.get_array().get(arr))
                return e;
            const size_t start = scratch.size();
            for (auto item : arr) {
                od::value ev;
                if (auto e = std::move(item).get(ev))
                    return e;
                Node child;
                if (auto e = value(ev, child, depth + 1))
                    return e;
                scratch.push_back(child);
            }
            closeContainer(out, JsonValue::Array, start);
            return simdjson::SUCCESS;
        }
        case od::json_type::object: {
            od::object obj;
            if (auto e = v.get_object().get(obj))
                return e;
            const size_t start = scratch.size();
            for (auto item : obj) {
                od::field f;
                if (auto e = std::move(item).get(f))
                    return e;
                Node child;
                if (auto e = key(f, child))
                    return e;
                if (auto e = value(f.value(), child, depth + 1))
                    return e;
                scratch.push_back(child);
            }
            closeContainer(out, JsonValue::Object, start);
            return simdjson::SUCCESS;
        }
        case od::json_type::string: {
            // Most strings (names, Base64 pictures) hold no escapes: copy them
            // straight from the input. UTF-8 and control characters were
            // already checked over the whole input when the parse began.
            const std::string_view raw = trimToken(v.raw_json_token());
            if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"' &&
                !std::memchr(raw.data() + 1, '\\', raw.size() - 2)) {
                setInPlace(out, JsonValue::String, raw.substr(1, raw.size() - 2));
                return simdjson::SUCCESS;
            }
            std::string_view s;
            if (auto e = v.get_string().get(s))
                return e;
            setScalar(out, JsonValue::String, s);
            return simdjson::SUCCESS;
        }
        case od::json_type::number: {
            std::string_view raw = trimToken(v.raw_json_token());
            if (!isJsonNumber(raw))
                return simdjson::NUMBER_ERROR;
            setInPlace(out, JsonValue::Number, raw);
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            // The literal checked by get_bool is its own text.
            const std::string_view raw = trimToken(v.raw_json_token());
            bool b = false;
            if (auto e = v.get_bool().get(b))
                return e;
            setInPlace(out, JsonValue::Bool, raw.substr(0, b ? 4 : 5));
            return simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto e = v.is_null().get(isNull))
                return e;
            if (!isNull)
                return simdjson::N_ATOM_ERROR;
            out.type = quint8((out.type & Node::kKeyDecoded) | JsonValue::Null);
            return simdjson::SUCCESS;
        }
        }
        return simdjson::INCORRECT_TYPE;
    }

    // A document whose root is a scalar cannot be turned into a value.
    simdjson::error_code rootScalar(od::document& d, od::json_type t, Node& out)
    {
        switch (t) {
        case od::json_type::string: {
            std::string_view s;
            if (auto e = d.get_string().get(s))
                return e;
            setScalar(out, JsonValue::String, s);
            return simdjson::SUCCESS;
        }
        case od::json_type::number: {
            std::string_view raw;
            if (auto e = d.raw_json_token().get(raw))
                return e;
            raw = trimToken(raw);
            if (!isJsonNumber(raw))
                return simdjson::NUMBER_ERROR;
            setScalar(out, JsonValue::Number, raw);
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            bool b = false;
            if (auto e = d.get_bool().get(b))
                return e;
            setScalar(out, JsonValue::Bool, b ? "true" : "false");
            return simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto e = d.is_null().get(isNull))
                return e;
            if (!isNull)
                return simdjson::N_ATOM_ERROR;
            out.type = quint8((out.type & Node::kKeyDecoded) | JsonValue::Null);
            return simdjson::SUCCESS;
        }
        default:
            return simdjson::INCORRECT_TYPE;
        }
    }

    // A decoded text (kept in the document's own buffer).
    void setScalar(Node& out, JsonValue::Type t, std::string_view s)
    {
        out.type = quint8((out.type & Node::kKeyDecoded) | Node::kValueDecoded | t);
        out.a = addText(s);
        out.b = static_cast<quint32>(s.size());
    }

    // A text that stands as it is in the input.
    void setInPlace(Node& out, JsonValue::Type t, std::string_view s)
    {
        out.type = quint8((out.type & Node::kKeyDecoded) | t);
        out.a = inputOffset(s.data());
        out.b = static_cast<quint32>(s.size());
    }

    void closeContainer(Node& out, JsonValue::Type t, size_t start)
    {
        out.type = quint8((out.type & Node::kKeyDecoded) | t);
        out.a = static_cast<quint32>(doc.nodes.size());
        out.b = static_cast<quint32>(scratch.size() - start);
        doc.nodes.insert(doc.nodes.end(), scratch.begin() + qsizetype(start), scratch.end());
        scratch.resize(start);
    }

    // The children of open containers, before they move to their place. One
    // per thread, kept between documents (a document is built in one go).
    static std::vector<Node>& spareScratch()
    {
        thread_local std::vector<Node> v;
        return v;
    }

    JsonDetail::Storage& doc;
    const char* input;
    std::vector<Node>& scratch;
};

namespace {
// Storage of the last destroyed document, kept for the next parse: answers
// are read one after another, so reusing its buffers saves the allocations
// and page faults of building every document from scratch.
constexpr size_t kRecycleLimit = 64u * 1024 * 1024;
thread_local std::unique_ptr<JsonDetail::Storage> t_spare;

std::unique_ptr<JsonDetail::Storage> takeStorage()
{
    if (t_spare) {
        auto s = std::move(t_spare);
        s->nodes.clear();
        s->text.clear();
        s->input = QByteArray();
        return s;
    }
    return std::make_unique<JsonDetail::Storage>();
}
} // namespace

JsonDocument::~JsonDocument()
{
    if (!m_s)
        return;
    m_s->input = QByteArray(); // the bytes go back to their owner now, not with the spare
    if (m_s->nodes.capacity() * sizeof(JsonDetail::Node) + m_s->text.capacity() < kRecycleLimit &&
        (!t_spare || t_spare->nodes.capacity() < m_s->nodes.capacity()))
        t_spare = std::move(m_s);
}

namespace {
od::parser& sharedParser()
{
    // One parser per thread: its buffers are reused from answer to answer.
    thread_local od::parser p;
    return p;
}
} // namespace

JsonDocument JsonDocument::parse(const QByteArray& bytes)
{
    // Read in place only from an array that owns its bytes with room after them.
    if (bytes.capacity() >= bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING))
        return parseImpl(bytes);
    return parse(std::string_view(bytes.constData(), size_t(bytes.size())));
}

JsonDocument JsonDocument::parse(std::string_view bytes)
{
    QByteArray copy;
    copy.reserve(qsizetype(bytes.size() + simdjson::SIMDJSON_PADDING));
    copy.append(bytes.data(), qsizetype(bytes.size()));
    return parseImpl(std::move(copy));
}

JsonDocument JsonDocument::parseImpl(QByteArray bytes)
{
    using Node = JsonDetail::Node;
    const size_t len = size_t(bytes.size());
    const size_t capacity = size_t(bytes.capacity());

    auto fail = [&](simdjson::error_code e) {
        JsonDocument bad;
        bad.m_error = QString::fromLatin1(simdjson::error_message(e));
        return bad;
    };
    // Texts are found by 32-bit offsets into the input.
    if (len >= std::numeric_limits<quint32>::max())
        return fail(simdjson::CAPACITY);

    JsonDocument d;
    d.m_s = takeStorage();
    d.m_s->nodes.reserve(64);
    d.m_s->nodes.push_back(Node{}); // index 0: the missing node
    d.m_s->input = std::move(bytes);
    const char* data = d.m_s->input.constData();
    const simdjson::padded_string_view input(data, len, capacity);

    od::document doc;
    if (auto e = sharedParser().iterate(input).get(doc))
        return fail(e);
    od::json_type t;
    if (auto e = doc.type().get(t))
        return fail(e);

    JsonBuilder b(*d.m_s);
    Node root;
    if (t == od::json_type::array || t == od::json_type::object) {
        od::value v;
        if (auto e = doc.get_value().get(v))
            return fail(e);
        if (auto e = b.value(v, root))
            return fail(e);
    } else if (auto e = b.rootScalar(doc, t, root)) {
        return fail(e);
    }
    // Anything but blanks after the root value is an error. A number read as
    // its raw token is not consumed, so its token must run to the end.
    if ((root.type & Node::kTypeMask) == JsonValue::Number) {
        std::string_view raw;
        if (doc.raw_json_token().get(raw) != simdjson::SUCCESS ||
            raw.data() + raw.size() != input.data() + len)
            return fail(simdjson::TRAILING_CONTENT);
    } else {
        const char* where = nullptr;
        if (doc.current_location().get(where) == simdjson::SUCCESS)
            return fail(simdjson::TRAILING_CONTENT);
    }

    d.m_s->nodes.push_back(root);
    d.m_root = static_cast<quint32>(d.m_s->nodes.size() - 1);
    d.m_ok = true;
    return d;
}

JsonValue JsonDocument::root() const
{
    if (!m_ok)
        return JsonValue();
    return JsonValue(m_s.get(), m_root);
}

// ---------------------------------------------------------------------------
// JsonValue

bool JsonValue::isScalar() const
{
    const Type t = type();
    return t == Null || t == Bool || t == Number || t == String;
}

QString JsonValue::keyTextAt(qsizetype i) const
{
    const auto k = keyAt(i);
    return QString::fromUtf8(k.data(), qsizetype(k.size()));
}

JsonValue JsonValue::value(std::string_view key) const
{
    if (type() != Object)
        return JsonValue();
    const auto& self = m_doc->nodes[m_index];
    for (quint32 i = 0; i < self.b; ++i) {
        const auto& n = m_doc->nodes[self.a + i];
        if (n.keyLength == key.size() &&
            std::memcmp(m_doc->keyBase(n) + n.keyOffset, key.data(), key.size()) == 0)
            return JsonValue(m_doc, self.a + i);
    }
    return JsonValue();
}

namespace {
inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
bool equalsIgnoringCase(const char* a, std::string_view b)
{
    for (size_t i = 0; i < b.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}
} // namespace

JsonValue JsonValue::valueIgnoringCase(std::string_view key) const
{
    if (type() != Object)
        return JsonValue();
    const auto& self = m_doc->nodes[m_index];
    for (quint32 i = 0; i < self.b; ++i) {
        const auto& n = m_doc->nodes[self.a + i];
        if (n.keyLength == key.size() && equalsIgnoringCase(m_doc->keyBase(n) + n.keyOffset, key))
            return JsonValue(m_doc, self.a + i);
    }
    return JsonValue();
}

std::string_view JsonValue::utf8() const
{
    const Type t = type();
    if (t != String && t != Number && t != Bool)
        return {};
    const auto& n = m_doc->nodes[m_index];
    return std::string_view(m_doc->valueBase(n) + n.a, n.b);
}

QString JsonValue::text() const
{
    const auto s = utf8();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool JsonValue::parseInt64(std::string_view s, qint64& out)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-')
            return false;
    }
    qint64 v = 0;
    const auto r = std::from_chars(first, last, v, 10);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    out = v;
    return true;
}

bool JsonValue::parseInt32(std::string_view s, qint32& out)
{
    qint64 v = 0;
    if (!parseInt64(s, v) || v < std::numeric_limits<qint32>::min() ||
        v > std::numeric_limits<qint32>::max())
        return false;
    out = qint32(v);
    return true;
}

std::string_view JsonValue::numberText() const
{
    if (isBool())
        return utf8() == "true" ? std::string_view("1") : std::string_view("0");
    return utf8();
}

qint32 JsonValue::toInt(qint32 missing, qint32 bad) const
{
    if (isMissing())
        return missing;
    qint32 v = 0;
    return parseInt32(utf8(), v) ? v : bad;
}

qint64 JsonValue::toInt64(qint64 missing, qint64 bad) const
{
    if (isMissing())
        return missing;
    qint64 v = 0;
    return parseInt64(utf8(), v) ? v : bad;
}

quint32 JsonValue::toLow32(quint32 missing, quint32 bad) const
{
    if (isMissing())
        return missing;
    qint64 v = 0;
    return parseInt64(utf8(), v) ? quint32(quint64(v) & 0xFFFFFFFFu) : bad;
}

double JsonValue::toDouble(double missing, double bad) const
{
    if (isMissing())
        return missing;
    const auto s = utf8();
    if (s.empty())
        return bad;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')
        ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return bad;
    return v;
}

namespace {
void appendJsonString(QByteArray& out, std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    out.append('"');
    for (unsigned char c : s) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 15]);
            } else {
                out.append(char(c));
            }
        }
    }
    out.append('"');
}
} // namespace

void JsonValue::appendJson(QByteArray& out) const
{
    switch (type()) {
    case Missing:
        return;
    case Null:
        out.append("null");
        return;
    case Bool:
    case Number: {
        const auto s = utf8();
        out.append(s.data(), qsizetype(s.size()));
        return;
    }
    case String:
        appendJsonString(out, utf8());
        return;
    case Array:
    case Object: {
        const bool obj = type() == Object;
        out.append(obj ? '{' : '[');
        for (qsizetype i = 0; i < size(); ++i) {
            if (i)
                out.append(',');
            if (obj) {
                appendJsonString(out, keyAt(i));
                out.append(':');
            }
            at(i).appendJson(out);
        }
        out.append(obj ? '}' : ']');
        return;
    }
    }
}

QByteArray JsonValue::toJson() const
{
    QByteArray out;
    appendJson(out);
    return out;
}
