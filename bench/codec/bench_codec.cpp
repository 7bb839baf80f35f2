// The frame codec and the protocol layer's receive path, each beside a bare table CRC and a
// copy of the same bytes (what any reader of these frames must at least do).

#include "benchstats.h"
#include "framecodec.h"
#include "tcommonprotocollayer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const int Repetitions = bench::repetitions(21);

// The bare client's own CRC-16/CCITT-FALSE table, written apart from the codec's.
struct BareCrc
{
    quint16 table[256];
    BareCrc()
    {
        for (int i = 0; i < 256; ++i)
        {
            quint16 crc = quint16(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = quint16((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            table[i] = crc;
        }
    }
    quint16 operator()(const char* bytes, int count) const
    {
        quint16 crc = 0xFFFF;
        for (int i = 0; i < count; ++i)
            crc = quint16((crc << 8) ^ table[((crc >> 8) ^ quint8(bytes[i])) & 0xFF]);
        return crc;
    }
};
const BareCrc bareCrc;

QByteArray payload(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7);
    return data;
}

// The answer frame a register sends back with this data (answer header of zeros).
QByteArray answerFor(quint8 command, const QByteArray& data)
{
    QByteArray body;
    const int length = data.size() + 8;
    body.append(char(length & 0xFF)).append(char(length >> 8)).append(char(command));
    body.append(QByteArray(5, '\0')).append(data);
    const quint16 crc = bareCrc(body.constData(), body.size());
    return QByteArray(1, '\x02') + body + char(crc & 0xFF) + char(crc >> 8);
}

volatile quint32 gSink = 0;

// Seconds per frame pair of the codec: build a 1 KiB command, parse its answer.
double codecOnce(const QByteArray& data, const QByteArray& answer, int count)
{
    const double start = bench::nowSeconds();
    for (int i = 0; i < count; ++i)
    {
        QByteArray copy = data;
        QByteArray frame = buildCommandFrame(0x5C, copy);
        resetAnswerParser();
        QByteArray received = answer;
        gSink = gSink + quint32(frame.size()) + quint32(parseAnswerFrame(received));
    }
    return (bench::nowSeconds() - start) / count;
}

// The same bytes by hand: CRC and copy of the command frame, CRC check and copy of the answer.
double bareCodecOnce(const QByteArray& data, const QByteArray& answer, int count)
{
    std::vector<char> frame(size_t(data.size() + 6));
    std::vector<char> out(size_t(answer.size()));
    const double start = bench::nowSeconds();
    for (int i = 0; i < count; ++i)
    {
        frame[0] = 0x02;
        std::memcpy(frame.data() + 4, data.constData(), size_t(data.size()));
        const quint16 crc = bareCrc(frame.data() + 1, data.size() + 3);
        frame[size_t(data.size()) + 4] = char(crc & 0xFF);
        std::memcpy(out.data(), answer.constData(), size_t(answer.size()));
        gSink = gSink + crc + bareCrc(out.data() + 1, answer.size() - 3);
    }
    return (bench::nowSeconds() - start) / count;
}

// Seconds the layer takes to receive one answer read whole (the command handed to it first,
// outside the clock: the layer takes only an answer it waits for).
double layerOnce(TCommonProtocolLayer& layer, const QByteArray& answer, int count)
{
    double total = 0;
    QByteArray request = QByteArray::fromHex("0a00");
    for (int i = 0; i < count; ++i)
    {
        layer.slotCommand(0x5C, request, 0);
        const double start = bench::nowSeconds();
        layer.slotGetAnswer(answer);
        total += bench::nowSeconds() - start;
    }
    return total / count;
}

double bareReceiveOnce(const QByteArray& answer, int count)
{
    double total = 0;
    for (int i = 0; i < count; ++i)
    {
        const double start = bench::nowSeconds();
        QByteArray buffer(answer.constData() + 1, answer.size() - 1);
        const quint16 crc = bareCrc(buffer.constData(), buffer.size() - 2);
        gSink = gSink + crc + quint32(buffer.size());
        total += bench::nowSeconds() - start;
    }
    return total / count;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    const QByteArray data = payload(1024);
    const QByteArray answer = answerFor(0x5C, data);
    std::vector<double> m, b;
    bench::alternate(
        Repetitions, [&] { return codecOnce(data, answer, 20000); },
        [&] { return bareCodecOnce(data, answer, 20000); }, m, b);
    bench::timeFigure("codec: build 1 KiB command + parse its answer, vs table CRC + copy", m, b, "-");

    // A 340-byte answer (an archive document's size) through the layer, read whole.
    TCommonProtocolLayer layer;
    const QByteArray answer340 = answerFor(0x5C, payload(340 - 13));
    int answers = 0;
    QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand,
                     [&answers](quint8, quint16, quint16, quint8, QByteArray&) { ++answers; });
    m.clear();
    b.clear();
    bench::alternate(
        Repetitions, [&] { return layerOnce(layer, answer340, 20000); },
        [&] { return bareReceiveOnce(answer340, 20000); }, m, b);
    if (answers != Repetitions * 20000)
    {
        bench::failed("layer receive of one 340-byte answer", "answers lost");
        return 1;
    }
    bench::timeFigure("layer receive of one 340-byte answer, vs table CRC + copy", m, b, "<= 3x");
    return 0;
}
