#ifndef FRAMESCANNER_H
#define FRAMESCANNER_H

// Follows the register's byte stream without keeping it: whether what arrived so far ends
// between frames (each 0x02 frame whole, a pause byte with its status) or inside one. A link
// uses it to hand on whole frames as soon as they are in, without waiting a fixed time.

#include <QByteArray>

#include "frameparser.h"

class FrameScanner
{
public:
    void feed(const QByteArray& bytes);
    bool atBoundary() const { return state == ReceiveIdle; }
    void reset() { state = ReceiveIdle; }

private:
    int state = ReceiveIdle;
    quint16 length = 0;
    int left = 0; // bytes of the frame still to come
};

#endif // FRAMESCANNER_H
