#include "linkprobe.h"

#include "framecodec.h"
#include "lmathf.h"

namespace
{
// Decoding of the answer data; kept in one place so the identification command's own
// decoder can take over.
bool decodeIdentificationData(const QByteArray& data, QString& factoryNumber, QString& equipment)
{
    // Factory number (20 bytes) and name (30 bytes) lead the answer data.
    constexpr int NumberSize = 20;
    constexpr int NameSize = 30;
    if (data.size() < NumberSize + NameSize)
        return false;
    factoryNumber = fromIbm866(data.constData(), NumberSize);
    equipment = fromIbm866(data.constData() + NumberSize, NameSize);
    return true;
}
} // namespace

namespace LinkProbe
{
QByteArray identificationFrame()
{
    resetAnswerParser();
    QByteArray none;
    return buildCommandFrame(IdentificationCommand, none);
}

int feedAnswer(QByteArray& received)
{
    return parseAnswerFrame(received);
}

bool takeIdentification(QString& factoryNumber, QString& equipment)
{
    if (frameCodecState().answerHeader.command != IdentificationCommand)
        return false;
    QByteArray data = getAnswerData();
    data.chop(2); // the frame's CRC
    return decodeIdentificationData(data, factoryNumber, equipment);
}

bool decodeIdentificationAnswer(QByteArray& received, QString& factoryNumber, QString& equipment)
{
    return feedAnswer(received) == 1 && takeIdentification(factoryNumber, equipment);
}
} // namespace LinkProbe
