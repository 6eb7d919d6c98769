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

#include <QBuffer>

QString BitmapToBase64(const QImage& image)
{
    if (image.isNull())
        return QString();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return QString();
    const QByteArray b64 = bmp.toBase64();
    QString out;
    out.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QLatin1String(b64.constData() + i, qMin<qsizetype>(76, b64.size() - i));
    }
    return out;
}
