#ifndef SENDPAGE6_1_H
#define SENDPAGE6_1_H

// Page 14: relays the messages that the ФН keeps for the ОФД. One connection to the server;
// message by message it reads the message from the ФН (0xA1), has the relay send it unchanged
// and bring the server's answer, and writes the answer back as a ticket (0xA2). When its count is
// used up it reads the exchange status again: while messages still wait it makes another pass,
// as long as each pass lowers their number; when none is left it shows success.
//
// One state machine: every event is taken only in the state that waits for it, so a late
// answer or a timer of an earlier step changes nothing, and after an error or a stop nothing
// more is sent.
// The relay, given by the wizard, is the page's only way to the server.

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tofdrelay.h"
#include "tworkingpage.h"

#include <QByteArray>
#include <QQueue>
#include <QTimer>
#include <QWizardPage>

class TGetSettings;
class TReadMessageForOFD;
class TWizardAccessors;
class TWriteTicketFromOFD;

namespace Ui
{
class SendPage6_1;
}

class SendPage6_1 : public QWizardPage, public TWorkingPage
{
    Q_OBJECT
public:
    static constexpr quint16 SessionTicket = TOfdRelay::SessionTicket;
    static constexpr quint16 SessionStatus = SessionNumbers::FnSendStatus;
    static constexpr quint16 ExchangeStatusParameter = 204;
    static constexpr quint16 TicketType = 0;
    static constexpr int ServerWaitMs = 5000;
    static constexpr int NoAnswerMs = 7000;
    // Attempts after the first before the server is given up.
    static constexpr quint16 MaxReconnects = 10;

    enum class State
    {
        Idle,
        Connecting,
        ReadingMessage,
        WaitingServer,
        WritingTicket,
        ReadingStatus,
        Done,
        Failed,
        // The person stopped the work: nothing more went to the server or the ФН.
        Stopped
    };

    // The page takes the relay as its child.
    SendPage6_1(TWizardAccessors* wizard, TOfdRelay* relay, QWidget* parent = nullptr);
    ~SendPage6_1() override;

    // The waits for the server, for the register and for the server's whole answer once its
    // first bytes are in (a whole answer ends it at once); tests shorten them, 0 restores a wait.
    static void setIntervals(int serverMs, int deviceMs, int collectMs);

    // The wizard's wiring of the two ОФД commands and the status read to this page.
    void attach(TReadMessageForOFD& read, TWriteTicketFromOFD& write, TGetSettings& settings);

    void initializePage() override;
    void cleanupPage() override;
    int nextId() const override;
    // Finish closes the program: offered once the work has ended, one way or the other.
    bool isComplete() const override;

    void commandIsExecuted() override;
    void viewError(QString text) override;

    State state() const { return enumState; }
    quint16 remaining() const { return quint16Remaining; }
    quint16 reconnects() const { return quint16(pRelay->failedAttempts()); }
    // "host:port" of the server the page talks to.
    QString serverName() const;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalReadMessageForOFD();
    void signalWriteTicketFromOFD(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaTicket);
    void signalError(quint16 quint16Error);

public slots:
    void slotMessageForOFD(qint32 qint32Number, qint32 qint32Date, QByteArray& qbaMessage);
    // The 0xA1 answer is handled; without a message the ФН has nothing more for this pass.
    void slotReadMessageCompleted();
    void slotWriteTicketCompleted(quint16 quint16Session);
    void slotGetStatusInformationExchangeFN(quint16 quint16Session, LS::TStatusInformationExchangeFN& obj);
    void slotConnectedToOFD();
    void slotServerAnswer(QByteArray qbaAnswer);
    // An attempt failed for the reason given ("не отвечает"): said on the page; the relay
    // tries again or gives the server up.
    void slotTimerWaitServerAnswerUpdate(int intAttempt, int intAttempts, const QString& qstrReason);
    void slotServerGivenUp(const QString& qstrReason);
    void slotNoAnswer();
    // «Остановить»: ends the work where it stands. Nothing more is sent to the server or
    // written into the ФН, so every message the ОФД has not taken stays there for later.
    void slotStop();

private:
    void connectToServer();
    void readNextMessage();
    // Once the work has stopped on an error: «Обновить» repeats it, «Назад» leads to the
    // server's address, «В начало» to the choice of operation.
    void offerWaysOn(bool offered);
    void endPass();
    void showSuccess(quint16 quint16Count);
    // Every view of the work and of its ends hidden; an end view then shows its own.
    void hideViews();
    // The timer stopped, the connection closed, no step waiting.
    void stopExchange(State end);
    bool waitsForServer() const;
    bool waitsForRegister() const;

    Ui::SendPage6_1* ui;
    TWizardAccessors* pWizard;
    State enumState = State::Idle;
    quint16 quint16Remaining = 0;
    // The number waiting when this pass began; a pass must lower it.
    quint16 quint16PassStart = 0;
    TOfdRelay* const pRelay;
    QByteArray qbaMessage;
    bool boolMessageCame = false;
    QTimer objDeviceTimer;
    // Said of the server with the final error once it has been given up; empty otherwise.
    QString qstrServerGivenUp;
};

#endif // SENDPAGE6_1_H
