/*
 * Connects the simulator to a fake link by unpacking each frame, carrying the command out and
 * packing the reply with the simulator's own status values. Armed faults are asked first and may
 * replace the reply. The setters write parameters straight into the simulator, with no frame
 * involved.
 */
#include "simulatedregister.h"

#include "fakelink.h"

#include <QtEndian>

SimulatedRegister::SimulatedRegister(FakeLink& link)
{
    link.setResponder([this](const QByteArray& frame) { return answer(frame); });
}

quint8 SimulatedRegister::commandOf(const QByteArray& frame)
{
    return frame.size() > 3 ? quint8(frame.at(3)) : 0;
}

QByteArray SimulatedRegister::dataOf(const QByteArray& frame)
{
    // Start byte, length and command in front, the CRC behind.
    return frame.size() >= 6 ? frame.mid(4, frame.size() - 6) : QByteArray();
}

QByteArray SimulatedRegister::u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

QList<QByteArray> SimulatedRegister::answer(const QByteArray& frame)
{
    const quint8 command = commandOf(frame);
    const QByteArray data = dataOf(frame);
    regsim::FaultSpec fault;
    if (sim.takeFault(command, data, &fault))
    {
        // No frames at all, so the sender runs into its time-out. Neither this path nor a set
        // result reaches execute().
        if (fault.silent)
            return {};
        if (fault.result >= 0)
            return {FakeLink::answerFrame(command, sim.ecrStatus(), quint16(fault.result),
                                          sim.printerStatus(), fault.resultData)};
    }
    // Executed before the status calls, so the frame carries the statuses as they stand after the
    // command.
    const regsim::RegisterSimulator::Reply reply = sim.execute(command, data);
    return {FakeLink::answerFrame(command, sim.ecrStatus(), reply.result, sim.printerStatus(), reply.data)};
}

void SimulatedRegister::setOfdServer(const QString& host, quint16 port)
{
    sim.setParameter(61, host.toLatin1());
    sim.setParameter(62, u16(port));
}

void SimulatedRegister::setIntervals(quint16 pollSeconds, quint16 serverSeconds)
{
    sim.setParameter(63, u16(pollSeconds));
    sim.setParameter(64, u16(serverSeconds));
}
