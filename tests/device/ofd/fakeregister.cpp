/*
 * Plays the register for tests by turning each request frame into the frames the link hands back.
 * A frame is cut into its command byte and its data, the command picks the branch, and the public
 * fields set by the test decide the result. Parameter reads leave the state alone, while 0xA1 and
 * 0xA2 also keep a count and a record that the test can check. Numbers travel low byte first.
 */
#include "fakeregister.h"

#include "fakelink.h"

#include <QtEndian>

namespace
{
QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}
} // namespace

// The responder holds a bare this, so the object has to outlive the link's use of it.
void FakeRegister::serve(FakeLink& link)
{
    link.setResponder([this](const QByteArray& frame) { return answer(frame); });
}

quint8 FakeRegister::commandOf(const QByteArray& frame)
{
    return frame.size() > 3 ? quint8(frame.at(3)) : 0;
}

QByteArray FakeRegister::dataOf(const QByteArray& frame)
{
    // Start, length, command in front, the CRC behind.
    return frame.size() >= 6 ? frame.mid(4, frame.size() - 6) : QByteArray();
}

QList<QByteArray> FakeRegister::answer(const QByteArray& frame)
{
    const quint8 command = commandOf(frame);
    const QByteArray data = dataOf(frame);
    if (command == 0x5C && data.size() >= 2)
    {
        const quint16 number = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data.constData()));
        QByteArray value;
        switch (number)
        {
        case 200:
            value = QByteArray(29, '\0');
            value[0] = char(phase);
            break;
        case 201:
            value = QByteArray(44, '\0');
            value[37] = char(workModes);
            break;
        case 61:
            value = hostOFD.toLatin1();
            break;
        case 62:
            value = u16(portOFD);
            break;
        case 63:
            value = u16(timerFN);
            break;
        case 64:
            value = u16(timerServer);
            break;
        default:
            // The rest of the task's reads are of no concern here; the register refuses them.
            return {FakeLink::answerFrame(command, 0, 0x02, 0)};
        }
        // Number, length, value: port 7000 (0x1B58) under number 62 gives 3E 00 02 00 58 1B.
        return {FakeLink::answerFrame(command, 0, 0, 0, u16(number) + u16(quint16(value.size())) + value)};
    }
    if (command == 0xA1)
    {
        ++reads;
        if (shortReadAnswer >= 0)
            return {FakeLink::answerFrame(command, 0, 0, 0, QByteArray(shortReadAnswer, '\x01'))};
        // The same ten-byte head as below with number, date and flag at 0, which tells the reader
        // that nothing is queued.
        if (queue.isEmpty())
            return {FakeLink::answerFrame(command, 0, 0, 0, QByteArray(10, '\0'))};
        const Message& head = queue.first();
        return {FakeLink::answerFrame(command, 0, 0, 0,
                                      u32(quint32(head.number)) + u32(quint32(head.date)) + u16(1) + head.bytes)};
    }
    if (command == 0xA2)
    {
        tickets.append(data);
        if (refuseTickets > 0)
        {
            --refuseTickets;
            return {FakeLink::answerFrame(command, 0, refusalCode, 0)};
        }
        // Only type 0 in the first two bytes takes the head off the queue. Types 1 and 2 leave it,
        // and so does a refusal above, so the next 0xA1 hands out the same message.
        if (data.size() >= 2 && data.at(0) == 0 && data.at(1) == 0 && !queue.isEmpty())
            queue.removeFirst();
        return {FakeLink::answerFrame(command, 0, 0, 0)};
    }
    return {FakeLink::answerFrame(command, 0, 0x01, 0)};
}
