/*
 * Wraps libsodium for operator password hashing and checking, random passwords, session tokens and
 * constant-time text comparison. init must succeed before any other call, and sessionKey maps a
 * token to the key it is stored under.
 */
#include "Passwords.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace Passwords {

bool init()
{
    return sodium_init() >= 0;
}

QByteArray hash(const QString& password)
{
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QByteArray();
    // The output is a NUL-terminated string, so the QByteArray stops at the terminator; an empty
    // result means hashing failed and must not be stored.
    return QByteArray(out);
}

bool verify(const QByteArray& hashText, const QString& password)
{
    // A text that fills the whole hash buffer or more cannot be a NUL-terminated hash string, so
    // it is refused before the library reads it.
    if (hashText.isEmpty() || hashText.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), pw.constData(), quint64(pw.size())) == 0;
}

QString generate(int length)
{
    static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Minus one leaves out the terminating NUL so it is never picked; randombytes_uniform gives
    // each index the same chance.
    const quint32 n = sizeof(kAlphabet) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kAlphabet[randombytes_uniform(n)]);
    return out;
}

QString newToken()
{
    unsigned char b[32];
    randombytes_buf(b, sizeof b);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b), sizeof b).toHex());
}

bool equalTexts(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // A length mismatch returns at once, which reveals only whether the lengths differ.
    if (x.size() != y.size())
        return false;
    return sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

} // namespace Passwords

QByteArray Passwords::sessionKey(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}
