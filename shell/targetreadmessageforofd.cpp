#include "targetreadmessageforofd.h"

#include "shelllogging.h"
#include "twriteticketfromofd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>

namespace
{
constexpr quint8 PhaseFiscal = 3;
constexpr quint8 PhasePostFiscal = 7;
constexpr quint8 AutonomousMode = 0x02;
} // namespace

TargetReadMessageForOFD::TargetReadMessageForOFD(QObject* parent)
    : TBaseTarget(parent),
      pSettings(new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
    objTimerFN.setSingleShot(false);
    objTimerFN.setInterval(DefaultPollInterval);
    objRelay.setServerWait(DefaultServerWait);
    // The server's whole wait runs its course, whatever the socket said meanwhile.
    objRelay.setSocketErrorsEndAttempt(false);
    connect(&objTimerFN, &QTimer::timeout, this, &TargetReadMessageForOFD::slotTimerFNUpdate);
    connect(&objRelay, &TOfdRelay::signalOpened, this, &TargetReadMessageForOFD::slotConnectedToOFD);
    connect(&objRelay, &TOfdRelay::signalAnswer, this, &TargetReadMessageForOFD::slotServerAnswer);
    connect(&objRelay, &TOfdRelay::signalGivenUp, this,
            &TargetReadMessageForOFD::slotTimerWaitServerAnswerUpdate);
}

TargetReadMessageForOFD::~TargetReadMessageForOFD()
{
    objTimerFN.stop();
    objRelay.close();
    delete pSettings;
}

void TargetReadMessageForOFD::setServerWait(int milliseconds)
{
    objRelay.setServerWait(milliseconds);
}

void TargetReadMessageForOFD::setCollectTime(int milliseconds)
{
    objRelay.setCollectWait(milliseconds);
}

void TargetReadMessageForOFD::setSecondLength(int milliseconds)
{
    intSecond = milliseconds;
}

QString TargetReadMessageForOFD::notificationText(qint32 number, qint32 date)
{
    // The register's seconds count its own wall clock; read as UTC they show it unchanged
    // whatever the computer's zone.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(quint32(date)), Qt::UTC);
    return QStringLiteral("Документ ") + QString::number(number) + QStringLiteral(" от ") +
           when.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QStringLiteral(" отправлен на сервер ОФД");
}

void TargetReadMessageForOFD::slotConnectFR()
{
    // New ОФД parameters, or a register connected anew: an exchange with the old server is
    // given up; its message is still in the ФН and goes out at the next poll.
    boolConnected = true;
    qbaRefusalTold.clear();
    abortExchange();
    QQueue<quint16> numbers;
    numbers << 200 << 80 << 81 << 82 << 83 << 70 << 71 << 72 << 73 << 74 << 75 << 76 << 63 << 64 << 61 << 62;
    emit signalGetSettings(SessionParameters, numbers);
}

void TargetReadMessageForOFD::slotDisconnectFR()
{
    boolConnected = false;
    boolPollingAllowed = false;
    objTimerFN.stop();
    abortExchange();
}

void TargetReadMessageForOFD::abortExchange()
{
    boolExchange = false;
    objRelay.close();
}

void TargetReadMessageForOFD::startPolling(int interval)
{
    objTimerFN.setInterval(interval);
    if (boolPollingAllowed)
        objTimerFN.start();
}

void TargetReadMessageForOFD::slotTimerFN(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionParameters)
        return;
    intIntervalFN = int(quint16Value == 0 ? DefaultPollSeconds : quint16Value) * intSecond;
    objTimerFN.setInterval(intIntervalFN);
}

void TargetReadMessageForOFD::slotTimerServer(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionParameters)
        return;
    intIntervalServer = int(quint16Value == 0 ? DefaultServerSeconds : quint16Value) * intSecond;
}

void TargetReadMessageForOFD::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session != SessionParameters)
        return;
    objStatusFN = obj;
}

void TargetReadMessageForOFD::slotGetFiscalizationResultFN(quint16 quint16Session,
                                                           LS::TFiscalizationResultFN& obj)
{
    if (quint16Session != SessionFiscalization)
        return;
    objFiscalizationResultFN = obj;
}

void TargetReadMessageForOFD::slotIPOFD(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionParameters)
        qstrHostOFD = qstr;
}

void TargetReadMessageForOFD::slotPortOFD(quint16 quint16Session, quint16 quint16Port)
{
    if (quint16Session == SessionParameters)
        quint16PortOFD = quint16Port;
}

void TargetReadMessageForOFD::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session != SessionParameters && quint16Session != SessionFiscalization)
        return;
    emit signalCompleted();
    if (!boolConnected)
        return;
    if (quint16Session == SessionParameters)
    {
        const quint8 phase = objStatusFN.quint8Phase;
        if (phase == PhaseFiscal || phase == PhasePostFiscal)
        {
            QQueue<quint16> numbers;
            numbers << 201;
            emit signalGetSettings(SessionFiscalization, numbers);
        }
        else
        {
            // The ФН no longer takes part in the exchange: a poll left running from an
            // earlier connection would only ask it in vain.
            boolPollingAllowed = false;
            objTimerFN.stop();
        }
    }
    else
    {
        boolPollingAllowed = (objFiscalizationResultFN.quint8WorkModes & AutonomousMode) == 0;
        if (!boolPollingAllowed)
            objTimerFN.stop();
        else if (!boolExchange)
            objTimerFN.start();
    }
}

void TargetReadMessageForOFD::slotTimerFNUpdate()
{
    emit signalReadMessageForOFD();
}

void TargetReadMessageForOFD::slotReadMessageForOFD()
{
    emit signalReadMessageForOFD();
}

void TargetReadMessageForOFD::slotMessageForOFD(qint32 qint32Number, qint32 qint32Date,
                                                QByteArray& qbaMessageOFD)
{
    // One message at a time: a second one (a poll asked for by hand) waits in the ФН, and so
    // does one whose poll answered after the link was let go.
    if (!boolConnected || boolExchange)
        return;
    // A flag without a message leaves nothing to send.
    if (qbaMessageOFD.isEmpty())
        return;
    this->qint32Number = qint32Number;
    this->qint32Date = qint32Date;
    qbaMessage = qbaMessageOFD;
    boolExchange = true;
    objTimerFN.stop();
    qCInfo(lcOfd) << "document" << qint32Number << "to" << qstrHostOFD << quint16PortOFD;
    objRelay.open(qstrHostOFD, quint16PortOFD);
}

void TargetReadMessageForOFD::slotConnectedToOFD()
{
    if (!boolExchange || qbaMessage.isEmpty())
        return;
    objRelay.send(qbaMessage);
}

void TargetReadMessageForOFD::slotServerAnswer(QByteArray answer)
{
    // An exchange is closed with the relay, so any answer here is awaited.
    if (!boolExchange)
        return;
    boolExchange = false;
    startPolling(intIntervalFN);
    if (!answer.isEmpty())
    {
        QByteArray ticket = answer;
        emit signalWriteTicketFromOFD(SessionTicket, TWriteTicketFromOFD::TicketOFD, ticket);
    }
    // Closed in any case, so the next message opens a connection of its own and is written.
    objRelay.close();
}

// The server did not answer in time, or answered what no ticket can be.
void TargetReadMessageForOFD::slotTimerWaitServerAnswerUpdate()
{
    qCWarning(lcOfd) << "no ticket from" << qstrHostOFD << quint16PortOFD;
    boolExchange = false;
    startPolling(intIntervalServer);
}

void TargetReadMessageForOFD::slotWriteTicketCompleted(quint16 quint16Session)
{
    if (quint16Session != SessionTicket)
        return;
    qbaRefusalTold.clear();
    emit signalCompleted();
    QString text = notificationText(qint32Number, qint32Date);
    emit signalOSD(text);
}

void TargetReadMessageForOFD::slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer)
{
    // The message stays in the ФН and goes out again at every poll; so would its refusal.
    QByteArray cause(2, '\0');
    cause[0] = char(quint16Result & 0xFF);
    cause[1] = char(quint16Result >> 8);
    cause += qbaAnswer.left(3);
    emit signalCompleted();
    if (cause == qbaRefusalTold)
        return;
    qbaRefusalTold = cause;
    emit signalTicketRefused(quint16Result, qbaAnswer);
}
