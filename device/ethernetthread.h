#ifndef ETHERNETTHREAD_H
#define ETHERNETTHREAD_H

// The Ethernet link: finds serial-to-Ethernet modules by their locator, identifies the
// register behind each over TCP, and once connected moves bytes between that connection
// and the protocol layer. The identifier of a register is the text of its parameter 10.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>

#include "qtelnetclient.h"
#include "tfindethernetdevice.h"
#include "tinterfacethread.h"

class QAbstractEventDispatcher;

class EthernetThread : public TInterfaceThread
{
    Q_OBJECT
public:
    static constexpr quint16 ModulePort = 23;

    explicit EthernetThread(QObject* parent = nullptr);
    ~EthernetThread() override;

    int findDevices() override;
    int connectToDevice(QString qstrID) override;
    bool isOpen() override;
    void stop() override;
    int writeCommand() override;

    // Seams: where the locator asks and the modules listen, and the probe's waits.
    TFindEthernetDevice& finder() { return findEthernetDevice; }
    void setModulePort(quint16 port) { quint16ModulePort = port; }
    void setProbeWaits(int connectMs, int drainMs, int answerMs);

signals:
    void sendStartCommunication();
    void sendWrittenToPort();
    void sendCommandIsSend();

public slots:
    int slotFullCommand(QByteArray& qba) override;
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);

protected:
    void run() override;
    void wakeLoop() override;

private:
    // Connects to a module and sends the 0x05 opening; false when it does not connect.
    bool openModule(int i);
    void startConnected(const QString& qstrID);

    TFindEthernetDevice findEthernetDevice;
    QTelnetClient telnetClient;
    quint16 quint16ModulePort = ModulePort;
    int intConnectWait;
    int intDrainWait;
    // The loop's dispatcher while it runs, so other threads can wake its wait.
    QMutex mutexWake;
    QAbstractEventDispatcher* dispatcherLoop = nullptr;
    // Connection state as last seen by the loop; the socket itself is the loop's alone.
    std::atomic<bool> atomicConnected{false};
    // Counts handed-over frames (under mutexCommand), so a frame that cannot be written is
    // reported once. Used on the loop's thread only.
    quint32 quint32Generation = 0;
    quint32 quint32Stuck = 0;
    bool boolStuck = false;
};

#endif // ETHERNETTHREAD_H
