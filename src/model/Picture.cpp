#include "model/Picture.h"

#include <QHash>
#include <list>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// The most pixels an image may have per byte of its file. A complete JPEG
// spends at least one bit on every 8x8 block (512 pixels a byte for a grey
// one) and an RLE bitmap two bytes on every run of 255 pixels; the decoders
// pad a file that ends early, so without this a few hundred bytes declaring
// 5000 x 5000 pixels would become a hundred megabytes (for every record of a
// list that carries one).
constexpr qint64 kMaxPixelsPerByte = 1024;
} // namespace

QImage Base64ToBitmap(QByteArrayView utf8)
{
    // Base64 is ASCII: any other character fails the decoding below, as it
    // would after a conversion to Latin-1.
    QByteArray b64 = QByteArray::fromRawData(utf8.data(), utf8.size());
    if (std::any_of(utf8.begin(), utf8.end(), isBlank))
        b64.removeIf(isBlank); // copies the text first
    if (b64.isEmpty())
        return QImage();
    auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QImage();
    const QByteArray& bytes = *decoded;
    const bool jpeg = bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 &&
                      uchar(bytes[2]) == 0xFF;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, jpeg ? "JPG" : "BMP");
    const QSize size = reader.size(); // from the header, nothing decoded yet
    if (!size.isValid() ||
        qint64(size.width()) * size.height() > kMaxPixelsPerByte * qint64(bytes.size()))
        return QImage();
    QImage img;
    if (!reader.read(&img))
        return QImage();
    return img;
}

QImage Base64ToBitmap(const QString& text)
{
    return Base64ToBitmap(QByteArrayView(text.toLatin1()));
}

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

namespace {

struct TPictureCacheState {
    QHash<QByteArray, QImage> images;
    std::list<QByteArray> order; // most recently used first
};

TPictureCacheState& cacheState()
{
    static TPictureCacheState c;
    return c;
}

} // namespace

QImage PictureCache::decoded(const QByteArray& base64)
{
    TPictureCacheState& c = cacheState();
    const auto it = c.images.constFind(base64);
    if (it != c.images.constEnd()) {
        for (auto o = c.order.begin(); o != c.order.end(); ++o)
            if (*o == base64) {
                c.order.splice(c.order.begin(), c.order, o);
                break;
            }
        return *it;
    }
    const QImage img = Base64ToBitmap(QByteArrayView(base64));
    c.images.insert(base64, img);
    c.order.push_front(base64);
    while (int(c.order.size()) > kMaxImages) {
        c.images.remove(c.order.back());
        c.order.pop_back();
    }
    return img;
}

int PictureCache::size()
{
    return int(cacheState().images.size());
}

void PictureCache::clear()
{
    cacheState().images.clear();
    cacheState().order.clear();
}
