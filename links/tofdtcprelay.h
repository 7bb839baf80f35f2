#ifndef TOFDTCPRELAY_H
#define TOFDTCPRELAY_H

// The ОФД relay over TCP. One state machine: every event is taken only in the step that waits
// for it, so a late answer, a socket error outside a wait or a timer of an earlier step changes
// nothing. GUI thread only.

#include "qtcpclient.h"
#include "tofdrelay.h"

#include <QTimer>

class TOfdTcpRelay : public TOfdRelay
{
    Q_OBJECT
public:
    explicit TOfdTcpRelay(QObject* parent = nullptr);
    ~TOfdTcpRelay() override;

    void open(const QString& qstrHost, quint16 quint16Port) override;
    void send(const QByteArray& qbaMessage) override;
    void close() override;
    bool isOpen() const override { return enumStep == Step::Open; }
    bool isWaitingForServer() const override;
    void setCollectWait(int milliseconds) override { pClient->setCollectWait(milliseconds); }

    // How a socket error reads after "сервер host:port".
    static QString socketFailure(QAbstractSocket::SocketError error);

private:
    enum class Step
    {
        Idle,
        Connecting,
        Open,
        WaitingServer,
        Collecting
    };

    void connectToServer();
    void slotConnected();
    void slotReadyRead();
    void slotAnswer(QByteArray qbaAnswer);
    void slotServerTimeout();
    void slotSocketError();
    // Ends this attempt; another follows while allowed, else the server is given up.
    void failAttempt(const QString& qstrReason);
    // Closes the connection and forgets the step; a late event of it is ignored.
    void stop();

    // Children, so that tests find the client and the timer goes with the relay.
    QTCPClient* const pClient;
    QTimer* const pServerTimer;
    Step enumStep = Step::Idle;
    QString qstrHost;
    quint16 quint16Port = 0;
    // Counts connections and stops, so that a socket error told late is not taken for a newer one.
    quint32 quint32Round = 0;
};

#endif // TOFDTCPRELAY_H
