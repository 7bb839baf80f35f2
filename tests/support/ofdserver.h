#ifndef OFDSERVER_H
#define OFDSERVER_H

// An ОФД server on loopback for the exchange tests. It takes a message as complete once the
// expected number of bytes has arrived and then behaves as told: answers, answers in two
// pieces, stays silent, answers late, closes without an answer, answers with more than one
// 0xA2 frame can carry, or answers and closes the connection, as many servers do.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class OfdServer : public QObject
{
    Q_OBJECT
public:
    enum Mode
    {
        Answer,
        Split,
        Silent,
        Slow,
        CloseEarly,
        Oversized,
        AnswerAndClose
    };

    explicit OfdServer(QObject* parent = nullptr);

    bool listen();
    void close() { server.close(); }
    quint16 port() const { return server.serverPort(); }
    void setMode(Mode value) { mode = value; }
    void setSlowDelay(int milliseconds) { slowDelay = milliseconds; }
    // Bytes that make a message complete; the test knows what the register holds.
    void setExpectedLength(int bytes) { expectedLength = bytes; }
    // The answer to a message: by default "ticket:" and the message's first bytes.
    static QByteArray ticketFor(const QByteArray& message);
    // The same as an ОФД session message: its 30-byte header tells the answer's length, so a
    // client can see it whole without waiting.
    static QByteArray sessionTicketFor(const QByteArray& message);
    // An ОФД session message around the body.
    static QByteArray sessionMessage(const QByteArray& body);
    void setSessionAnswers(bool value) { sessionAnswers = value; }

    QList<QByteArray> messages() const { return received; }
    int connections() const { return connectionCount; }

signals:
    void messageReceived(const QByteArray& message);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const QByteArray& message);
    QByteArray answerFor(const QByteArray& message) const;

    QTcpServer server;
    Mode mode = Answer;
    int slowDelay = 300;
    int expectedLength = 1;
    bool sessionAnswers = false;
    int connectionCount = 0;
    QList<QByteArray> received;
};

#endif // OFDSERVER_H
