/*
 * Builds the identification request and decodes its answer, all through the codec's common parser
 * state rather than a parser passed in. The request comes first because it resets that parser, and
 * feedAnswer must return 1 before takeIdentification reads what was left there.
 */
#include "linkprobe.h"

#include "framecodec.h"
#include "tabout.h"

namespace
{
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
QByteArray identificationFrame()
{
    resetAnswerParser();
    QByteArray none;
    return buildCommandFrame(TAbout::Command, none);
}

int feedAnswer(QByteArray& received)
{
    return parseAnswerFrame(received);
}

bool takeIdentification(QString& factoryNumber, QString& equipment)
{
    // A good frame may still answer another command, whose data would decode into a meaningless
    // number and name.
    if (frameCodecState().answerHeader.command != TAbout::Command)
        return false;
    QByteArray data = getAnswerData();
    // Without the CRC, a 52-byte buffer just meets the 50-byte minimum.
    data.chop(2); // the frame's CRC
    return decodeIdentificationData(data, factoryNumber, equipment);
}

bool decodeIdentificationAnswer(QByteArray& received, QString& factoryNumber, QString& equipment)
{
    return feedAnswer(received) == 1 && takeIdentification(factoryNumber, equipment);
}
} // namespace LinkProbe
