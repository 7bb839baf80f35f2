/*
 * Plays a register link for tests: a command given to slotFullCommand is recorded, turned into
 * reply chunks by the responder in the caller's thread, and queued to an emitter on a worker
 * thread, which sends the link's signals. Injected chunks go through the same queue, so they keep
 * their order with the replies. The open flag gates commands and confirmations; the mutex covers
 * the two recorded lists.
 */
#include "fakelink.h"

#include <QMetaObject>

// Runs on the worker thread and emits the link's signals there, as a link's loop does.
void FakeLinkEmitter::deliver(QList<QByteArray> chunks, int pauseMs, bool reportSent)
{
    if (reportSent)
        emit link_->sendCommandIsSend();
    for (const QByteArray& chunk : chunks)
    {
        // Pauses before the first chunk too, and holds the whole worker, so later deliveries wait
        // behind this one.
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
        emit link_->sendGetAnswer(chunk);
    }
}

FakeLink::FakeLink(QObject* parent) : TInterfaceThread(parent), emitter_(new FakeLinkEmitter(this))
{
    // A queued call copies its arguments by type name, so the type must be registered under the
    // name Q_ARG uses.
    qRegisterMetaType<QList<QByteArray>>("QList<QByteArray>");
    emitter_->moveToThread(&worker_);
    connect(&worker_, &QThread::finished, emitter_, &QObject::deleteLater);
    worker_.start();
}

FakeLink::~FakeLink()
{
    // A delivery under way finishes first; the emitter holds a bare pointer to this link, which
    // must outlive it.
    worker_.quit();
    worker_.wait();
}

int FakeLink::findDevices()
{
    return getDeviceCount() / 3;
}

int FakeLink::connectToDevice(QString qstrID)
{
    return connectCore(qstrID);
}

void FakeLink::run()
{
    serveRequests();
}

int FakeLink::connectCore(const QString& qstrID)
{
    // Identifiers stand third in each group of three: indices 2, 5, 8.
    for (int i = 2; i < getDeviceCount(); i += 3)
    {
        if (getDeviceInfo(i) == qstrID)
        {
            setDeviceID(qstrID);
            open_ = true;
            return 0;
        }
    }
    return -1;
}

bool FakeLink::isOpen()
{
    return open_;
}

void FakeLink::stop()
{
    TInterfaceThread::stop();
    open_ = false;
}

void FakeLink::inject(const QList<QByteArray>& chunks)
{
    QMetaObject::invokeMethod(emitter_, "deliver", Qt::QueuedConnection, Q_ARG(QList<QByteArray>, chunks),
                              Q_ARG(int, pauseMs_), Q_ARG(bool, false));
}

QList<QByteArray> FakeLink::frames() const
{
    QMutexLocker lock(&mutex_);
    return frames_;
}

QList<quint8> FakeLink::confirmations() const
{
    QMutexLocker lock(&mutex_);
    return confirmations_;
}

int FakeLink::slotFullCommand(QByteArray& qba)
{
    if (!open_)
        return -1;
    {
        // Unlocked again before the responder runs, so a responder may call frames() without a
        // deadlock.
        QMutexLocker lock(&mutex_);
        frames_.append(qba);
    }
    const QList<QByteArray> reply = responder_ ? responder_(qba) : QList<QByteArray>();
    // Queued even when the reply is empty, because the sent report still has to go out.
    QMetaObject::invokeMethod(emitter_, "deliver", Qt::QueuedConnection, Q_ARG(QList<QByteArray>, reply),
                              Q_ARG(int, pauseMs_), Q_ARG(bool, true));
    return 0;
}

void FakeLink::slotSetConfirmation(quint8 quint8Confirmation, int)
{
    if (!open_)
        return;
    QMutexLocker lock(&mutex_);
    confirmations_.append(quint8Confirmation);
}

quint16 FakeLink::referenceCrc(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes)
    {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray FakeLink::answerFrame(quint8 command, quint16 ecrStatus, quint16 result, quint8 printerStatus,
                                 const QByteArray& data)
{
    QByteArray body;
    // Counts its own two bytes but neither the leading 0x02 nor the CRC: without data it is 8, and
    // the frame is 11 bytes.
    const int length = data.size() + 8;
    body.append(char(length & 0xFF)).append(char(length >> 8));
    body.append(char(command));
    body.append(char(ecrStatus & 0xFF)).append(char(ecrStatus >> 8));
    body.append(char(result & 0xFF)).append(char(result >> 8));
    body.append(char(printerStatus));
    body.append(data);
    const quint16 crc = referenceCrc(body);
    return QByteArray(1, '\x02') + body + char(crc & 0xFF) + char(crc >> 8);
}

QList<QByteArray> FakeLink::chunks(const QByteArray& bytes, int size)
{
    QList<QByteArray> pieces;
    // The size must be positive, being the loop's step; 11 bytes by 4 give 4, 4 and 3.
    for (int i = 0; i < bytes.size(); i += size)
        pieces.append(bytes.mid(i, size));
    return pieces;
}
