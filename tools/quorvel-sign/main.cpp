// quorvel-sign: the release key pair and the signatures of release files.
//
//   quorvel-sign keygen DIR            writes DIR/quorvel-release.pub (public key)
//                                      and DIR/quorvel-release.key (secret key, mode 0600)
//   quorvel-sign sign SECRETKEY FILE   writes FILE.sig
//   quorvel-sign verify PUBKEY FILE    checks FILE against FILE.sig; PUBKEY is a
//                                      key file or the key itself (Base64 or hex)
//
// Keys and signatures are written as one line of Base64. The secret key must
// stay with the publisher: never put it in the repository or beside a release.
// Exit codes: 0 done (valid), 1 signature not valid, 2 usage or file error.
#include "platform/ReleaseSignature.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RS = ReleaseSignature;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quorvel-sign keygen DIR\n"
                         "       quorvel-sign sign SECRETKEY FILE\n"
                         "       quorvel-sign verify PUBKEY FILE\n");
    return 2;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "quorvel-sign: %s\n", qPrintable(text));
    return 2;
}

bool readFile(const QString& path, QByteArray* out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *out = f.readAll();
    return true;
}

// Creates path new with this mode (never over an existing file) and writes text.
bool writeNew(const QString& path, const QByteArray& text, mode_t mode, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qsizetype at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + at, size_t(text.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        at += n;
    }
    // The mode asked for, whatever the umask took away or left.
    ::fchmod(fd, mode);
    if (::close(fd) != 0) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

int keygen(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create folder %1").arg(dir));
    const auto pair = RS::MakeKeyPair();
    if (!pair)
        return fail(QStringLiteral("the signature library cannot start"));
    const QString pub = QDir(dir).filePath(QStringLiteral("quorvel-release.pub"));
    const QString sec = QDir(dir).filePath(QStringLiteral("quorvel-release.key"));
    if (QFileInfo::exists(pub) || QFileInfo::exists(sec))
        return fail(QStringLiteral("%1 already holds a key pair; it is not replaced").arg(dir));
    QString error;
    if (!writeNew(sec, RS::EncodeText(pair->secretKey) + '\n', 0600, &error)
        || !writeNew(pub, RS::EncodeText(pair->publicKey) + '\n', 0644, &error))
        return fail(error);
    std::printf("public key: %s\n", RS::EncodeText(pair->publicKey).constData());
    std::printf("secret key written to %s (keep it private)\n", qPrintable(sec));
    return 0;
}

int sign(const QString& keyPath, const QString& file)
{
    QByteArray keyText, data;
    QString error;
    if (!readFile(keyPath, &keyText, &error) || !readFile(file, &data, &error))
        return fail(error);
    const auto key = RS::DecodeText(keyText, RS::kSecretKeyBytes);
    if (!key)
        return fail(QStringLiteral("%1 is not a secret key").arg(keyPath));
    const QByteArray sig = RS::Sign(*key, data);
    if (sig.isEmpty())
        return fail(QStringLiteral("signing failed"));
    const QString sigPath = file + QLatin1String(RS::kSignatureExtension);
    QFile out(sigPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(RS::EncodeText(sig) + '\n') < 0)
        return fail(QStringLiteral("cannot write %1: %2").arg(sigPath, out.errorString()));
    std::printf("%s\n", qPrintable(sigPath));
    return 0;
}

int verify(const QString& keyArg, const QString& file)
{
    QByteArray keyText = keyArg.toLatin1();
    QString error;
    if (QFileInfo(keyArg).isFile() && !readFile(keyArg, &keyText, &error))
        return fail(error);
    const auto key = RS::DecodeText(keyText, RS::kPublicKeyBytes);
    if (!key)
        return fail(QStringLiteral("%1 is not a public key").arg(keyArg));
    QByteArray data, sigText;
    if (!readFile(file, &data, &error)
        || !readFile(file + QLatin1String(RS::kSignatureExtension), &sigText, &error))
        return fail(error);
    const auto sig = RS::ParseSignatureFile(sigText);
    if (sig && RS::Verify(*key, data, *sig)) {
        std::printf("%s: signature valid\n", qPrintable(file));
        return 0;
    }
    std::printf("%s: signature NOT valid\n", qPrintable(file));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const QString cmd = QString::fromLocal8Bit(argv[1]);
    auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (cmd == QLatin1String("keygen") && argc == 3)
        return keygen(arg(2));
    if (cmd == QLatin1String("sign") && argc == 4)
        return sign(arg(2), arg(3));
    if (cmd == QLatin1String("verify") && argc == 4)
        return verify(arg(2), arg(3));
    return usage();
}
