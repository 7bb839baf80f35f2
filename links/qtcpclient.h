#ifndef QTCPCLIENT_H
#define QTCPCLIENT_H

// Synchronous TCP client of the Wi-Fi link; the ОФД exchange also uses its signals and its
// collection of a server's answer, which runs on events and never blocks. Every socket error
// is told by signalError(), whatever its kind; kassadesk's users leave it unconnected. The
// socket is closed, silently, when the client goes.

#include <QAbstractSocket>
#include <QByteArray>
#include <QTimer>

#include "qnetclient.h"

class QTCPClient : public QNetClient
{
    Q_OBJECT
public:
    // The longest a server's answer is collected: what a silent or slow server is given.
    static constexpr int DefaultCollectWait = 5000;
    // An ОФД session message: its header, and where the header holds the body's length.
    static constexpr int OfdHeaderBytes = 30;
    static constexpr int OfdBodyLengthOffset = 24;

    explicit QTCPClient(QObject* parent = nullptr);
    ~QTCPClient() override;

    // Starts collecting the server's answer from what is there already: signalAnswer() once
    // the answer is whole (an ОФД session message as long as its header says), once the
    // server has closed the connection, at the read bound, or when the wait has passed, with
    // whatever came by then. Meanwhile signalReadyRead() is not told.
    void startCollecting();
    // Ends a collection without telling its answer.
    void stopCollecting();
    bool isCollecting() const { return boolCollecting; }
    // The kind of the socket's last error, as signalError() told it.
    QAbstractSocket::SocketError lastError() const;
    void setCollectWait(int ms) { pCollectTimer->setInterval(ms > 0 ? ms : DefaultCollectWait); }
    int collectWait() const { return pCollectTimer->interval(); }

    // The whole length of the ОФД session message these bytes begin, or -1 when they do not
    // (yet) show one: then only the server's close or the wait ends the answer.
    static int ofdMessageLength(const QByteArray& bytes);

signals:
    void signalConnected();
    void signalReadyRead();
    void signalError();
    void signalAnswer(QByteArray qbaAnswer);

public slots:
    void slotConnected();
    void slotReadyRead();
    void displayError(QAbstractSocket::SocketError socketError);

private:
    // Takes what the socket holds and ends the collection when nothing more belongs to it.
    void collectAvailable();
    void finishCollecting();

    // A child, so that it moves with the client; only the ОФД users (GUI thread) collect.
    QTimer* const pCollectTimer;
    bool boolCollecting = false;
};

#endif // QTCPCLIENT_H
