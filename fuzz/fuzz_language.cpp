// The language file reader: the input as the XML document, as the ZIP archive
// inside an ".ntd" file, or as a whole ".ntd" file, chosen by its first byte.
// What was read is then written out and read again.
#include "FuzzSupport.h"

#include "i18n/TrParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    TTrParser p;
    bool ok = false;
    switch (data[0] % 3) {
    case 0: // the XML document itself
        ok = p.loadBytes(input, false);
        break;
    case 1: // the archive inside an ".ntd" file
        ok = p.loadBytes(NtdCipher::encipher(input), true);
        break;
    default: // the document packed as the program writes it
        ok = p.loadBytes(NtdCipher::encipher(ZipEntry::write(QStringLiteral("xml"), input)), true);
        break;
    }
    if (!ok)
        return 0;
    for (const TTrResString& s : p.ResStrings)
        for (const TTrLanguage& l : p.Languages)
            (void)s.value(l.ID);
    TTrParser back;
    (void)back.loadBytes(p.toXml(), false);
    return 0;
}
