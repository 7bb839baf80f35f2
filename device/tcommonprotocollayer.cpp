#include "tcommonprotocollayer.h"

#include "deviceprofile.h"
#include "errorcodes.h"
#include "framecodec.h"

TCommonProtocolLayer::TCommonProtocolLayer(QObject* parent) : QObject(parent)
{
    qtimerAnswer.setSingleShot(true);
    qtimerAnswer.setInterval(DeviceProfile::current().answerTimeout);
    connect(&qtimerAnswer, &QTimer::timeout, this, &TCommonProtocolLayer::slotUpdateProtocolTimer);
    resetAnswerParser();
}

TCommonProtocolLayer::~TCommonProtocolLayer() = default;

void TCommonProtocolLayer::clearQueue()
{
    qlistFrames.clear();
    boolBusy = false;
}

void TCommonProtocolLayer::linkParted()
{
    const bool inFlight = boolBusy;
    qlistFrames.clear();
    boolBusy = false;
    qtimerAnswer.stop();
    resetAnswerParser();
    if (inFlight)
        emit signalError(ErrorCode::InterfaceNotConnected);
}

void TCommonProtocolLayer::setAnswerTimeout(int milliseconds)
{
    qtimerAnswer.setInterval(milliseconds);
}

int TCommonProtocolLayer::answerTimeout() const
{
    return qtimerAnswer.interval();
}

bool TCommonProtocolLayer::progress() const
{
    return frameCodecState().progressFlag != 0;
}

void TCommonProtocolLayer::restartTimer()
{
    qtimerAnswer.stop();
    qtimerAnswer.start();
}

void TCommonProtocolLayer::slotSendStartCommunication()
{
    if (progress())
        emit sendStartCommunication();
}

void TCommonProtocolLayer::slotSendWrittenToPort()
{
    if (progress())
        emit sendWrittenToPort();
}

void TCommonProtocolLayer::slotCommand(quint8 quint8Command, QByteArray& qbaRequest, quint8 quint8Ack)
{
    // A longer request would be framed with a wrapped length and misread by the register.
    if (qbaRequest.size() > Frame::MaxCommandData)
    {
        emit signalError(ErrorCode::CommandTooLong);
        return;
    }
    frameCodecState().progressFlag = quint8Ack;
    qlistFrames.append(buildCommandFrame(quint8Command, qbaRequest));
    if (!boolBusy)
    {
        boolBusy = true;
        QByteArray frame = qlistFrames.takeFirst();
        emit sendFullCommand(frame);
    }
}

void TCommonProtocolLayer::handOnNext()
{
    if (!qlistFrames.isEmpty())
    {
        QByteArray frame = qlistFrames.takeFirst();
        emit sendFullCommand(frame);
    }
    else
    {
        boolBusy = false;
    }
}

void TCommonProtocolLayer::finishFrame()
{
    FrameCodecState& state = frameCodecState();
    const FrameCheck check = checkReceivedFrame(state);
    state.receiveState = ReceiveIdle;
    if (check != FrameGood)
    {
        emit signalError(ErrorCode::DamagedAnswer);
    }
    else
    {
        state.receiveBuffer.chop(2);
        const AnswerHeader header = state.answerHeader;
        emit sendECRStatus(header.ecrStatus);
        emit sendPrinterStatus(header.printerStatus);
        emit sendResponseToCommand(header.command, header.ecrStatus, header.result, header.printerStatus,
                                   state.receiveBuffer);
    }
    if (progress())
        emit sendStopCommunication();
    state.receiveState = ReceiveIdle;
    handOnNext();
}

void TCommonProtocolLayer::slotGetAnswer(QByteArray qba)
{
    FrameCodecState& state = frameCodecState();
    for (int i = 0; i < qba.size(); ++i)
    {
        const quint8 byte = quint8(qba[i]);
        switch (state.receiveState)
        {
        case ReceiveIdle:
            if (byte == Frame::Start)
            {
                qtimerAnswer.stop();
                state.receiveBuffer.clear();
                state.receivedLength = 0;
                state.receiveState = ReceiveLengthLow;
                qtimerAnswer.start();
            }
            else if (byte == Frame::Paused)
            {
                state.receiveState = ReceivePauseStatus;
            }
            else if (byte == Frame::Working)
            {
                restartTimer();
                if (progress())
                    emit sendCommandIsExecuted();
            }
            break;
        case ReceiveLengthLow:
            qtimerAnswer.stop();
            state.receiveBuffer.append(char(byte));
            state.receivedLength = byte;
            qtimerAnswer.start();
            if (progress())
                emit sendReadAnswer();
            state.receiveState = ReceiveLengthHigh;
            break;
        case ReceiveLengthHigh:
            qtimerAnswer.stop();
            state.receiveBuffer.append(char(byte));
            state.receivedLength = quint16(state.receivedLength + byte * 256);
            qtimerAnswer.start();
            if (progress())
                emit sendReadAnswer();
            state.receiveState = ReceiveFrame;
            break;
        case ReceivePauseStatus:
            qtimerAnswer.stop();
            state.receiveState = ReceiveIdle;
            emit sendErrorExecuted(byte);
            break;
        case ReceiveFrame:
        default:
            qtimerAnswer.stop();
            state.receiveBuffer.append(char(byte));
            if (state.receiveBuffer.size() < int(state.receivedLength) + 2)
            {
                qtimerAnswer.start();
                if (progress())
                    emit sendReadAnswer();
            }
            else
            {
                finishFrame();
            }
            break;
        }
    }
}

void TCommonProtocolLayer::slotCommandIsSend()
{
    restartTimer();
    if (progress())
        emit sendCommandIsSend();
}

void TCommonProtocolLayer::slotErrorExecuted(quint8 quint8Error)
{
    qtimerAnswer.stop();
    emit sendErrorExecuted(quint8Error);
}

void TCommonProtocolLayer::slotCommandIsExecuted()
{
    restartTimer();
    if (progress())
        emit sendCommandIsExecuted();
}

void TCommonProtocolLayer::slotUpdateProtocolTimer()
{
    qtimerAnswer.stop();
    frameCodecState().receiveState = ReceiveIdle;
    emit signalError(ErrorCode::NoAnswer);
    boolBusy = false;
}
