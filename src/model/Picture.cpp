#include "model/Picture.h"

#include <QByteArray>

QImage Base64ToBitmap(const QString& text)
{
    QByteArray b64 = text.toLatin1();
    b64.removeIf([](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
    if (b64.isEmpty())
        return QImage();
    auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QImage();
    const QByteArray& bytes = *decoded;
    const bool jpeg = bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 &&
                      uchar(bytes[2]) == 0xFF;
    QImage img;
    if (!img.loadFromData(bytes, jpeg ? "JPG" : "BMP"))
        return QImage();
    return img;
}
