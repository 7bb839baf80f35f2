#ifndef FAKEREGISTER_H
#define FAKEREGISTER_H

// The register's side of the ОФД exchange, answering the fake link's frames: parameter reads
// (0x5C) for the ФН status, the fiscalisation result and parameters 61 to 64, the ФН's queue
// of messages for the ОФД (0xA1) and ticket writes (0xA2), which empty that queue.

#include <QByteArray>
#include <QList>
#include <QString>

class FakeLink;

class FakeRegister
{
public:
    struct Message
    {
        qint32 number;
        qint32 date;
        QByteArray bytes;
    };

    // Attaches itself as the link's responder.
    void serve(FakeLink& link);
    QList<QByteArray> answer(const QByteArray& frame);

    static quint8 commandOf(const QByteArray& frame);
    static QByteArray dataOf(const QByteArray& frame);

    quint8 phase = 3;
    quint8 workModes = 0;
    QString hostOFD = QStringLiteral("127.0.0.1");
    quint16 portOFD = 0;
    quint16 timerFN = 0;
    quint16 timerServer = 0;
    QList<Message> queue;
    // The next this many tickets are refused with this result code.
    int refuseTickets = 0;
    quint16 refusalCode = 0x0C;
    // Answers 0xA1 with this many bytes only, when not negative.
    int shortReadAnswer = -1;

    QList<QByteArray> tickets; // data of every 0xA2, refused or not
    int reads = 0;             // 0xA1 commands seen
};

#endif // FAKEREGISTER_H
