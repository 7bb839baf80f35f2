#ifndef TCOMMONPROTOCOLLAYER_H
#define TCOMMONPROTOCOLLAYER_H

// The one path of every device command: queues command frames so that exactly one is with
// the register, reassembles the answer from the link's bytes, watches the register with an
// answer time-out and broadcasts each good answer to every command object.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class TCommonProtocolLayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultAnswerTimeout = 20000;

    explicit TCommonProtocolLayer(QObject* parent = nullptr);
    ~TCommonProtocolLayer() override;

    void clearQueue();
    // The link went away or was switched: queued frames are dropped, the time-out stops and the
    // receiver starts afresh; a command still with the register is reported lost with
    // InterfaceNotConnected, so its requester learns that no answer will come.
    void linkParted();
    // kassadesk waits 20 s for a sign of life, nakopa 2 s.
    void setAnswerTimeout(int milliseconds);
    int answerTimeout() const;
    bool isBusy() const { return boolBusy; }
    int queuedFrames() const { return qlistFrames.size(); }
    bool isTimerActive() const { return qtimerAnswer.isActive(); }

signals:
    void sendFullCommand(QByteArray& qba);
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void sendStartCommunication();
    void sendStopCommunication();
    void sendWrittenToPort();
    void sendCommandIsSend();
    void sendNoEvents();
    void sendCommandIsExecuted();
    void sendErrorExecuted(quint8 quint8Status);
    void sendReadAnswer();
    void signalError(quint16 quint16Error);
    void sendResponseToCommand(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                               quint8 quint8PrinterStatus, QByteArray& qbaAnswer);
    void sendECRStatus(quint16 quint16ECRStatus);
    void sendPrinterStatus(quint8 quint8PrinterStatus);
    void sendCommandXON();
    void sendCommandXOFF();

public slots:
    void slotSendStartCommunication();
    void slotSendWrittenToPort();
    void slotCommand(quint8 quint8Command, QByteArray& qbaRequest, quint8 quint8Ack);
    void slotGetAnswer(QByteArray qba);
    void slotCommandIsSend();
    void slotErrorExecuted(quint8 quint8Error);
    void slotCommandIsExecuted();
    void slotUpdateProtocolTimer();

private:
    void restartTimer();
    bool progress() const;
    void finishFrame();
    void handOnNext();

    QList<QByteArray> qlistFrames;
    bool boolBusy = false;
    QTimer qtimerAnswer;
};

#endif // TCOMMONPROTOCOLLAYER_H
