#ifndef WIFITHREAD_H
#define WIFITHREAD_H

// The Wi-Fi link: talks to one configured address and port over TCP or UDP, identifies the
// register behind it, and once connected moves bytes between the socket and the protocol
// layer. The identifier of a register is the text of its parameter 10.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>

#include "qtcpclient.h"
#include "qudpclient.h"
#include "tinterfacethread.h"

class QAbstractEventDispatcher;

class WiFiThread : public TInterfaceThread
{
    Q_OBJECT
public:
    // Settings keys and defaults of the Wi-Fi parameters in the program's store.
    static const char* const KeyProtocol;
    static const char* const KeyIP;
    static const char* const KeyPort;
    static const char* const DefaultHost;
    static constexpr quint16 DefaultPort = 9999;
    static constexpr quint8 DefaultProtocol = 0;

    explicit WiFiThread(QObject* parent = nullptr);
    ~WiFiThread() override;

    // Protocol flag: 0 UDP, any other value TCP. Not to be changed while connected.
    void setParameters(quint8 quint8Protocol, QString qstrHost, quint16 quint16Port);
    // Reads "protocol", "ip" (an IPv4 address as an unsigned number) and "port" from the
    // program's settings store and passes them to setParameters.
    void readSettings();
    static void writeSettings(quint8 quint8Protocol, const QString& qstrHost, quint16 quint16Port);
    quint8 getProtocol() const { return quint8ProtocolFlag; }
    QString getHost() const { return qstrHostAddress; }
    quint16 getPort() const { return quint16HostPort; }

    int findDevices() override;
    int connectToDevice(QString qstrID) override;
    bool isOpen() override;
    void stop() override;
    int writeCommand() override;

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
    template <class Client>
    void scanWith(Client& client);
    template <class Client>
    int connectWith(Client& client, const QString& qstrID);
    template <class Client>
    void runWith(Client& client);
    bool clientConnected() const;
    void disconnectClient();

    quint8 quint8ProtocolFlag = DefaultProtocol;
    // The transport of the running loop, fixed when it starts; the loop never reads the
    // flag that setParameters may change meanwhile.
    quint8 quint8LoopProtocol = DefaultProtocol;
    QString qstrHostAddress;
    quint16 quint16HostPort = DefaultPort;
    QUDPClient udpClient;
    QTCPClient tcpClient;
    int intConnectWait;
    int intDrainWait;
    QMutex mutexWake;
    QAbstractEventDispatcher* dispatcherLoop = nullptr;
    std::atomic<bool> atomicConnected{false};
    // Counts handed-over frames (under mutexCommand), so a frame that cannot be written is
    // reported once. Used on the loop's thread only.
    quint32 quint32Generation = 0;
    quint32 quint32Stuck = 0;
    bool boolStuck = false;
};

#endif // WIFITHREAD_H
