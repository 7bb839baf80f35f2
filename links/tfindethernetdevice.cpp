/*
 * Broadcasts one locator request over UDP and keeps the modules whose replies pass the framing,
 * checksum and title checks. discover() blocks its caller for the collect time, draining replies
 * through slotProcessPendingDatagrams(), which hands each one to parseReply(). The socket exists
 * only during that call, while the module list stays until the next discover() clears it. The
 * count, address and module getters therefore describe the last search, and setLocator() must come
 * before it to have an effect.
 */
#include "tfindethernetdevice.h"

#include "tinterfacethread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

const char* const TFindEthernetDevice::ModuleTitle = "TI Stellaris Serial2Ethernet Module";

namespace
{
constexpr quint8 RequestMarker = 0xFF;
constexpr quint8 ReplyMarker = 0xFE;
constexpr quint8 Discover = 0x02;
constexpr int TitleOffset = 19;
constexpr int TitleSize = 64;
} // namespace

TFindEthernetDevice::TFindEthernetDevice(QObject* parent)
    : QObject(parent), qhaTarget(QHostAddress::Broadcast)
{
    const QString named = qEnvironmentVariable("KD_ETHERNET_LOCATOR");
    const int colon = named.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const quint16 port = colon > 0 ? named.mid(colon + 1).toUShort(&portOk) : 0;
    const QHostAddress host(named.left(colon));
    if (portOk && port != 0 && !host.isNull())
        setLocator(host, port, 0);
}

TFindEthernetDevice::~TFindEthernetDevice() = default;

void TFindEthernetDevice::setLocator(const QHostAddress& target, quint16 targetPort, quint16 bindPort)
{
    qhaTarget = target;
    quint16TargetPort = targetPort;
    quint16BindPort = bindPort;
}

QByteArray TFindEthernetDevice::locatorRequest()
{
    QByteArray request(4, '\0');
    request[0] = char(RequestMarker);
    request[1] = 4;
    request[2] = char(Discover);
    // Makes the four bytes sum to zero modulo 256: 0 - 255 - 4 - 2 = -261, which is 0xFB as a
    // byte, and 255 + 4 + 2 + 251 = 512.
    request[3] = char(quint8(0 - RequestMarker - 4 - Discover));
    return request;
}

// Leaves module untouched when it returns false. Bytes beyond the stated length are ignored.
bool TFindEthernetDevice::parseReply(const QByteArray& datagram, TEthernetModule& module)
{
    if (datagram.size() < 4)
        return false;
    const auto* bytes = reinterpret_cast<const quint8*>(datagram.constData());
    const int length = bytes[1];
    // The length byte must not promise more than the datagram holds.
    if (bytes[0] != ReplyMarker || length < 4 || bytes[2] != Discover || length > datagram.size())
        return false;
    quint8 sum = 0;
    for (int i = 0; i < length; ++i)
        sum = quint8(sum + bytes[i]);
    if (sum != 0)
        return false;

    module = TEthernetModule();
    // The last counted byte is the checksum, so each field is taken only if it ends before it. A
    // reply of length 10 yields the type, ID and IP (bytes 5 to 8, checksum at 9); the full title
    // needs at least 84.
    if (length > 4)
        module.quint8BoardType = bytes[3];
    if (length > 5)
        module.quint8BoardID = bytes[4];
    if (length > 9)
        module.quint32IP = qFromBigEndian<quint32>(bytes + 5);
    if (length > 15)
        std::memcpy(module.quint8MAC, bytes + 9, 6);
    if (length > 19)
        module.quint32Version = qFromLittleEndian<quint32>(bytes + 15);
    if (length > TitleOffset + TitleSize)
        std::memcpy(module.charTitle, bytes + TitleOffset, TitleSize);
    // Guarantees an end for the strcmp against ModuleTitle, even when the reply fills all 64
    // bytes.
    module.charTitle[TitleSize - 1] = '\0';
    return true;
}

void TFindEthernetDevice::discover()
{
    qlistModules.clear();
    qudpSocket = new QUdpSocket(this);
    if (!qudpSocket->bind(QHostAddress::AnyIPv4, quint16BindPort, QUdpSocket::ShareAddress))
    {
        delete qudpSocket;
        qudpSocket = nullptr;
        return;
    }
    qudpSocket->writeDatagram(locatorRequest(), qhaTarget, quint16TargetPort);

    QElapsedTimer timer;
    timer.start();
    for (qint64 left = intCollectTime; left > 0 && !TInterfaceThread::stopAskedHere();
         left = intCollectTime - timer.elapsed())
    {
        // Short waits let a stop request be noticed within about 10 ms rather than after the whole
        // collect time.
        qudpSocket->waitForReadyRead(int(qMin<qint64>(left, 10)));
        slotProcessPendingDatagrams();
    }
    qudpSocket->close();
    delete qudpSocket;
    qudpSocket = nullptr;
}

void TFindEthernetDevice::slotProcessPendingDatagrams()
{
    // The socket is null outside discover(), so a call then does nothing.
    if (!qudpSocket)
        return;
    while (qudpSocket->hasPendingDatagrams())
    {
        const qint64 size = qudpSocket->pendingDatagramSize();
        QByteArray datagram(int(qMax<qint64>(size, 0)), '\0');
        QHostAddress sender;
        const qint64 got = qudpSocket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (size < 0 || got < 0)
            break;
        datagram.truncate(int(got));
        // Our own request comes back when the broadcast reaches this host.
        TEthernetModule module;
        if (!parseReply(datagram, module))
            continue;
        bool known = false;
        // One entry per sender: a repeated reply is dropped. The tolerant comparison treats an
        // IPv4 address and its IPv6-mapped form as the same.
        for (const TEthernetModule& listed : qAsConst(qlistModules))
            known = known || listed.qhaSender.isEqual(sender, QHostAddress::TolerantConversion);
        if (known)
            continue;
        module.qhaSender = sender;
        if (std::strcmp(module.charTitle, ModuleTitle) == 0)
            qlistModules.append(module);
    }
}

int TFindEthernetDevice::getCount() const
{
    return qlistModules.size();
}

QString TFindEthernetDevice::getAddress(int i) const
{
    if (i < 0 || i >= qlistModules.size())
        return QString();
    const QHostAddress& sender = qlistModules.at(i).qhaSender;
    bool ok = false;
    const quint32 ipv4 = sender.toIPv4Address(&ok);
    // An IPv4-mapped sender is shown in plain dotted form.
    return ok ? QHostAddress(ipv4).toString() : sender.toString();
}

const TEthernetModule* TFindEthernetDevice::getModule(int i) const
{
    if (i < 0 || i >= qlistModules.size())
        return nullptr;
    // Points into the list, so it must not be kept across another discover().
    return &qlistModules.at(i);
}

QString TFindEthernetDevice::getInterfaceName(const QHostAddress& local)
{
    bool ok = false;
    const quint32 ipv4 = local.toIPv4Address(&ok);
    // Normalised as in getAddress(), because the match below compares text. Loopback and IPv6
    // addresses find no interface and give an empty name.
    const QString wanted = ok ? QHostAddress(ipv4).toString() : local.toString();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces)
    {
        if (!(iface.flags() & QNetworkInterface::IsRunning) || iface.hardwareAddress() == "00:00:00:00:00:00")
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
        {
            const QString text = entry.ip().toString();
            if (text.contains('.') && text != "127.0.0.1" && text == wanted)
                return iface.humanReadableName();
        }
    }
    return QString();
}
