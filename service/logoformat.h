#ifndef LOGOFORMAT_H
#define LOGOFORMAT_H

#include <QByteArray>
#include <QImage>
#include <QString>

namespace LS
{
struct TLogo;
}

// One logo as the logo page keeps it: rows of `width` bytes, bit 7 the leftmost dot, 1 black.
struct TLogoImage
{
    quint16 width = 0;  // bytes per row
    quint16 height = 0; // rows
    quint8 mode = 0;    // bit 7 set: switched off
    QByteArray data;
    QString file;
};

namespace Logo
{
constexpr int MaxWidthPixels = 560;
// The register's limit as its error text names it.
constexpr int MaxHeight = 120;
constexpr quint8 ModeOff = 0x80;

// The value of parameter 17 as a record, read as far as its header says (the reader has checked
// that the value is that long); the file text is left empty.
TLogoImage fromRecord(const LS::TLogo& logo);
// The value written back: width, height, mode, rows.
QByteArray toValue(const TLogoImage& image);
// The rows as a picture, black for 1.
QImage toPicture(quint16 width, quint16 height, const QByteArray& data);
// A picture's rows, each pixel black or white by its own colour (whatever the palette order),
// bits past the picture's width 0. Returns 0 or the error code for a picture out of bounds:
// 0x1006 for the width (tested first), 0x1007 for the height.
quint16 fromPicture(const QImage& picture, TLogoImage& image);
// The bytes of a picture file as a logo, as fromPicture, or 0x1004 when they are no picture.
// pixelWidth gets the picture's own width.
quint16 fromFileBytes(const QByteArray& bytes, TLogoImage& image, int* pixelWidth = nullptr);
} // namespace Logo

#endif // LOGOFORMAT_H
