#ifndef FAKELINK_H
#define FAKELINK_H

// A stand-in link for protocol tests: it records the frames the protocol layer hands it and
// answers from a worker thread through queued signals, as a real link's loop does.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <functional>

class TCommonProtocolLayer;

class FakeLinkEmitter : public QObject
{
    Q_OBJECT
public slots:
    void deliver(QList<QByteArray> chunks, int pauseMs, bool reportSent);
signals:
    void sendCommandIsSend();
    void sendGetAnswer(QByteArray qba);
};

class FakeLink : public QObject
{
    Q_OBJECT
public:
    // Given the frame just written, returns the chunks to hand back (empty: stay silent).
    using Responder = std::function<QList<QByteArray>(const QByteArray& frame)>;

    explicit FakeLink(QObject* parent = nullptr);
    ~FakeLink() override;

    void attach(TCommonProtocolLayer* layer);
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    void setChunkPause(int milliseconds) { pauseMs_ = milliseconds; }
    // Bytes that arrive without a request (a late answer, a 0x06, a pause).
    void inject(const QList<QByteArray>& chunks);

    QList<QByteArray> frames() const;
    QList<quint8> confirmations() const;

    // Builds an answer frame with a CRC computed here, bit by bit, independent of the codec.
    static QByteArray answerFrame(quint8 command, quint16 ecrStatus, quint16 result, quint8 printerStatus,
                                  const QByteArray& data = QByteArray());
    static quint16 referenceCrc(const QByteArray& bytes);
    // Splits bytes into pieces of the given size.
    static QList<QByteArray> chunks(const QByteArray& bytes, int size);

public slots:
    void slotFullCommand(QByteArray& qba);
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);

private:
    QThread worker_;
    FakeLinkEmitter* emitter_;
    Responder responder_;
    int pauseMs_ = 0;
    mutable QMutex mutex_;
    QList<QByteArray> frames_;
    QList<quint8> confirmations_;
};

#endif // FAKELINK_H
