#include "tofdtcprelay.h"

#include <QLoggingCategory>

// Silent by default, as the programs are; "kd.ofd*" turns it on with the background task's.
Q_LOGGING_CATEGORY(lcOfdRelay, "kd.ofd.relay", QtCriticalMsg)

TOfdTcpRelay::TOfdTcpRelay(QObject* parent)
    : TOfdRelay(parent), pClient(new QTCPClient(this)), pServerTimer(new QTimer(this))
{
    pServerTimer->setSingleShot(true);
    connect(pServerTimer, &QTimer::timeout, this, &TOfdTcpRelay::slotServerTimeout);
    connect(pClient, &QTCPClient::signalConnected, this, &TOfdTcpRelay::slotConnected);
    connect(pClient, &QTCPClient::signalReadyRead, this, &TOfdTcpRelay::slotReadyRead);
    connect(pClient, &QTCPClient::signalAnswer, this, &TOfdTcpRelay::slotAnswer);
    connect(pClient, &QTCPClient::signalError, this, &TOfdTcpRelay::slotSocketError);
}

TOfdTcpRelay::~TOfdTcpRelay()
{
    pServerTimer->stop();
    pClient->stopCollecting();
}

QString TOfdTcpRelay::socketFailure(QAbstractSocket::SocketError error)
{
    switch (error)
    {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("отказал в соединении");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("не найден");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("закрыл соединение");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("не отвечает");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("недоступен: нет сети");
    default:
        return QStringLiteral("недоступен");
    }
}

bool TOfdTcpRelay::isWaitingForServer() const
{
    return enumStep == Step::Connecting || enumStep == Step::WaitingServer;
}

void TOfdTcpRelay::open(const QString& qstrNewHost, quint16 quint16NewPort)
{
    qstrHost = qstrNewHost;
    quint16Port = quint16NewPort;
    resetAttempts();
    connectToServer();
}

void TOfdTcpRelay::connectToServer()
{
    enumStep = Step::Connecting;
    ++quint32Round;
    qCInfo(lcOfdRelay).noquote() << "connecting to" << qstrHost << quint16Port << "failed before"
                                 << failedAttempts();
    pClient->connectToHost(qstrHost, quint16Port);
    pServerTimer->start(serverWait());
}

void TOfdTcpRelay::slotConnected()
{
    if (enumStep != Step::Connecting)
        return;
    pServerTimer->stop();
    enumStep = Step::Open;
    emit signalOpened();
}

void TOfdTcpRelay::send(const QByteArray& qbaMessage)
{
    // The server closed after its last answer: the attempt fails and a new connection follows.
    if (enumStep != Step::Open || !pClient->isConnected() || pClient->write(qbaMessage) != qbaMessage.size())
    {
        failAttempt(QStringLiteral("закрыл соединение"));
        return;
    }
    qCDebug(lcOfdRelay) << "message" << qbaMessage.toHex();
    enumStep = Step::WaitingServer;
    pServerTimer->start(serverWait());
}

void TOfdTcpRelay::slotReadyRead()
{
    if (enumStep != Step::WaitingServer)
    {
        // Nothing was asked: these bytes must not open the next answer.
        pClient->readAvailable();
        return;
    }
    pServerTimer->stop();
    enumStep = Step::Collecting;
    // The answer comes by signal; a server that closes after its answer ends it at once.
    pClient->startCollecting();
}

void TOfdTcpRelay::slotAnswer(QByteArray qbaAnswer)
{
    if (enumStep != Step::Collecting)
        return;
    qCDebug(lcOfdRelay) << "answer" << qbaAnswer.toHex();
    if (qbaAnswer.isEmpty() && emptyAnswerFails())
    {
        failAttempt(QStringLiteral("закрыл соединение без ответа"));
        return;
    }
    if (qbaAnswer.size() > MaxTicket)
    {
        // Outside input that no 0xA2 frame can carry.
        qCWarning(lcOfdRelay) << "answer of" << qbaAnswer.size() << "bytes not taken";
        failAttempt(QStringLiteral("прислал слишком длинный ответ"));
        return;
    }
    enumStep = Step::Open;
    emit signalAnswer(qbaAnswer);
}

void TOfdTcpRelay::slotServerTimeout()
{
    if (isWaitingForServer())
        failAttempt(QStringLiteral("не отвечает"));
}

void TOfdTcpRelay::slotSocketError()
{
    // Errors count only while the server is awaited; later the relay finds a closed connection
    // when it has something to send.
    if (!socketErrorsEndAttempt() || !isWaitingForServer())
        return;
    // Handled once the socket has finished telling it, so that it can be reconnected.
    const quint32 round = quint32Round;
    const QString reason = socketFailure(pClient->lastError());
    QMetaObject::invokeMethod(
        this,
        [this, round, reason]()
        {
            if (round == quint32Round && isWaitingForServer())
                failAttempt(reason);
        },
        Qt::QueuedConnection);
}

void TOfdTcpRelay::failAttempt(const QString& qstrReason)
{
    stop();
    qCInfo(lcOfdRelay).noquote() << "server" << qstrHost << quint16Port << qstrReason;
    const quint32 round = quint32Round;
    const bool again = countFailure(qstrReason);
    // Whoever heard of the failure may have closed or opened the relay meanwhile.
    if (round != quint32Round)
        return;
    if (again)
    {
        connectToServer();
        return;
    }
    qCWarning(lcOfdRelay) << "server given up after" << failedAttempts() << "attempts";
    emit signalGivenUp(qstrReason);
}

void TOfdTcpRelay::close()
{
    stop();
}

void TOfdTcpRelay::stop()
{
    pServerTimer->stop();
    pClient->stopCollecting();
    pClient->disconnectFromHost();
    enumStep = Step::Idle;
    ++quint32Round;
}
