/*
 * Builds the probe's two requests, identification and stored number, and reads their answers. One
 * parser serves a whole exchange: it builds the frame, is fed what arrives, and is then passed to
 * the matching take function. Those refuse an answer to another command and leave the caller's
 * strings untouched when they return false.
 */
#include "linkprobe.h"

#include "tabout.h"
#include "tgetsettings.h"

namespace
{
constexpr quint16 StoredNumberParameter = 10;

bool decodeIdentificationData(const QByteArray& data, QString& factoryNumber, QString& equipment)
{
    // The probe needs the factory number (20 bytes) and the name (30 bytes) that lead the data.
    constexpr int NeededSize = 50;
    if (data.size() < NeededSize)
        return false;
    TAbout about;
    about.parseAnswer(data);
    factoryNumber = about.getFRNumber();
    equipment = about.getName();
    return true;
}
} // namespace

namespace LinkProbe
{
QByteArray identificationFrame(FrameParser& parser)
{
    parser.reset();
    return parser.buildCommandFrame(TAbout::Command, QByteArray());
}

QByteArray identificationFrame()
{
    FrameParser parser;
    return identificationFrame(parser);
}

int feedAnswer(FrameParser& parser, const QByteArray& received)
{
    return parser.parse(received);
}

bool takeIdentification(const FrameParser& parser, QString& factoryNumber, QString& equipment)
{
    if (parser.answerHeader.command != TAbout::Command)
        return false;
    QByteArray data = parser.answerData();
    // Cut before the size check, so that the CRC does not count as data: 51 bytes with it leave
    // 49, one short of the 50 needed.
    data.chop(2); // the frame's CRC
    return decodeIdentificationData(data, factoryNumber, equipment);
}

QByteArray storedNumberFrame(FrameParser& parser)
{
    parser.reset();
    return parser.buildCommandFrame(TGetSettings::Command, TGetSettings::buildRequest(StoredNumberParameter));
}

bool takeStoredNumber(const FrameParser& parser, QString& number)
{
    if (parser.answerHeader.command != TGetSettings::Command)
        return false;
    QByteArray data = parser.answerData();
    data.chop(2); // the frame's CRC
    TGetSettings settings;
    // The answer carries its parameter's number, so one that belongs to another parameter is
    // refused even if its text decodes.
    if (!settings.decodeTextAnswer(data) || settings.getNumber() != StoredNumberParameter)
        return false;
    number = settings.getText();
    return true;
}
} // namespace LinkProbe
