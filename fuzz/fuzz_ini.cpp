// The profile (INI) reader: arbitrary file contents, then every kind of read
// and a write of a key, and the text written back.
#include "FuzzSupport.h"

#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TIniFile ini(name);
    // Keys and sections read by the program, and a few taken from the input.
    static const char* const kSections[] = {"Server", "Options", "Lang", "", "["};
    static const char* const kKeys[] = {"IP", "Port", "Timeout", "Current", "", "="};
    for (const char* s : kSections) {
        for (const char* k : kKeys) {
            (void)ini.ReadString(QString::fromLatin1(s), QString::fromLatin1(k), QString());
            (void)ini.ReadInteger(QString::fromLatin1(s), QString::fromLatin1(k), 7);
            (void)ini.ReadBool(QString::fromLatin1(s), QString::fromLatin1(k), true);
        }
    }
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                                  .split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size() && i < 8; i += 2) {
        (void)ini.ReadString(lines[i], lines[i + 1], QString());
        (void)TIniFile::parseInteger(lines[i + 1]);
        ini.WriteString(lines[i], lines[i + 1], QStringLiteral("x"));
    }
    ini.WriteInteger(QStringLiteral("Server"), QStringLiteral("Port"), 6000);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("Flag"), true);
    (void)ini.text();
    // Writing the file back syncs it to disk (slow): only for some inputs.
    if (size > 0 && data[0] % 32 == 0)
        ini.UpdateFile();
    return 0;
}
