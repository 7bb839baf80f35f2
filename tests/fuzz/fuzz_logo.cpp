// Random bytes for both ways a logo comes in: a picture file the user opens (file, picture, the
// register's rows) and parameter 17 as the register answers it (value, record, picture). The
// first byte picks the way. Besides the sanitizers: a picture taken in keeps to the register's
// bounds and comes back the same through the value written and read back; a value read shows
// as a picture of its own size and is written back as it came.

#include "fuzzinput.h"
#include "logoformat.h"
#include "lsrecords.h"
#include "tgetsettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQueue>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
using Fuzz::require;

// The rows come back from the picture they show as.
void requireSamePicture(const TLogoImage& image)
{
    TLogoImage again;
    require(Logo::fromPicture(Logo::toPicture(image.width, image.height, image.data), again) == 0);
    require(again.width == image.width && again.height == image.height && again.data == image.data);
}

void fuzzFile(const QByteArray& data)
{
    TLogoImage image;
    int pixels = 0;
    const quint16 code = Logo::fromFileBytes(data, image, &pixels);
    require(code == 0 || code == 0x1004 || code == 0x1006 || code == 0x1007);
    if (code != 0)
        return;
    require(pixels >= 1 && pixels <= Logo::MaxWidthPixels);
    require(image.width == (pixels + 7) / 8);
    require(image.height >= 1 && image.height <= Logo::MaxHeight);
    require(image.data.size() == image.width * image.height);
    // Written to the register and read back from it, the logo is the one loaded.
    const QByteArray value = Logo::toValue(image);
    std::unique_ptr<LS::TLogo> record(new LS::TLogo);
    LS::fillRecord(*record, value);
    const TLogoImage back = Logo::fromRecord(*record);
    require(back.width == image.width && back.height == image.height && back.data == image.data);
    requireSamePicture(image);
}

// Parameter 17 as the register answers it: through the settings reader, as the logo page gets it.
void fuzzValue(const QByteArray& data)
{
    TGetSettings settings;
    int logos = 0;
    QObject::connect(&settings, &TGetSettings::signalLogo, &settings,
                     [&](quint16, LS::TLogo& logo)
                     {
                         ++logos;
                         const TLogoImage image = Logo::fromRecord(logo);
                         require(image.data.size() == image.width * image.height);
                         // What was read is what a write sends back.
                         require(Logo::toValue(image) == data.left(3 + image.data.size()));
                         const QImage picture = Logo::toPicture(image.width, image.height, image.data);
                         require(picture.isNull() == (image.width == 0 || image.height == 0));
                         if (!picture.isNull())
                         {
                             require(picture.width() == image.width * 8 && picture.height() == image.height);
                             if (image.width * 8 <= Logo::MaxWidthPixels && image.height <= Logo::MaxHeight)
                                 requireSamePicture(image);
                         }
                     });
    QQueue<quint16> numbers;
    numbers << 17;
    settings.slotGetSettings(1, numbers);
    QByteArray answer;
    answer.append(char(17)).append(char(0));
    answer.append(char(data.size() & 0xFF)).append(char(data.size() >> 8 & 0xFF));
    answer += data;
    settings.slotAnswer(TGetSettings::Command, 0, 0, 0, answer);
    const bool whole = data.size() >= 3 && data.size() >= 3 + quint8(data[0]) * quint8(data[1]);
    require(logos == (whole ? 1 : 0));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The picture formats beyond those built in come as plug-ins, which need an application.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    if (bytes[0] & 1)
        fuzzValue(data);
    else
        fuzzFile(data);
    return 0;
}
