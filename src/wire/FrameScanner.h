#pragma once
// Finds where back-to-back top-level JSON arrays ("frames") begin and end in a
// byte stream, following strings (with their escapes) and bracket depth, so a
// "]" or "][{" inside a string never ends a frame. Bytes between frames that do
// not start an array are skipped.
//
// The scanner keeps its state between calls: feed it the same growing buffer
// (earlier bytes unchanged, new bytes appended) and it scans only what is new.
// When the owner drops bytes from the front of its buffer it calls discard()
// with their number, and the offsets move with them.
//
//     TFrameScanner s;
//     buffer += socket.readAll();
//     s.scan(buffer.constData(), buffer.size(), frames);  // (offset, length) pairs
//     ... use the frames ...
//     const qsizetype keep = s.frameStart() < 0 ? buffer.size() : s.frameStart();
//     buffer.remove(0, keep);
//     s.discard(keep);
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

class TFrameScanner {
public:
    using Range = std::pair<qsizetype, qsizetype>; // offset, length

    // strictBrackets: a closing bracket of the wrong kind ("]" for an open
    // "{" or the reverse) ends the frame there, so one broken frame from an
    // untrusted peer cannot swallow the frames after it. It is then handed
    // out like any other frame and fails to parse. Without it "]" and "}"
    // only count depth.
    explicit TFrameScanner(bool strictBrackets = false) : m_strict(strictBrackets) {}

    // Scans data[position(), n) and appends the range of every frame that
    // closes there to frames. data must start with the bytes scanned before.
    void scan(const char* data, qsizetype n, std::vector<Range>& frames);

    // Bytes scanned so far.
    qsizetype position() const { return m_pos; }
    // Offset of the frame still open at position(); -1 between frames.
    qsizetype frameStart() const { return m_depth > 0 ? m_frameStart : -1; }
    // Length of the open frame so far (0 between frames).
    qsizetype openLength() const { return m_depth > 0 ? m_pos - m_frameStart : 0; }

    // The owner removed the first n bytes of its buffer (n at most
    // frameStart() while a frame is open, at most position() otherwise).
    void discard(qsizetype n);
    // Forgets everything: the next scan starts at offset 0 between frames.
    void reset() { *this = TFrameScanner(m_strict); }

private:
    void scanStrict(char c, qsizetype i, std::vector<Range>& frames);

    qsizetype m_pos = 0;
    qsizetype m_frameStart = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
    bool m_strict = false;
    std::string m_open; // strict mode: the brackets open in the current frame
};
