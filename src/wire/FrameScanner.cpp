/*
 * Cuts top-level arrays out of a growing buffer, resuming at m_pos each call. Between frames it
 * jumps to the next "["; inside strings it jumps from quote to quote with memchr; elsewhere it
 * counts bracket depth and records (offset, length) when depth returns to zero. In strict mode
 * each byte outside strings goes to scanStrict, which tracks open brackets in m_open. discard()
 * shifts the saved offsets after the owner drops front bytes.
 */
#include "wire/FrameScanner.h"

#include <cstring>

void TFrameScanner::scan(const char* p, qsizetype n, std::vector<Range>& frames)
{
    qsizetype i = m_pos;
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
            if (m_strict)
                m_open.assign(1, '[');
            i = m_frameStart + 1;
            continue;
        }
        if (m_inString) {
            // An escape left pending by the previous read covers this read's first byte, which is
            // skipped.
            if (m_escape) {
                m_escape = false;
                ++i;
                continue;
            }
            // Find the closing quote; it is escaped when an odd number of
            // backslashes stands right before it.
            const void* q = std::memchr(p + i, '"', size_t(n - i));
            const qsizetype end = q ? static_cast<const char*>(q) - p : n;
            // Counts the backslashes right before the quote: in `\\"` there are two (even), so the
            // quote closes the string; in `\"` there is one, so the quote is escaped and scanning
            // resumes after it, still inside the string.
            qsizetype k = end;
            while (k > i && p[k - 1] == '\\')
                --k;
            const bool odd = ((end - k) & 1) != 0;
            if (!q) {
                m_escape = odd; // a trailing backslash escapes the next read's first byte
                i = n;
                break;
            }
            if (!odd)
                m_inString = false;
            i = end + 1;
            continue;
        }
        const char c = p[i++];
        if (m_strict) {
            // i already points past c, so a recorded frame includes its closing bracket.
            scanStrict(c, i, frames);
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
            if (--m_depth == 0)
                frames.emplace_back(m_frameStart, i - m_frameStart);
            break;
        default:
            break;
        }
    }
    m_pos = i;
}

void TFrameScanner::scanStrict(char c, qsizetype i, std::vector<Range>& frames)
{
    switch (c) {
    case '"':
        m_inString = true;
        break;
    case '[':
    case '{':
        ++m_depth;
        m_open.push_back(c);
        break;
    case ']':
    case '}':
        // For "[{]", m_open is "[{" and "]" needs "[", so the frame ends after "]" with length 3.
        if (m_open.empty() || m_open.back() != (c == ']' ? '[' : '{')) {
            // A bracket of the wrong kind: the frame is broken and ends here.
            m_depth = 0;
            m_open.clear();
            frames.emplace_back(m_frameStart, i - m_frameStart);
            break;
        }
        m_open.pop_back();
        if (--m_depth == 0)
            frames.emplace_back(m_frameStart, i - m_frameStart);
        break;
    default:
        break;
    }
}

void TFrameScanner::discard(qsizetype n)
{
    if (n <= 0)
        return;
    m_pos = qMax<qsizetype>(0, m_pos - n);
    m_frameStart = qMax<qsizetype>(0, m_frameStart - n);
}
