#pragma once
// The server's 8-bit Cyrillic code page (windows-1251), both ways, for bytes
// that travel as JSON text: the server reads a binary file as if it were text
// in that code page and sends the characters; the client turns each character
// back into its byte.
//
// Every byte has a character: the one byte the code page leaves undefined
// (0x98) stands for U+0098, as the server's platform maps it, so any byte
// sequence survives the round trip unchanged. The reverse direction fails on
// the first character that has no byte (the text cannot have come from the
// code page).
#include <QByteArray>
#include <QString>
#include <optional>

namespace Cp1251 {

// The characters of bytes, one character per byte.
QString toText(const QByteArray& bytes);
// The bytes of text, one byte per character; nothing when a character has
// no byte in the code page (errorAt, when given, gets its position).
std::optional<QByteArray> toBytes(const QString& text, qsizetype* errorAt = nullptr);

} // namespace Cp1251
