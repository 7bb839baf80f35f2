/*
 * Turns a logo between a register record, the bytes of a parameter value, a QImage and a picture
 * file, with TLogoImage in the middle. fromFileBytes decodes the file and leaves the size limits
 * and the packing to fromPicture, whose error codes it passes on unchanged.
 */
#include "logoformat.h"

#include "lsrecords.h"

#include <QColor>

namespace Logo
{
TLogoImage fromRecord(const LS::TLogo& logo)
{
    const int rows = int(logo.quint8Width) * int(logo.quint8Height);
    TLogoImage image;
    image.width = logo.quint8Width;
    image.height = logo.quint8Height;
    image.mode = logo.quint8Mode;
    // This constructor copies the bytes, so the image does not depend on the record afterwards.
    image.data = QByteArray(reinterpret_cast<const char*>(logo.quint8Rows), rows);
    return image;
}

QByteArray toValue(const TLogoImage& image)
{
    QByteArray value;
    // One byte holds each size; fromPicture's limits stay within it, as 560 pixels make 70 bytes
    // and the height ends at 120.
    value.append(char(image.width & 0xFF)).append(char(image.height & 0xFF)).append(char(image.mode));
    return value + image.data;
}

QImage toPicture(quint16 width, quint16 height, const QByteArray& data)
{
    if (width == 0 || height == 0)
        return QImage();
    QImage picture(width * 8, height, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int at = y * width + x;
            // Data that ends early leaves the rest white. Format_Mono has bit 7 leftmost like the
            // logo rows, so the bytes go in unchanged, but line by line because QImage pads its
            // lines to 4 bytes.
            picture.scanLine(y)[x] = at < data.size() ? uchar(data.at(at)) : 0;
        }
    return picture;
}

quint16 fromPicture(const QImage& picture, TLogoImage& image)
{
    if (picture.width() < 1 || picture.width() > MaxWidthPixels)
        return 0x1006;
    if (picture.height() < 1 || picture.height() > MaxHeight)
        return 0x1007;
    const QImage mono = picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB
                            ? picture
                            : picture.convertToFormat(QImage::Format_Mono);
    const int rowBytes = (mono.width() + 7) / 8;
    QByteArray data(rowBytes * mono.height(), '\0');
    // Pixel 10 of a row goes to its byte 1 under the mask 0x80 >> 2, that is 0x20.
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            if (qGray(mono.pixel(x, y)) < 128)
                data[y * rowBytes + x / 8] = char(uchar(data.at(y * rowBytes + x / 8)) | (0x80 >> (x % 8)));
    // Reached only when both sizes passed; mode and file keep what the caller had in them.
    image.width = quint16(rowBytes);
    image.height = quint16(mono.height());
    image.data = data;
    return 0;
}

quint16 fromFileBytes(const QByteArray& bytes, TLogoImage& image, int* pixelWidth)
{
    QImage picture;
    if (!picture.loadFromData(bytes))
        return 0x1004;
    if (const quint16 code = fromPicture(picture, image))
        return code;
    if (pixelWidth)
        *pixelWidth = picture.width();
    return 0;
}
} // namespace Logo
