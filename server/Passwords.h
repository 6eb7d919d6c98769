#pragma once
// Operator passwords: salted, memory-hard hashes (libsodium's crypto_pwhash_str,
// Argon2id), never the password itself. Session tokens come from the same
// library's random source.
#include <QByteArray>
#include <QString>

namespace Passwords {
// Initialises the library; false when it cannot be used.
bool init();
// The hash text of password (empty on failure, e.g. out of memory).
QByteArray hash(const QString& password);
// True when password matches the hash text.
bool verify(const QByteArray& hashText, const QString& password);
// A random password of length characters from an alphabet without look-alikes.
QString generate(int length = 12);
// 32 random bytes as 64 hexadecimal digits.
QString newToken();
// The key a session token is stored under: its SHA-256 in hexadecimal (a
// token is 32 random bytes, so a fast hash is enough and the token itself is
// never stored).
QByteArray sessionKey(const QString& token);
// Compares two texts in time that does not depend on where they differ.
bool equalTexts(const QString& a, const QString& b);
} // namespace Passwords
