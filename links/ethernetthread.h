#ifndef ETHERNETTHREAD_H
#define ETHERNETTHREAD_H

// The Ethernet link: finds serial-to-Ethernet modules by their locator, identifies the
// register behind each over TCP, and once connected moves bytes between that connection
// and the protocol layer. The identifier of a register is the text of its parameter 10.

#include <QString>

#include "qtelnetclient.h"
#include "tfindethernetdevice.h"
#include "tnetlinkthread.h"

class EthernetThread : public TNetLinkThread
{
    Q_OBJECT
public:
    static constexpr quint16 ModulePort = 23;

    explicit EthernetThread(QObject* parent = nullptr);
    ~EthernetThread() override;
    void moveClientsToThread(QThread* target) override;

    int connectToDevice(QString qstrID) override;
    int writeCommand() override;

    // Seams: where the locator asks and the modules listen, and the probe's waits.
    // KD_ETHERNET_MODULE_PORT in the environment sets the modules' port for every link.
    TFindEthernetDevice& finder() { return findEthernetDevice; }
    void setModulePort(quint16 port) { quint16ModulePort = port; }
    quint16 modulePort() const { return quint16ModulePort; }
    void setProbeWaits(int connectMs, int drainMs, int answerMs);

protected:
    void run() override;
    bool clientConnected() const override;
    void disconnectClient() override;
    int searchCore() override;
    int connectCore(const QString& qstrID) override;
    QObject* loopClient() override { return &telnetClient; }

private:
    // Connects to a module and sends the 0x05 opening; false when it does not connect.
    bool openModule(int i);

    TFindEthernetDevice findEthernetDevice;
    QTelnetClient telnetClient;
    quint16 quint16ModulePort = ModulePort;
};

#endif // ETHERNETTHREAD_H
