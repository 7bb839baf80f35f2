#ifndef TOFDRELAY_H
#define TOFDRELAY_H

// Carries the ФН's messages to an ОФД server and brings its answers back, one message at a
// time over one connection: open, send, the whole answer (or a failed attempt), and so on. A
// failed attempt (the server silent, refusing, closing without an answer, answering more than a
// ticket can carry) closes the connection; the relay opens it again until the attempts allowed
// are used up, then gives the server up. Its users differ only in the settings below.
//
// This is what a page or task sees; the connection itself lies in the link library.

#include "sessionnumbers.h"
#include "twriteticketfromofd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TOfdRelay : public QObject
{
    Q_OBJECT
public:
    // What one 0xA2 carries after its type and length: a longer answer is no ticket.
    static constexpr int MaxTicket = TWriteTicketFromOFD::MaxData;
    // The session in which both programs write a ticket into the ФН.
    static constexpr quint16 SessionTicket = SessionNumbers::OfdRelayTicket;
    // The longest wait for the server to connect or to begin its answer.
    static constexpr int DefaultServerWait = 5000;

    using QObject::QObject;

    // Connects to the server: signalOpened() once connected. The count of failed attempts
    // starts again from here.
    virtual void open(const QString& qstrHost, quint16 quint16Port) = 0;
    // Sends one message over the open connection: signalAnswer() with the server's answer, or a
    // failed attempt.
    virtual void send(const QByteArray& qbaMessage) = 0;
    // Ends whatever is under way and closes the connection, telling nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Connecting, or waiting for the server's first bytes.
    virtual bool isWaitingForServer() const = 0;

    // Attempts in a row before the server is given up (1: no second attempt).
    void setAttempts(int intCount) { intAttempts = intCount > 0 ? intCount : 1; }
    int attempts() const { return intAttempts; }
    // The wait for the connection and for the first bytes of an answer.
    void setServerWait(int milliseconds)
    {
        intServerWait = milliseconds > 0 ? milliseconds : DefaultServerWait;
    }
    int serverWait() const { return intServerWait; }
    // The longest collection of an answer once its first bytes are in (0: the client's own).
    virtual void setCollectWait(int milliseconds) = 0;
    // A socket error ends the attempt at once; otherwise the server's wait runs out.
    void setSocketErrorsEndAttempt(bool boolEnd) { boolSocketErrorsEnd = boolEnd; }
    bool socketErrorsEndAttempt() const { return boolSocketErrorsEnd; }
    // An empty answer (the server closed without one) is a failed attempt; otherwise it is told.
    void setEmptyAnswerFails(bool boolFails) { boolEmptyFails = boolFails; }
    bool emptyAnswerFails() const { return boolEmptyFails; }

    // Failed attempts in a row, since open() or resetAttempts().
    int failedAttempts() const { return intFailed; }
    // The user's own progress (a ticket written) ends a run of failed attempts.
    void resetAttempts() { intFailed = 0; }

signals:
    void signalOpened();
    void signalAnswer(QByteArray qbaAnswer);
    // Attempt intAttempt of intAttempts failed for the reason given, in Russian, as it reads
    // after "сервер host:port". Another attempt follows unless the server is given up.
    void signalAttemptFailed(int intAttempt, int intAttempts, QString qstrReason);
    // The last attempt allowed failed; nothing more goes on.
    void signalGivenUp(QString qstrReason);

protected:
    // Counts a failed attempt and tells it; true when another attempt is allowed.
    bool countFailure(const QString& qstrReason)
    {
        ++intFailed;
        emit signalAttemptFailed(intFailed, intAttempts, qstrReason);
        return intFailed < intAttempts;
    }

private:
    int intAttempts = 1;
    int intServerWait = DefaultServerWait;
    bool boolSocketErrorsEnd = true;
    bool boolEmptyFails = false;
    int intFailed = 0;
};

#endif // TOFDRELAY_H
