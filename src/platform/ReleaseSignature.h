#pragma once
// Detached Ed25519 signatures of the program's release files. A release is
// signed with a secret key that never leaves the publisher; the client holds
// only the public key and checks every downloaded file against its signature
// before anything is swapped in.
//
// Text forms (files and the configuration): a key or a signature is written
// as standard Base64 (one line), and read from Base64 or from hexadecimal
// (either case); surrounding blanks and line ends are ignored. A signature
// file may also hold the 64 raw bytes.
#include <QByteArray>
#include <QString>
#include <optional>

namespace ReleaseSignature {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

// The bytes of a key or signature written as Base64 or hexadecimal, when
// the text decodes to exactly `bytes` bytes.
std::optional<QByteArray> DecodeText(const QByteArray& text, int bytes);
// Base64 of the bytes (the form this system writes).
QByteArray EncodeText(const QByteArray& bytes);

// The signature held in a signature file's content (text or raw bytes).
std::optional<QByteArray> ParseSignatureFile(const QByteArray& content);

// True when signature is a valid signature of data under publicKey. Wrong
// sizes are simply invalid.
bool Verify(const QByteArray& publicKey, const QByteArray& data, const QByteArray& signature);

// The detached signature of data (empty when the secret key has the wrong size).
QByteArray Sign(const QByteArray& secretKey, const QByteArray& data);

struct TKeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
// A new random key pair; nothing when the library cannot start.
std::optional<TKeyPair> MakeKeyPair();

// The release files of the program, as the server offers them: the bare
// file name of the program and of the language file each with a signature
// file beside it, named like the file followed by this extension.
inline constexpr const char* kSignatureExtension = ".sig";

} // namespace ReleaseSignature
