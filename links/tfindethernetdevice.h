#ifndef TFINDETHERNETDEVICE_H
#define TFINDETHERNETDEVICE_H

// Finds serial-to-Ethernet modules with one locator broadcast and collects their replies.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

struct TEthernetModule
{
    quint8 quint8BoardType = 0;
    quint8 quint8BoardID = 0;
    quint8 quint8MAC[6] = {};
    QHostAddress qhaSender;
    quint32 quint32IP = 0;
    quint32 quint32Version = 0;
    char charTitle[64] = {};
};

class TFindEthernetDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 LocatorPort = 23;
    static constexpr int DefaultCollectTime = 250;
    static const char* const ModuleTitle;

    explicit TFindEthernetDevice(QObject* parent = nullptr);
    ~TFindEthernetDevice() override;

    void discover();
    int getCount() const;
    QString getAddress(int i) const;
    const TEthernetModule* getModule(int i) const;
    static QString getInterfaceName(const QHostAddress& local);

    // Where the request goes and which local port takes the replies; the program uses the
    // broadcast address and port 23 for both.
    // KD_ETHERNET_LOCATOR=HOST:PORT in the environment sets the first two for every finder
    // (a network without broadcast, or a simulated module on loopback); the replies are then
    // taken on a port of the system's choosing.
    void setLocator(const QHostAddress& target, quint16 targetPort, quint16 bindPort);
    QHostAddress locatorTarget() const { return qhaTarget; }
    quint16 locatorPort() const { return quint16TargetPort; }
    void setCollectTime(int ms) { intCollectTime = ms; }

    static QByteArray locatorRequest();
    // A reply that passes every check, or nothing.
    static bool parseReply(const QByteArray& datagram, TEthernetModule& module);

public slots:
    void slotProcessPendingDatagrams();

private:
    QUdpSocket* qudpSocket = nullptr;
    QList<TEthernetModule> qlistModules;
    QHostAddress qhaTarget;
    quint16 quint16TargetPort = LocatorPort;
    quint16 quint16BindPort = LocatorPort;
    int intCollectTime = DefaultCollectTime;
};

#endif // TFINDETHERNETDEVICE_H
