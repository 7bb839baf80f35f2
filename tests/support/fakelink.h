#ifndef FAKELINK_H
#define FAKELINK_H

// A stand-in link for protocol and shell tests: it records the frames the protocol layer
// hands it and answers from a worker thread through the link's own signals, as a real link's
// loop does. It is joined with joinLink like every link, and finds and connects to the
// registers it is given (three strings each: port, equipment, identifier).

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <functional>

#include "tinterfacethread.h"

class FakeLink;

class FakeLinkEmitter : public QObject
{
    Q_OBJECT
public:
    explicit FakeLinkEmitter(FakeLink* link) : link_(link) {}
public slots:
    void deliver(QList<QByteArray> chunks, int pauseMs, bool reportSent);

private:
    FakeLink* link_;
};

class FakeLink : public TInterfaceThread
{
    Q_OBJECT
public:
    // Given the frame just written, returns the chunks to hand back (empty: stay silent).
    using Responder = std::function<QList<QByteArray>(const QByteArray& frame)>;

    explicit FakeLink(QObject* parent = nullptr);
    ~FakeLink() override;

    // Open from the start, so a protocol test only joins it.
    int findDevices() override;
    int connectToDevice(QString qstrID) override;
    bool isOpen() override;
    void stop() override;
    int writeCommand() override { return 0; }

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
    int slotFullCommand(QByteArray& qba) override;
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation) override;

protected:
    // A connect asked for by startConnect: served on the link's thread, which then ends (the
    // fake needs no loop to carry frames).
    void run() override;
    int connectCore(const QString& qstrID) override;

private:
    QThread worker_;
    FakeLinkEmitter* emitter_;
    Responder responder_;
    int pauseMs_ = 0;
    mutable QMutex mutex_;
    QList<QByteArray> frames_;
    QList<quint8> confirmations_;
    std::atomic<bool> open_{true};
};

#endif // FAKELINK_H
