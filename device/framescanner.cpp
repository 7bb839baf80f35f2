/*
 * Steps byte by byte between frames but jumps over frame bodies in one go. The state, length and
 * remaining count carry over between calls, so a frame may be split at any point.
 */
#include "framescanner.h"

void FrameScanner::feed(const QByteArray& bytes)
{
    const int size = bytes.size();
    for (int i = 0; i < size; ++i)
    {
        const quint8 byte = quint8(bytes[i]);
        switch (state)
        {
        case ReceiveIdle:
            if (byte == Frame::Start)
                state = ReceiveLengthLow;
            else if (byte == Frame::Paused)
                state = ReceivePauseStatus;
            break;
        case ReceiveLengthLow:
            length = byte;
            state = ReceiveLengthHigh;
            break;
        case ReceiveLengthHigh:
            // The low byte came first: 0x05 then 0x01 gives 5 + 1 * 256 = 261. A length of 0 ends
            // the frame here.
            length = quint16(length + byte * 256);
            // The length counts everything after itself, the CRC included.
            left = length;
            state = left > 0 ? ReceiveFrame : ReceiveIdle;
            break;
        case ReceivePauseStatus:
            state = ReceiveIdle;
            break;
        case ReceiveFrame:
        default:
        {
            // The frame's bytes of this read at once.
            const int take = qMin(left, size - i);
            left -= take;
            // The loop's ++i covers the last byte taken: from i = 3 with take = 5, the next byte
            // looked at is 8.
            i += take - 1;
            if (left == 0)
                state = ReceiveIdle;
            break;
        }
        }
    }
}
