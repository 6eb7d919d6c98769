/*
 * Wraps libsodium's detached signatures and checks every size before a raw pointer reaches the
 * library. Verify, Sign and MakeKeyPair share one helper that starts the library once per process.
 * Text forms are read through DecodeText, and ParseSignatureFile adds a raw 64-byte fallback on
 * top of it.
 */
#include "platform/ReleaseSignature.h"

#include <sodium.h>

namespace ReleaseSignature {
namespace {

bool startLibrary()
{
    // sodium_init is safe to call more than once; below 0 means it failed.
    static const bool ok = sodium_init() >= 0;
    // The result of the first start is kept, so a failed start is not retried and every later call
    // fails too.
    return ok;
}

bool isHex(const QByteArray& t)
{
    if (t.isEmpty() || t.size() % 2 != 0)
        return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

std::optional<QByteArray> DecodeText(const QByteArray& text, int bytes)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Hexadecimal first: a hex text of the right length is never read as Base64.
    if (t.size() == 2 * bytes && isHex(t))
        return QByteArray::fromHex(t);
    // AbortOnBase64DecodingErrors turns any invalid character into a failed result instead of
    // skipping it. The decoded length must still match exactly; for example, 44 Base64 characters
    // with one padding sign give the 32 bytes of a public key.
    auto decoded = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && (*decoded).size() == bytes)
        return *decoded;
    return std::nullopt;
}

QByteArray EncodeText(const QByteArray& bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> ParseSignatureFile(const QByteArray& content)
{
    if (auto s = DecodeText(content, kSignatureBytes))
        return s;
    // Trimmed text of at most 64 bytes can never decode to 64 bytes: hex needs 128 characters, and
    // 64 Base64 characters give at most 48 bytes. A 64-byte file that reaches this point is
    // therefore taken as the raw signature.
    if (content.size() == kSignatureBytes)
        return content;
    return std::nullopt;
}

bool Verify(const QByteArray& publicKey, const QByteArray& data, const QByteArray& signature)
{
    // The library reads fixed lengths from these pointers, so a wrong size must be rejected before
    // the call.
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes || !startLibrary())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray Sign(const QByteArray& secretKey, const QByteArray& data)
{
    if (secretKey.size() != kSecretKeyBytes || !startLibrary())
        return {};
    // Leaving the buffer uninitialized is enough because the library writes all 64 bytes. The
    // length output is not needed, so null is passed for it.
    QByteArray sig(kSignatureBytes, Qt::Uninitialized);
    if (crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return {};
    return sig;
}

std::optional<TKeyPair> MakeKeyPair()
{
    if (!startLibrary())
        return std::nullopt;
    TKeyPair k;
    k.publicKey.resize(kPublicKeyBytes);
    k.secretKey.resize(kSecretKeyBytes);
    if (crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()),
                            reinterpret_cast<unsigned char*>(k.secretKey.data())) != 0)
        return std::nullopt;
    return k;
}

} // namespace ReleaseSignature
