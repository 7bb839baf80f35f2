#ifndef FAKEREGISTER_H
#define FAKEREGISTER_H

// A register behind the fake link, as far as the command tests need one: it answers
// identification, parameter reads and writes from a table, refusing what it is told to.

#include "answerframes.h"
#include "fakelink.h"

#include <QHash>
#include <QList>
#include <QMutex>

class FakeRegister
{
public:
    explicit FakeRegister(FakeLink& link)
    {
        link.setResponder([this](const QByteArray& frame) { return respond(frame); });
    }

    void setParameter(quint16 number, const QByteArray& value)
    {
        QMutexLocker lock(&mutex);
        parameters[number] = value;
    }
    // Reads and writes of the number answer with this result code.
    void refuse(quint16 number, quint16 result)
    {
        QMutexLocker lock(&mutex);
        refused[number] = result;
    }
    void setIdentification(const QByteArray& answer)
    {
        QMutexLocker lock(&mutex);
        identification = answer;
    }
    // The writes that the register took, as [u16 number][u16 length][value].
    QList<QByteArray> writes() const
    {
        QMutexLocker lock(&mutex);
        return taken;
    }

private:
    QList<QByteArray> respond(const QByteArray& frame)
    {
        QMutexLocker lock(&mutex);
        const testframes::CommandFrame command = testframes::splitCommandFrame(frame);
        const quint16 number =
            command.data.size() >= 2 ? quint16(quint8(command.data[0]) | (quint8(command.data[1]) << 8)) : 0;
        switch (command.command)
        {
        case 0x45:
            return {FakeLink::answerFrame(0x45, 0, 0, 0, identification)};
        case 0x5C:
            if (refused.contains(number))
                return {FakeLink::answerFrame(0x5C, 0, refused[number], 0)};
            return {
                FakeLink::answerFrame(0x5C, 0, 0, 0, testframes::parameterValue(number, parameters[number]))};
        case 0x57:
            if (refused.contains(number))
                return {FakeLink::answerFrame(0x57, 0, refused[number], 0)};
            taken.append(command.data);
            return {FakeLink::answerFrame(0x57, 0, 0, 0)};
        default:
            return {FakeLink::answerFrame(command.command, 0, 0x000F, 0)};
        }
    }

    mutable QMutex mutex;
    QHash<quint16, QByteArray> parameters;
    QHash<quint16, quint16> refused;
    QByteArray identification;
    QList<QByteArray> taken;
};

#endif // FAKEREGISTER_H
