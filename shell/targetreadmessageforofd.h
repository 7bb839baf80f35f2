#ifndef TARGETREADMESSAGEFOROFD_H
#define TARGETREADMESSAGEFOROFD_H

// The background ОФД exchange: while the ФН is in fiscal or post-fiscal mode and the register
// is not autonomous, it polls the register for a message for the ОФД, relays it unchanged over
// TCP to the ОФД server named by the register's parameters 61 and 62, and writes the server's
// answer back into the ФН as a ticket. One attempt per message: a failed one waits for the
// next poll, the message being still in the ФН.

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tbasetarget.h"
#include "tofdtcprelay.h"

#include <QByteArray>
#include <QQueue>
#include <QString>
#include <QTimer>

class QSettings;

class TargetReadMessageForOFD : public TBaseTarget
{
    Q_OBJECT
public:
    static constexpr quint16 SessionParameters = SessionNumbers::ReadMessageForOfdParameters;
    static constexpr quint16 SessionFiscalization = SessionNumbers::ReadMessageForOfdFiscalization;
    static constexpr quint16 SessionTicket = TOfdRelay::SessionTicket;
    static constexpr int DefaultPollInterval = 60000;
    static constexpr int DefaultServerWait = 300000;
    static constexpr quint16 DefaultPollSeconds = 60;
    static constexpr quint16 DefaultServerSeconds = 300;

    explicit TargetReadMessageForOFD(QObject* parent = nullptr);
    ~TargetReadMessageForOFD() override;

    // Seams for tests; the program keeps the defaults.
    void setServerWait(int milliseconds);
    void setCollectTime(int milliseconds);
    // How long one second of the register's intervals (parameters 63 and 64) lasts here.
    void setSecondLength(int milliseconds);

    int pollInterval() const { return objTimerFN.interval(); }
    bool isPolling() const { return objTimerFN.isActive(); }
    bool isWaitingForServer() const { return objRelay.isWaitingForServer(); }
    int intervalFN() const { return intIntervalFN; }
    int intervalServer() const { return intIntervalServer; }
    QString hostOFD() const { return qstrHostOFD; }
    quint16 portOFD() const { return quint16PortOFD; }

    // The notification shown once a ticket has been written. The register keeps its local
    // wall-clock time as seconds since 1970, so it is formatted without any zone shift.
    static QString notificationText(qint32 number, qint32 date);

signals:
    void signalReadMessageForOFD();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalWriteTicketFromOFD(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaMessage);
    void signalOSD(QString& qstr);
    // The register refused a ticket; told once per distinct cause, never at every poll. The
    // answer data holds the ФН's reason.
    void signalTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer);

public slots:
    void slotConnectFR();
    void slotDisconnectFR();
    void slotTimerFN(quint16 quint16Session, quint16 quint16Value);
    void slotTimerServer(quint16 quint16Session, quint16 quint16Value);
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotIPOFD(quint16 quint16Session, QString& qstr);
    void slotPortOFD(quint16 quint16Session, quint16 quint16Port);
    void slotSessionCompleted(quint16 quint16Session);
    void slotMessageForOFD(qint32 qint32Number, qint32 qint32Date, QByteArray& qbaMessageOFD);
    void slotReadMessageForOFD();
    void slotWriteTicketCompleted(quint16 quint16Session);
    void slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer);
    void slotTimerFNUpdate();
    void slotTimerWaitServerAnswerUpdate();
    void slotConnectedToOFD();
    void slotServerAnswer(QByteArray answer);

private:
    // Ends the exchange under way, if any; the message stays in the ФН for a later poll.
    void abortExchange();
    void startPolling(int interval);

    QByteArray qbaMessage;
    QString qstrHostOFD;
    quint16 quint16PortOFD = 0;
    TOfdTcpRelay objRelay;
    qint32 qint32Number = 0;
    qint32 qint32Date = 0;
    QTimer objTimerFN;
    int intIntervalFN = DefaultPollInterval;
    int intIntervalServer = DefaultServerWait;
    LS::TStatusFN objStatusFN{};
    LS::TFiscalizationResultFN objFiscalizationResultFN{};
    QSettings* pSettings = nullptr;

    int intSecond = 1000;
    // Between slotConnectFR and slotDisconnectFR. A reading or a poll still under way when the
    // link is let go may complete afterwards; it must not start the next step.
    bool boolConnected = false;
    // The last reads found the ФН in fiscal or post-fiscal mode and the register not
    // autonomous; an exchange that ends later resumes polling only then.
    bool boolPollingAllowed = false;
    // A message has been handed to the server and its answer is awaited.
    bool boolExchange = false;
    // The last refusal told (result and the ФН's reason); the same one at the next poll is not
    // told again. Cleared by a written ticket and by a new connection.
    QByteArray qbaRefusalTold;
};

#endif // TARGETREADMESSAGEFOROFD_H
