#ifndef FUZZINPUT_H
#define FUZZINPUT_H

// What the fuzz targets share: the check that ends a run, the reader of a step program's input
// and the register's answer frame.

#include "framecodec.h"
#include "tcommonprotocollayer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace Fuzz
{
// A broken check is a finding: the fuzzer keeps the input.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The input read a byte, a word or a run at a time; past its end it gives zeros.
class Input
{
public:
    Input(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    quint8 byte() { return at_ < size_ ? bytes_[at_++] : 0; }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    QByteArray take(int count)
    {
        const int n = int(qMin<size_t>(size_t(count), size_ - qMin(at_, size_)));
        QByteArray out(reinterpret_cast<const char*>(bytes_ + at_), n);
        at_ += size_t(n);
        return out;
    }
    // A short text of Latin-1 characters.
    QString text() { return QString::fromLatin1(take(byte() % 24)); }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// A well-formed answer of the register: statuses zero, the result and data given.
inline QByteArray answerFrame(quint8 command, quint16 result, const QByteArray& data)
{
    QByteArray body;
    const int length = data.size() + 8;
    body.append(char(length & 0xFF)).append(char(length >> 8)).append(char(command));
    body.append(char(0)).append(char(0));
    body.append(char(result & 0xFF)).append(char(result >> 8)).append(char(0));
    body.append(data);
    const quint16 crc = crc16Ccitt(reinterpret_cast<const quint8*>(body.constData()), quint16(body.size()));
    return QByteArray(1, char(0x02)) + body + char(crc & 0xFF) + char(crc >> 8);
}
// What the link and the clock do to the layer in a step program: a random chunk, a well-formed
// answer (random result and data) for the command in flight, the answer clock, or the link
// parting or telling the frame written.
enum class LinkEvent
{
    Chunk,
    Answer,
    Clock,
    PartOrSent
};

inline void drive(TCommonProtocolLayer& layer, Input& in, quint8 op, LinkEvent event, quint8 inFlight)
{
    switch (event)
    {
    case LinkEvent::Chunk:
        layer.slotGetAnswer(in.take(in.byte()));
        break;
    case LinkEvent::Answer:
        layer.slotGetAnswer(answerFrame(inFlight, op & 0x10 ? in.word() : 0, in.take(in.byte())));
        break;
    case LinkEvent::Clock:
        layer.slotUpdateProtocolTimer();
        break;
    case LinkEvent::PartOrSent:
        if (op & 0x10)
            layer.linkParted();
        else
            layer.slotCommandIsSend();
        break;
    }
}
} // namespace Fuzz

#endif // FUZZINPUT_H
