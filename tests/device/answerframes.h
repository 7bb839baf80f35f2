#ifndef ANSWERFRAMES_H
#define ANSWERFRAMES_H

// Builders of the register's answers for the device tests, byte for byte as the register
// sends them, and a recorder of the frames that the protocol layer hands to its link.

#include "framecodec.h"
#include "tcommonprotocollayer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTextCodec>

#include <initializer_list>

namespace testframes
{
inline void appendLe16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

inline void appendLe32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray answerFrame(quint8 command, quint16 result, const QByteArray& data, quint16 ecrStatus = 0,
                              quint8 printerStatus = 0)
{
    QByteArray body;
    appendLe16(body, quint16(data.size() + 8));
    body.append(char(command));
    appendLe16(body, ecrStatus);
    appendLe16(body, result);
    body.append(char(printerStatus));
    body.append(data);
    const quint16 crc = crc16Ccitt(reinterpret_cast<const quint8*>(body.constData()), quint16(body.size()));
    QByteArray frame(1, char(0x02));
    frame.append(body);
    appendLe16(frame, crc);
    return frame;
}

// [u16 number][u16 length][value]
inline QByteArray parameterValue(quint16 number, const QByteArray& value)
{
    QByteArray data;
    appendLe16(data, number);
    appendLe16(data, quint16(value.size()));
    data.append(value);
    return data;
}

inline QByteArray ibm866(const QString& text)
{
    return QTextCodec::codecForName("IBM-866")->fromUnicode(text);
}

// The identification answer: three text fields padded with zero bytes, version and build.
inline QByteArray aboutAnswer(const QString& number, const QString& name, const QString& maker,
                              quint16 version, quint16 build)
{
    QByteArray data;
    data.append(ibm866(number).leftJustified(20, '\0', true));
    data.append(ibm866(name).leftJustified(30, '\0', true));
    data.append(ibm866(maker).leftJustified(30, '\0', true));
    appendLe16(data, version);
    appendLe16(data, build);
    return data;
}

// QQueue has no list constructor.
template <typename T> QQueue<T> queueOf(std::initializer_list<T> items)
{
    QQueue<T> queue;
    for (const T& item : items)
        queue.enqueue(item);
    return queue;
}

struct CommandFrame
{
    quint8 command = 0;
    QByteArray data;
};

// Splits a command frame into its code and data; checks nothing but the sizes.
inline CommandFrame splitCommandFrame(const QByteArray& frame)
{
    CommandFrame parsed;
    if (frame.size() >= 6)
    {
        parsed.command = quint8(frame[3]);
        parsed.data = frame.mid(4, frame.size() - 6);
    }
    return parsed;
}

// Stands where a link would: keeps every frame the layer hands on.
class FrameRecorder : public QObject
{
public:
    explicit FrameRecorder(TCommonProtocolLayer& layer)
    {
        connect(&layer, &TCommonProtocolLayer::sendFullCommand, this,
                [this](QByteArray& frame) { frames.append(splitCommandFrame(frame)); });
    }
    QList<CommandFrame> frames;
};
} // namespace testframes

#endif // ANSWERFRAMES_H
