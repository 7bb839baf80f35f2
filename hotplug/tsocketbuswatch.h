#ifndef TSOCKETBUSWATCH_H
#define TSOCKETBUSWATCH_H

// A bus reached over a Unix socket, as the register simulator's USB side stands for a USB bus:
// while a connection to the socket is open the register is plugged in; the connection hanging
// up is the register pulled out, and a connection made again is one plugged in. Nothing is sent
// or read, so a connection that lasts costs no wake-ups; only a watch without one tries again
// now and then.
//
// Lives on the GUI thread; the socket is read there when the notifier says so, never waited on.

#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class TSocketBusWatch : public QObject
{
    Q_OBJECT
public:
    explicit TSocketBusWatch(const QString& path, QObject* parent = nullptr);
    ~TSocketBusWatch() override;

    bool isConnected() const { return intFd >= 0; }
    // How long a watch without a connection waits before it tries again.
    void setRetryInterval(int ms) { qtimerRetry.setInterval(ms); }

signals:
    // The register came or went.
    void changed();

private:
    bool tryConnect();
    void readable();
    void drop();

    QString qstrPath;
    int intFd = -1;
    QSocketNotifier* pNotifier = nullptr;
    QTimer qtimerRetry;
};

#endif // TSOCKETBUSWATCH_H
