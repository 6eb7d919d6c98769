#pragma once
// The picture transfer format: standard Base64 of JPEG or BMP bytes.
#include <QByteArrayView>
#include <QImage>
#include <QString>

// Decodes Base64 text into an image: JPEG when the bytes start FF D8 FF,
// otherwise BMP. A text that is not Base64 or bytes that do not load give a
// null image.
QImage Base64ToBitmap(const QString& text);
// The same from the text's UTF-8 bytes (as a parsed answer holds them), with
// no conversion to and from UTF-16.
QImage Base64ToBitmap(QByteArrayView utf8);

// Decoded pictures of records, by their encoded text: at most a bounded number
// are kept (the least recently used go first), so a list of thousands of
// holders with pictures never holds thousands of decoded images. GUI thread.
namespace PictureCache {
inline constexpr int kMaxImages = 256;
// The decoded image of the Base64 text (null when it does not decode).
QImage decoded(const QByteArray& base64);
int size();
void clear();
} // namespace PictureCache

// The image stored in the BMP file format and encoded as standard Base64 in
// lines of 76 characters separated by CR LF; empty for a null image.
QString BitmapToBase64(const QImage& image);
