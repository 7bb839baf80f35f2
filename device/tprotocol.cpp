#include "tprotocol.h"

#include "errorcodes.h"
#include "framecodec.h"
#include "tcommonprotocollayer.h"

TProtocol::TProtocol(QObject* parent) : QObject(parent)
{
    // Made first, so it runs before the layer takes the frame: every command sent, by this
    // class or a subclass, is counted as awaiting its answer.
    connect(this, &TProtocol::signalCommand, this, &TProtocol::noteCommandSent, Qt::DirectConnection);
}

TProtocol::~TProtocol() = default;

void TProtocol::attachTo(TCommonProtocolLayer* layer)
{
    connect(this, &TProtocol::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, this, &TProtocol::slotAnswer);
    connect(layer, &TCommonProtocolLayer::sendCommandLost, this, &TProtocol::slotCommandLost);
}

void TProtocol::processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer)
{
    Q_UNUSED(ECRStatus)
    Q_UNUSED(printerStatus)
    Q_UNUSED(answer)
}

bool TProtocol::sendRequest(quint8 ack)
{
    if (qbaRequest.size() > Frame::MaxCommandData)
    {
        emit signalError(ErrorCode::CommandTooLong);
        return false;
    }
    emit signalCommand(quint8Command, qbaRequest, ack);
    return true;
}

void TProtocol::slotRequest()
{
    qbaRequest.clear();
    sendRequest();
}

void TProtocol::slotRequest(quint16 quint16Session)
{
    requestSession(quint16Session,
                   [this]
                   {
                       qbaRequest.clear();
                       sendRequest();
                   });
}

void TProtocol::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                           quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    if (!takeAnswer(quint8Command))
        return;
    if (quint16Result != 0)
    {
        emit signalError(quint16Result);
        answerHandled();
        return;
    }
    processAnswer(quint16ECRStatus, quint8PrinterStatus, qbaAnswer);
    emit signalCompleted();
    answerHandled();
}

void TProtocol::noteCommandSent()
{
    ++intOutstanding;
}

bool TProtocol::takeAnswer(quint8 command)
{
    if (command != quint8Command)
        return false;
    if (intOutstanding > 0)
    {
        --intOutstanding;
        return true;
    }
    if (intWrittenOff > 0)
    {
        // The late answer to a command given up as lost: its session is gone.
        --intWrittenOff;
        return false;
    }
    return true;
}

void TProtocol::answerHandled()
{
    if (intOutstanding == 0 && boolSessionRunning)
        releaseSession();
}

void TProtocol::requestSession(quint16 session, std::function<void()> start)
{
    qqueuePending.enqueue(PendingSession{session, std::move(start)});
    runPending();
}

void TProtocol::runPending()
{
    // A session that completes inside start() releases itself; the loop, not a recursion,
    // then starts the next one.
    if (boolStartingPending)
        return;
    boolStartingPending = true;
    while (!boolSessionRunning && !qqueuePending.isEmpty())
    {
        PendingSession next = qqueuePending.dequeue();
        boolSessionRunning = true;
        quint16Session = next.session;
        next.start();
    }
    boolStartingPending = false;
}

void TProtocol::completeSession()
{
    const quint16 had = quint16Session;
    clearSession();
    emit signalSessionCompleted(had);
}

void TProtocol::releaseSession()
{
    boolSessionRunning = false;
    runPending();
}

void TProtocol::finishSession()
{
    completeSession();
    if (boolSessionRunning)
        releaseSession();
}

void TProtocol::dropChain() {}

void TProtocol::slotCommandLost(QObject* pOwner, quint16 quint16Error)
{
    if (pOwner == this)
        writeOff(quint16Error);
}

void TProtocol::writeOff(quint16 quint16Error)
{
    // A late answer to a written-off command is not taken for a later one.
    intWrittenOff += intOutstanding;
    intOutstanding = 0;
    const quint16 ended = boolSessionRunning ? quint16Session : 0;
    if (boolSessionRunning)
    {
        dropChain();
        clearSession();
        // The next session starts once this report has run its course, so that its first
        // command is not handed to the layer from inside the layer's write-off.
        QMetaObject::invokeMethod(this, &TProtocol::releaseSession, Qt::QueuedConnection);
    }
    quint16WrittenOff = ended;
    emit signalError(quint16Error);
    quint16WrittenOff = 0;
}
