#include "wire/FastFrameScanner.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kBlock = 64;

struct BlockMasks {
    quint64 quote = 0;
    quint64 backslash = 0;
    quint64 open = 0;  // "[" or "{"
    quint64 close = 0; // "]" or "}"
};

// One bit per byte of a 64-byte block. "[" (0x5B) and "{" (0x7B) are the only
// bytes that OR 0x20 turns into "{"; likewise "]" and "}" into "}".
inline BlockMasks classify(const char* p)
{
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i folded = _mm_or_si128(v, fold);
        const int shift = 16 * k;
        m.quote |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << shift;
        m.backslash |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)))) << shift;
        m.open |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)))) << shift;
        m.close |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)))) << shift;
    }
#else
    for (int k = 0; k < kBlock; ++k) {
        const char c = p[k];
        const quint64 bit = quint64(1) << k;
        const char folded = char(c | 0x20);
        if (c == '"')
            m.quote |= bit;
        else if (c == '\\')
            m.backslash |= bit;
        else if (folded == '{')
            m.open |= bit;
        else if (folded == '}')
            m.close |= bit;
    }
#endif
    return m;
}

// Bit i set when an odd number of bits at or below i are set.
inline quint64 prefixXor(quint64 x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The bytes escaped by a backslash: the byte after each run of backslashes
// of odd length. carry says whether the block's first byte is escaped; on
// return it says whether the byte after the block is (for a full block).
inline quint64 escapedBytes(quint64 backslash, quint64& carry)
{
    constexpr quint64 kEvenBits = 0x5555555555555555ULL;
    backslash &= ~carry;
    const quint64 followsEscape = (backslash << 1) | carry;
    const quint64 oddStarts = backslash & ~kEvenBits & ~followsEscape;
    quint64 evenStartSeries = 0;
    carry = __builtin_add_overflow(oddStarts, backslash, &evenStartSeries) ? 1 : 0;
    const quint64 invert = evenStartSeries << 1;
    return (kEvenBits ^ invert) & followsEscape;
}

} // namespace

qsizetype TFastFrameScanner::scanBytes(const char* p, qsizetype i, qsizetype end,
                                       std::vector<Range>& frames)
{
    while (i < end) {
        const char c = p[i++];
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        switch (c) {
        case '"':
            m_inString = true;
            break;
        case '[':
        case '{':
            ++m_depth;
            break;
        case ']':
        case '}':
            if (--m_depth == 0) {
                frames.emplace_back(m_frameStart, i - m_frameStart);
                return i;
            }
            break;
        default:
            break;
        }
    }
    return i;
}

void TFastFrameScanner::scan(const char* p, qsizetype n, std::vector<Range>& frames)
{
    qsizetype i = m_pos;
    alignas(16) char tail[kBlock];
    while (i < n) {
        if (m_depth == 0) {
            // Between frames: skip to the next "[".
            const void* q = std::memchr(p + i, '[', size_t(n - i));
            if (!q) {
                i = n;
                break;
            }
            m_frameStart = static_cast<const char*>(q) - p;
            m_depth = 1;
            m_inString = false;
            m_escape = false;
            i = m_frameStart + 1;
            continue;
        }

        // Inside a frame: one block of up to 64 bytes. A short last block is
        // copied and padded with blanks, which change nothing.
        const qsizetype len = qMin(kBlock, n - i);
        const char* block = p + i;
        if (len < kBlock) {
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, block, size_t(len));
            block = tail;
        }
        const BlockMasks m = classify(block);
        const quint64 valid = len == kBlock ? ~quint64(0) : (quint64(1) << len) - 1;

        quint64 carry = m_escape ? 1 : 0;
        const quint64 escaped = escapedBytes(m.backslash, carry);
        // From an opening quote up to (not including) its closing quote.
        const quint64 inString =
            prefixXor(m.quote & ~escaped) ^ (m_inString ? ~quint64(0) : quint64(0));

        if (m.backslash & ~inString & valid) {
            // A backslash outside a string: the masks assumed it escapes, the
            // byte loop does not. Take this block byte by byte.
            i = scanBytes(p, i, i + len, frames);
            continue;
        }

        quint64 brackets = (m.open | m.close) & ~inString & valid;
        bool closed = false;
        while (brackets) {
            const int k = __builtin_ctzll(brackets);
            if ((m.open >> k) & 1) {
                ++m_depth;
            } else if (--m_depth == 0) {
                i += k + 1;
                frames.emplace_back(m_frameStart, i - m_frameStart);
                closed = true;
                break;
            }
            brackets &= brackets - 1;
        }
        if (closed)
            continue; // between frames again: the rest of the block is looked at afresh

        m_inString = ((inString >> (len - 1)) & 1) != 0;
        m_escape = (len == kBlock ? carry : (escaped >> len) & 1) != 0;
        i += len;
    }
    m_pos = i;
}

void TFastFrameScanner::discard(qsizetype n)
{
    if (n <= 0)
        return;
    m_pos = qMax<qsizetype>(0, m_pos - n);
    m_frameStart = qMax<qsizetype>(0, m_frameStart - n);
}
