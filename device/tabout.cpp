/*
 * Turns the fixed-layout answer of the identification command into five strings. decodeAnswer()
 * does the work without touching an object; for a live exchange processAnswer() stores its result
 * in the members, emits them and then closes the session.
 */
#include "tabout.h"

#include "lmathf.h"

namespace
{
// A text field of the answer, bounded by the field and by what arrived.
QString textField(const QByteArray& answer, int offset, int width)
{
    // Negative when the answer ends before the field: with 35 bytes the name gets 15 and the
    // manufacturer -15, thus an empty string.
    const int available = qMin(width, answer.size() - offset);
    if (available <= 0)
        return QString();
    return fromIbm866(answer.constData() + offset, available);
}

QString wordField(const QByteArray& answer, int offset)
{
    if (answer.size() < offset + 2)
        return QString();
    // Low byte first; the quint8 casts stop sign extension. Bytes 2C 01 give "300".
    return QString::number(quint8(answer[offset]) | (quint8(answer[offset + 1]) << 8));
}
} // namespace

TAbout::Identity TAbout::decodeAnswer(const QByteArray& answer)
{
    Identity identity;
    identity.frNumber = textField(answer, 0, 20);
    identity.name = textField(answer, 20, 30);
    identity.manufacturer = textField(answer, 50, 30);
    identity.version = wordField(answer, 80);
    identity.build = wordField(answer, 82);
    return identity;
}

TAbout::TAbout(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TAbout::~TAbout() = default;

void TAbout::parseAnswer(QByteArray answer)
{
    const Identity identity = decodeAnswer(answer);
    qstrFRNumber = identity.frNumber;
    qstrName = identity.name;
    qstrManufacturer = identity.manufacturer;
    qstrVersion = identity.version;
    qstrBuild = identity.build;
}

void TAbout::processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer)
{
    Q_UNUSED(ECRStatus)
    Q_UNUSED(printerStatus)
    parseAnswer(answer);
    const quint16 session = getSession();
    // The signal passes the members by reference, so a directly connected slot works on this
    // object's own strings.
    emit signalAbout(session, qstrFRNumber, qstrName, qstrManufacturer, qstrVersion, qstrBuild);
    completeSession();
}
