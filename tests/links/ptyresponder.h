#ifndef PTYRESPONDER_H
#define PTYRESPONDER_H

// A small register on a pseudo-terminal for the RS-232 link's tests: it answers the
// identification request and parameter reads, only at the rates it is told to accept (the
// pseudo-terminal carries the rate the link set, so a "wrong" rate is simply ignored), and
// records what it was sent.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

class PtyResponder
{
public:
    enum AnswerFault
    {
        AnswerGood,
        AnswerBadCrc,
        AnswerResultCode
    };

    PtyResponder();
    ~PtyResponder();

    bool start();
    QString slavePath() const { return qstrSlave; }

    void setIdentity(const QByteArray& number, const QByteArray& name);
    void setAcceptedRates(const QSet<int>& rates);
    void setAnswerDelayMs(int ms);
    void setAnswerFault(AnswerFault fault);
    void setParameter(quint16 number, const QByteArray& value);
    // When off, nothing is read from the line, so the link's writes fill it up.
    void setReading(bool reading);
    // Sends count bytes (i % 251) in small paced chunks, from its own thread.
    void startStream(int count);
    bool streamDone() const { return atomicStreamDone.load(); }

    // The rate the line had at each identification request, answered or not.
    QVector<int> identificationRates() const;
    int answeredCommands() const;
    QByteArray loneBytes() const;

    static QByteArray answerFrame(quint8 command, const QByteArray& data, quint16 result = 0);

private:
    void loop();
    void handleByte(quint8 byte);
    void handleFrame(const QByteArray& body);
    void sendBytes(const QByteArray& bytes);
    int lineRate() const;

    int master = -1;
    int slave = -1;
    QString qstrSlave;
    std::thread worker;
    std::thread streamer;
    std::atomic<bool> atomicQuit{false};
    std::atomic<bool> atomicReading{true};
    std::atomic<bool> atomicStreamDone{false};

    mutable QMutex mutex;
    QByteArray qbaNumber = "00000001";
    QByteArray qbaName = "Talvir-01F";
    QSet<int> qsetRates;
    int intDelayMs = 0;
    AnswerFault fault = AnswerGood;
    QMap<quint16, QByteArray> qmapParameters;
    QVector<int> qvecIdentRates;
    int intAnswered = 0;
    QByteArray qbaLone;

    // Command-frame parser state (worker thread only).
    int state = 0;
    QByteArray qbaFrame;
    int intLength = 0;
};

#endif // PTYRESPONDER_H
