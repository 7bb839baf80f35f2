/*
 * Sends the messages waiting in the ФН to the ОФД server one by one and writes each answer back as
 * a ticket, driven entirely by signals. A pass connects, then repeats read message, send, wait for
 * answer, write ticket until its count reaches zero or the ФН has no more. It then closes the
 * connection and asks the register how many messages still wait, which ends in success, another
 * pass or failure. The one state variable ties the steps together: most slots first check that it
 * is their turn, so late or stray signals are dropped. A single timer watches the register, while
 * the relay times the server.
 */
#include "sendpage6_1.h"

#include "errorcodes.h"
#include "tgetsettings.h"
#include "treadmessageforofd.h"
#include "twizardaccessors.h"
#include "twriteticketfromofd.h"
#include "ui_sendpage6_1.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QPushButton>
#include <QWizard>

// The threshold is critical, so the info and warning lines below stay silent until logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcSend, "nakopa.send", QtCriticalMsg)

namespace
{
// Raised in two cases: the relay gave the server up, or a pass left as many messages waiting as it
// began with. Only the first adds a line about the server to the error text.
constexpr quint16 ErrorTransfer = 0x101E;

struct Intervals
{
    int server = SendPage6_1::ServerWaitMs;
    int device = SendPage6_1::NoAnswerMs;
    // 0: the relay's own.
    int collect = 0;
};

// One set of values shared by every instance of the page. It is read on entering the page, so a
// change made by setIntervals acts from the next visit, not on a running exchange.
Intervals& intervals()
{
    static Intervals values;
    return values;
}
} // namespace

SendPage6_1::SendPage6_1(TWizardAccessors* wizard, TOfdRelay* relay, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::SendPage6_1), pWizard(wizard), pRelay(relay)
{
    ui->setupUi(this);
    ui->labelSuccess->hide();
    ui->labelTitleStatus->hide();
    ui->labelStatus->hide();
    ui->error->hide();
    connect(ui->pushButtonStop, &QPushButton::clicked, this, &SendPage6_1::slotStop);

    // The page becomes the relay's Qt parent, so the relay is destroyed with it and the destructor
    // need not delete it.
    pRelay->setParent(this);
    // The first connection counts as an attempt too, hence one more than the number of reconnects.
    pRelay->setAttempts(MaxReconnects + 1);
    // One connection for many messages: a server that closes without a ticket failed it.
    pRelay->setEmptyAnswerFails(true);
    objDeviceTimer.setSingleShot(true);
    connect(&objDeviceTimer, &QTimer::timeout, this, &SendPage6_1::slotNoAnswer);
    connect(pRelay, &TOfdRelay::signalOpened, this, &SendPage6_1::slotConnectedToOFD);
    connect(pRelay, &TOfdRelay::signalAnswer, this, &SendPage6_1::slotServerAnswer);
    connect(pRelay, &TOfdRelay::signalAttemptFailed, this, &SendPage6_1::slotTimerWaitServerAnswerUpdate);
    connect(pRelay, &TOfdRelay::signalGivenUp, this, &SendPage6_1::slotServerGivenUp);
}

SendPage6_1::~SendPage6_1()
{
    delete ui;
}

// Zero or a negative value restores the default of that interval; for collectMs the default is 0,
// which leaves the choice to the relay.
void SendPage6_1::setIntervals(int serverMs, int deviceMs, int collectMs)
{
    Intervals& values = intervals();
    values.server = serverMs > 0 ? serverMs : ServerWaitMs;
    values.device = deviceMs > 0 ? deviceMs : NoAnswerMs;
    values.collect = collectMs > 0 ? collectMs : 0;
}

// Wires the three register commands: each request goes out by a signal of this page, and each
// result comes back to a slot that checks the state, and for tickets and status the session number
// too.
void SendPage6_1::attach(TReadMessageForOFD& read, TWriteTicketFromOFD& write, TGetSettings& settings)
{
    connect(this, &SendPage6_1::signalReadMessageForOFD, &read, &TReadMessageForOFD::slotReadMessageForOFD);
    connect(&read, &TReadMessageForOFD::signalMessageForOFD, this, &SendPage6_1::slotMessageForOFD);
    connect(&read, &TProtocol::signalCompleted, this, &SendPage6_1::slotReadMessageCompleted);
    connect(this, &SendPage6_1::signalWriteTicketFromOFD, &write, &TWriteTicketFromOFD::slotWriteDateOFD);
    connect(&write, &TProtocol::signalSessionCompleted, this, &SendPage6_1::slotWriteTicketCompleted);
    connect(this, &SendPage6_1::signalGetSettings, &settings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&settings, &TGetSettings::signalGetStatusInformationExchangeFN, this,
            &SendPage6_1::slotGetStatusInformationExchangeFN);
}

// ---- entering, leaving, the buttons

void SendPage6_1::initializePage()
{
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton1, false);
        w->setOption(QWizard::HaveCustomButton2, true);
        w->setOption(QWizard::NoBackButtonOnLastPage, true);
        w->button(QWizard::CustomButton2)->setEnabled(false);
    }
    // Ends whatever an earlier visit left running before counters and views are reset. It also
    // hides the stop button, which is why that is shown again further down.
    stopExchange(State::Idle);
    pRelay->setServerWait(intervals().server);
    pRelay->setCollectWait(intervals().collect);
    objDeviceTimer.setInterval(intervals().device);
    qstrServerGivenUp.clear();
    ui->labelAttempt->clear();
    ui->labelAttempt->hide();

    quint16Remaining = pWizard->unsentMessageCount();
    // Remembered to judge at the end of the pass whether it sent anything at all.
    quint16PassStart = quint16Remaining;
    ui->labelSuccess->hide();
    ui->labelTitleStatus->hide();
    ui->labelStatus->hide();
    ui->error->hide();
    ui->progressBar->setRange(0, quint16Remaining);
    ui->progressBar->setValue(0);
    ui->labelProgress->show();
    ui->labelProgressSplit->show();
    ui->progressBar->show();
    // Up to eleven attempts of five seconds each: the person may end them.
    ui->pushButtonStop->show();
    emit completeChanged();
    // Nothing counted as waiting: the status tells whether anything is to be sent after all.
    if (quint16Remaining == 0)
        endPass();
    else
        connectToServer();
}

void SendPage6_1::cleanupPage()
{
    stopExchange(State::Idle);
    offerWaysOn(false);
    QWizardPage::cleanupPage();
}

// After a stop or an error this brings back the first custom button and Back, and enables both
// custom buttons. Called with false it only withdraws the first button and Back; the second
// button's enabled state is left as it is.
void SendPage6_1::offerWaysOn(bool offered)
{
    QWizard* w = wizard();
    if (!w)
        return;
    w->setOption(QWizard::HaveCustomButton1, offered);
    w->setOption(QWizard::NoBackButtonOnLastPage, !offered);
    if (offered)
    {
        w->button(QWizard::CustomButton1)->setEnabled(true);
        w->button(QWizard::CustomButton2)->setEnabled(true);
    }
}

QString SendPage6_1::serverName() const
{
    return field(QStringLiteral("lineEditAddress")).toString() + QLatin1Char(':') +
           QString::number(quint16(field(QStringLiteral("spinBoxPort")).toUInt()));
}

// -1 makes this the wizard's last page, so NoBackButtonOnLastPage applies here and Finish takes
// the place of Next.
int SendPage6_1::nextId() const
{
    return -1;
}

// Finish is available only in the three end states. Whoever enters or leaves them has to emit
// completeChanged, or the wizard keeps the old button state.
bool SendPage6_1::isComplete() const
{
    return enumState == State::Done || enumState == State::Failed || enumState == State::Stopped;
}

// Common end of every exchange: silences the timer, drops the connection and sets the final state,
// after which the slots of the exchange steps ignore what still arrives. It does not emit
// completeChanged; initializePage, slotStop, viewError and showSuccess do that themselves.
void SendPage6_1::stopExchange(State end)
{
    objDeviceTimer.stop();
    pRelay->close();
    enumState = end;
    ui->pushButtonStop->hide();
}

bool SendPage6_1::waitsForServer() const
{
    return enumState == State::Connecting || enumState == State::WaitingServer;
}

bool SendPage6_1::waitsForRegister() const
{
    return enumState == State::ReadingMessage || enumState == State::WritingTicket ||
           enumState == State::ReadingStatus;
}

// ---- the server

void SendPage6_1::connectToServer()
{
    enumState = State::Connecting;
    const quint16 port = quint16(field(QStringLiteral("spinBoxPort")).toUInt());
    const QString host = field(QStringLiteral("lineEditAddress")).toString();
    qCInfo(lcSend).noquote() << "connecting to" << host << port;
    pRelay->open(host, port);
}

// Reached on the first connection and after each reconnect. The message is read only once a
// connection stands, so after a failed attempt the unconfirmed message is read anew instead of
// being sent from memory.
void SendPage6_1::slotConnectedToOFD()
{
    if (enumState != State::Connecting)
        return;
    readNextMessage();
}

void SendPage6_1::slotServerAnswer(QByteArray qbaAnswer)
{
    if (enumState != State::WaitingServer)
        return;
    // The state and the timer are set before the signal, so that a command that completes within
    // the emit finds the page already expecting it.
    enumState = State::WritingTicket;
    objDeviceTimer.start();
    emit signalWriteTicketFromOFD(SessionTicket, TicketType, qbaAnswer);
}

void SendPage6_1::slotTimerWaitServerAnswerUpdate(int intAttempt, int intAttempts, const QString& qstrReason)
{
    if (!waitsForServer())
        return;
    objDeviceTimer.stop();
    // Server name and reason are filled in by one arg call, so a percent sign with a digit in the
    // name is not taken for the reason's placeholder.
    const QString line = QStringLiteral("Попытка %1 из %2: сервер %3 %4")
                             .arg(intAttempt)
                             .arg(intAttempts)
                             .arg(serverName(), qstrReason);
    qCInfo(lcSend).noquote() << line;
    ui->labelAttempt->setText(line);
    ui->labelAttempt->show();
    // The relay connects again, unless it gives the server up.
    enumState = State::Connecting;
}

void SendPage6_1::slotServerGivenUp(const QString& qstrReason)
{
    if (!waitsForServer())
        return;
    qCWarning(lcSend) << "server given up after" << MaxReconnects << "reconnects";
    // Kept for viewError, which appends it to the error text; it must therefore be set before
    // signalError is emitted.
    qstrServerGivenUp =
        QStringLiteral("Сервер %1 %2 (попыток: %3).").arg(serverName(), qstrReason).arg(pRelay->attempts());
    stopExchange(State::Failed);
    emit signalError(ErrorTransfer);
}

// ---- the register

void SendPage6_1::readNextMessage()
{
    enumState = State::ReadingMessage;
    // Cleared before each request so that slotReadMessageCompleted can tell a read that delivered
    // a message from one that ended without any.
    boolMessageCame = false;
    objDeviceTimer.start();
    emit signalReadMessageForOFD();
}

void SendPage6_1::slotMessageForOFD(qint32 qint32Number, qint32 qint32Date, QByteArray& qbaNewMessage)
{
    Q_UNUSED(qint32Number)
    Q_UNUSED(qint32Date)
    if (enumState != State::ReadingMessage)
        return;
    objDeviceTimer.stop();
    boolMessageCame = true;
    qbaMessage = qbaNewMessage;
    // An empty message is nothing to send: the ФН has no more for this pass.
    if (qbaMessage.isEmpty())
    {
        endPass();
        return;
    }
    // A server that closed after its last answer fails this attempt; the new connection reads
    // this message again.
    enumState = State::WaitingServer;
    // The state is set before this call because a failure reported from within it moves the state
    // to Connecting, which a later assignment would overwrite.
    pRelay->send(qbaMessage);
}

// A read that completes without delivering a message also ends the pass. After an empty message
// the pass has already moved on to ReadingStatus, so the completion does nothing more.
void SendPage6_1::slotReadMessageCompleted()
{
    if (enumState == State::ReadingMessage && !boolMessageCame)
        endPass();
}

void SendPage6_1::slotWriteTicketCompleted(quint16 quint16Session)
{
    if (quint16Session != SessionTicket || enumState != State::WritingTicket)
        return;
    objDeviceTimer.stop();
    // The server took this one: earlier failed attempts are history.
    pRelay->resetAttempts();
    ui->labelAttempt->hide();
    // The count is unsigned: without the check, a decrement at 0 would wrap to 65535 and the pass
    // would go on.
    if (quint16Remaining > 0)
        --quint16Remaining;
    // With 5 messages in the pass, the first ticket brings the remainder to 4 and the bar to 1.
    ui->progressBar->setValue(ui->progressBar->maximum() - quint16Remaining);
    if (quint16Remaining > 0)
        readNextMessage();
    else
        endPass();
}

// The local count alone does not decide success: the register is asked what is still waiting,
// since messages may have been added or left over. The server is not needed for that, so its
// connection closes first.
void SendPage6_1::endPass()
{
    pRelay->close();
    enumState = State::ReadingStatus;
    QQueue<quint16> qque;
    qque.enqueue(ExchangeStatusParameter);
    objDeviceTimer.start();
    emit signalGetSettings(SessionStatus, qque);
}

void SendPage6_1::slotGetStatusInformationExchangeFN(quint16 quint16Session,
                                                     LS::TStatusInformationExchangeFN& obj)
{
    if (quint16Session != SessionStatus || enumState != State::ReadingStatus)
        return;
    objDeviceTimer.stop();
    const quint16 count = obj.quint16Messages;
    if (count == 0)
    {
        showSuccess(count);
        return;
    }
    // Tickets that took nothing from the ФН would make pass after pass for ever.
    if (quint16PassStart > 0 && count >= quint16PassStart)
    {
        qCWarning(lcSend) << "pass left" << count << "of" << quint16PassStart << "messages waiting";
        stopExchange(State::Failed);
        emit signalError(ErrorTransfer);
        return;
    }
    // A further pass starts with the register's count. A pass of 5 that leaves 3 is followed by
    // one of 3, while one that leaves 5 has failed above. After a start at 0 any count is
    // accepted. From then on each pass must be smaller than the last, so the repetition ends.
    ui->progressBar->setRange(0, count);
    ui->progressBar->setValue(0);
    quint16Remaining = count;
    quint16PassStart = count;
    connectToServer();
}

// Applies only while a register command is awaited; the server's silence is reported by the relay
// through its own signals.
void SendPage6_1::slotNoAnswer()
{
    if (!waitsForRegister())
        return;
    stopExchange(State::Failed);
    emit signalError(ErrorCode::NoAnswer);
}

void SendPage6_1::slotStop()
{
    if (!waitsForServer() && !waitsForRegister())
        return;
    qCInfo(lcSend) << "stopped by the user with" << quint16Remaining << "messages left in this pass";
    // The connection closes, so no answer of the server can come to be written as a ticket; an
    // answer of the register still on its way finds the page in no step that takes it.
    stopExchange(State::Stopped);
    // Must come before labelStatus is shown, because it hides that label too.
    hideViews();
    ui->labelStatus->setText(
        QStringLiteral("Передача остановлена. Сообщения, не принятые ОФД, остались в ФН; "
                       "их можно передать снова кнопкой «Обновить»."));
    ui->labelStatus->show();
    emit completeChanged();
    offerWaysOn(true);
}

// A sign of life from the register restarts the wait, so the timer limits its silence rather than
// the total length of a command.
void SendPage6_1::commandIsExecuted()
{
    if (waitsForRegister())
        objDeviceTimer.start();
}

// ---- the end views

void SendPage6_1::hideViews()
{
    for (QWidget* view : std::initializer_list<QWidget*>{
             ui->labelSuccess, ui->labelTitleStatus, ui->labelStatus, ui->labelProgress,
             ui->labelProgressSplit, ui->progressBar, ui->labelAttempt, ui->error})
        view->hide();
}

void SendPage6_1::viewError(QString text)
{
    // Nothing goes on behind the message: no timer, no connection, no further step.
    stopExchange(State::Failed);
    hideViews();
    // The page's own transfer error says which server failed and how.
    if (!qstrServerGivenUp.isEmpty())
    {
        text += QLatin1Char('\n') + qstrServerGivenUp;
        // Cleared once used, so that a later error of another kind does not carry this server's
        // failure.
        qstrServerGivenUp.clear();
    }
    ui->error->viewError(text);
    emit completeChanged();
    offerWaysOn(true);
}

// Unlike after a stop or an error, Back and the first custom button stay withdrawn; only the
// second custom button is enabled beside Finish.
void SendPage6_1::showSuccess(quint16 quint16Count)
{
    stopExchange(State::Done);
    ui->progressBar->hide();
    ui->labelProgress->hide();
    ui->labelProgressSplit->hide();
    ui->labelAttempt->hide();
    ui->error->hide();
    // The first letter is a Latin C, as the program has always shown it.
    ui->labelStatus->setText(QStringLiteral("Cообщений для передачи ОФД: ") + QString::number(quint16Count));
    ui->labelSuccess->show();
    ui->labelTitleStatus->show();
    ui->labelStatus->show();
    if (QWizard* w = wizard())
        w->button(QWizard::CustomButton2)->setEnabled(true);
    emit completeChanged();
}
