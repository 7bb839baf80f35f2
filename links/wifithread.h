#ifndef WIFITHREAD_H
#define WIFITHREAD_H

// The Wi-Fi link: talks to one configured address and port over TCP or UDP, identifies the
// register behind it, and once connected moves bytes between the socket and the protocol
// layer. The identifier of a register is the text of its parameter 10.

#include <QMutex>
#include <QString>

#include "qtcpclient.h"
#include "qudpclient.h"
#include "settingskeys.h"
#include "tnetlinkthread.h"

class WiFiThread : public TNetLinkThread
{
    Q_OBJECT
public:
    explicit WiFiThread(QObject* parent = nullptr);
    ~WiFiThread() override;
    void moveClientsToThread(QThread* target) override;

    // Protocol flag: 0 UDP, any other value TCP. Not to be changed while connected.
    void setParameters(quint8 quint8Protocol, QString qstrHost, quint16 quint16Port);
    // Reads "protocol", "ip" (an IPv4 address as an unsigned number) and "port" from the
    // program's settings store and passes them to setParameters.
    void readSettings();
    // False when the settings store could not be written.
    static bool writeSettings(quint8 quint8Protocol, const QString& qstrHost, quint16 quint16Port);
    quint8 getProtocol() const;
    QString getHost() const;
    quint16 getPort() const;

    int connectToDevice(QString qstrID) override;
    int writeCommand() override;

    void setProbeWaits(int connectMs, int drainMs, int answerMs);

protected:
    void run() override;
    bool clientConnected() const override;
    void disconnectClient() override;
    int searchCore() override;
    int connectCore(const QString& qstrID) override;
    QObject* loopClient() override;

private:
    template <class Client> void scanWith(Client& client, const QString& host, quint16 port);
    template <class Client>
    int connectWith(Client& client, const QString& host, quint16 port, const QString& qstrID);

    // Written on the GUI thread, read by a search or connect on the link's thread.
    mutable QMutex mutexParameters;
    quint8 quint8ProtocolFlag = SettingsKeys::DefaultProtocol;
    // The transport of the running loop, fixed when it starts; the loop never reads the
    // flag that setParameters may change meanwhile.
    quint8 quint8LoopProtocol = SettingsKeys::DefaultProtocol;
    QString qstrHostAddress;
    quint16 quint16HostPort = SettingsKeys::DefaultPort;
    QUDPClient udpClient;
    QTCPClient tcpClient;
};

#endif // WIFITHREAD_H
