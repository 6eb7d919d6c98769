/*
 * Maps between bytes and UTF-16 characters one to one. Bytes below 0x80 keep their value,
 * 0xC0-0xFF form the contiguous range U+0410-U+044F, and 0x80-0xBF come from kHigh. toText cannot
 * fail. toBytes searches kHigh for characters outside the two ranges and gives up at the first one
 * it cannot map.
 */
#include "wire/Cp1251.h"

namespace {

// Bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

char16_t charOf(uchar b)
{
    if (b < 0x80)
        return char16_t(b);
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    return kHigh[b - 0x80];
}

int byteOf(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    // Linear search of the 64 entries; a character not in them has no byte, and -1 is returned.
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Cp1251 {

QString toText(const QByteArray& bytes)
{
    // The text has exactly as many characters as there are bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(charOf(uchar(bytes[i])));
    return out;
}

std::optional<QByteArray> toBytes(const QString& text, qsizetype* errorAt)
{
    // The output has one byte per character, so its length matches the text's length.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf(s[i].unicode());
        if (b < 0) {
            // errorAt is written only on failure, with the index of the first character that has
            // no byte.
            if (errorAt)
                *errorAt = i;
            return std::nullopt;
        }
        d[i] = char(b);
    }
    return out;
}

} // namespace Cp1251
