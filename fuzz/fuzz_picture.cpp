// The picture decoder of user records: Base64 text of a JPEG or BMP file, or
// anything else, as it arrives in a PICTURE field.
#include "FuzzSupport.h"

#include "model/Picture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0 chooses how the bytes arrive: as Base64 text (as the server
    // sends them) or as the file itself, encoded here.
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray text = (data[0] & 1) ? bytes : bytes.toBase64();
    const QImage img = Base64ToBitmap(QByteArrayView(text));
    (void)img.isNull();
    return 0;
}
