#ifndef SIMULATEDREGISTER_H
#define SIMULATEDREGISTER_H

// The project's register simulator behind a fake link: each frame the protocol layer writes is
// carried out by the simulator (with the faults armed on it) and its answer framed back.

#include "registersimulator.h"

#include <QByteArray>
#include <QList>

class FakeLink;

class SimulatedRegister
{
public:
    explicit SimulatedRegister(FakeLink& link);

    QList<QByteArray> answer(const QByteArray& frame);

    static quint8 commandOf(const QByteArray& frame);
    static QByteArray dataOf(const QByteArray& frame);
    static QByteArray u16(quint16 value);

    void setOfdServer(const QString& host, quint16 port);
    void setIntervals(quint16 pollSeconds, quint16 serverSeconds);

    regsim::RegisterSimulator sim;
};

#endif // SIMULATEDREGISTER_H
