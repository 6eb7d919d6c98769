#pragma once
// The frame scanner of the client's receive path: cuts the same frames as a
// non-strict TFrameScanner (link/FrameScanner.h) from the same bytes, but
// reads them 64 at a time. For each block it builds bit masks of quotes,
// backslashes and brackets, works out which bytes lie inside strings from the
// quotes that are not escaped, and then visits only the brackets outside
// strings. A 45 MB answer of short strings is scanned at memory speed instead
// of one byte at a time.
//
// Bytes between frames are skipped up to the next "[" as before. A backslash
// outside a string (never valid JSON) makes that one block go through the
// byte loop, so even broken input is cut exactly as TFrameScanner cuts it.
//
// Same use as TFrameScanner: feed it a buffer that only grows at the end, and
// call discard() after dropping bytes from its front.
#include <QtGlobal>
#include <utility>
#include <vector>

class TFastFrameScanner {
public:
    using Range = std::pair<qsizetype, qsizetype>; // offset, length

    // Scans data[position(), n) and appends the range of every frame that
    // closes there to frames. data must start with the bytes scanned before.
    void scan(const char* data, qsizetype n, std::vector<Range>& frames);

    qsizetype position() const { return m_pos; }
    // Offset of the frame still open at position(); -1 between frames.
    qsizetype frameStart() const { return m_depth > 0 ? m_frameStart : -1; }
    qsizetype openLength() const { return m_depth > 0 ? m_pos - m_frameStart : 0; }

    // The owner removed the first n bytes of its buffer (at most frameStart()
    // while a frame is open, at most position() otherwise).
    void discard(qsizetype n);
    void reset() { *this = TFastFrameScanner(); }

private:
    // The byte loop over data[i, end): stops after a frame closes. Returns
    // where it stopped.
    qsizetype scanBytes(const char* data, qsizetype i, qsizetype end,
                        std::vector<Range>& frames);

    qsizetype m_pos = 0;
    qsizetype m_frameStart = 0;
    qint64 m_depth = 0;
    bool m_inString = false;
    bool m_escape = false; // inside a string, the next byte is escaped
};
