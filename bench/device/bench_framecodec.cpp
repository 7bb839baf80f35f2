// Frame build and parse throughput against a plain copy of the same bytes.

#include "framecodec.h"
#include "ratioreporter.h"

#include <cstring>
#include <vector>

namespace
{
// Times building a command frame and parsing a ready-made answer against two memcpy calls over
// equally sized buffers; both loops make their inputs before timing starts and report bytes by the
// same formula, so their rates compare directly.
constexpr int kDataSize = 1024;

QByteArray payload()
{
    QByteArray data(kDataSize, '\0');
    for (int i = 0; i < kDataSize; ++i)
        data[i] = char(i * 7);
    return data;
}

// The answer frame that a register would send back with the same data.
QByteArray answerFor(const QByteArray& data)
{
    QByteArray body;
    // Counts itself, the command, five zeros and the data: 1024 + 8 = 1032 (0x0408), sent as 08
    // 04.
    const int length = data.size() + 8;
    body.append(char(length & 0xFF)).append(char(length >> 8)).append('\x5C');
    body.append(QByteArray(5, '\0')).append(data);
    // The leading 0x02 stays outside the CRC.
    const quint16 crc = crc16Ccitt(reinterpret_cast<const quint8*>(body.constData()), quint16(body.size()));
    return QByteArray(1, '\x02') + body + char(crc & 0xFF) + char(crc >> 8);
}

void BM_FrameBuildAndParse(benchmark::State& state)
{
    QByteArray data = payload();
    QByteArray answer = answerFor(data);
    for (auto _ : state)
    {
        QByteArray frame = buildCommandFrame(0x5C, data);
        benchmark::DoNotOptimize(frame.data());
        resetAnswerParser();
        benchmark::DoNotOptimize(parseAnswerFrame(answer));
    }
    state.SetBytesProcessed(state.iterations() * (int64_t(data.size()) + answer.size()));
}

void BM_MemcpyBaseline(benchmark::State& state)
{
    QByteArray data = payload();
    QByteArray answer = answerFor(data);
    std::vector<char> out(size_t(data.size() + answer.size()));
    for (auto _ : state)
    {
        std::memcpy(out.data(), data.constData(), size_t(data.size()));
        std::memcpy(out.data() + data.size(), answer.constData(), size_t(answer.size()));
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the copies.
        benchmark::ClobberMemory();
    }
    // 1024 + 1035 = 2059 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * (int64_t(data.size()) + answer.size()));
}
} // namespace

BENCHMARK(BM_FrameBuildAndParse);
BENCHMARK(BM_MemcpyBaseline);

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"BM_FrameBuildAndParse", "BM_MemcpyBaseline"}});
}
