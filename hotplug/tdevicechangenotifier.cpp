#include "tdevicechangenotifier.h"

#include <QDir>
#include <QSocketNotifier>

#include <cstring>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{
const char* const UsbDeviceFolder = "/sys/bus/usb/devices";
}

TDeviceChangeNotifier::TDeviceChangeNotifier(QObject* parent) : QObject(parent)
{
    qtimerSettle.setSingleShot(true);
    qtimerSettle.setInterval(DefaultSettleInterval);
    connect(&qtimerSettle, &QTimer::timeout, this, &TDeviceChangeNotifier::deviceNodesChanged);
    qtimerPoll.setInterval(DefaultPollInterval);
    connect(&qtimerPoll, &QTimer::timeout, this, &TDeviceChangeNotifier::slotPoll);
}

TDeviceChangeNotifier::~TDeviceChangeNotifier()
{
    stop();
}

TDeviceChangeNotifier::Mode TDeviceChangeNotifier::start(const QString& qstrPollFolder)
{
    stop();
#ifdef Q_OS_LINUX
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd >= 0)
    {
        sockaddr_nl addr;
        std::memset(&addr, 0, sizeof addr);
        addr.nl_family = AF_NETLINK;
        addr.nl_groups = 1; // the kernel's own events
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        {
            intSocket = fd;
            pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(pNotifier, &QSocketNotifier::activated, this,
                    &TDeviceChangeNotifier::slotReadKernelEvents);
            modeCurrent = KernelEvents;
            return modeCurrent;
        }
        ::close(fd);
    }
#endif
    const QString folder = qstrPollFolder.isEmpty() ? QString::fromLatin1(UsbDeviceFolder) : qstrPollFolder;
    if (QDir(folder).exists())
        return startPolling(folder);
    return modeCurrent;
}

TDeviceChangeNotifier::Mode TDeviceChangeNotifier::startPolling(const QString& folder)
{
    stop();
    qstrFolder = folder;
    qsetLastDevices = listFolder();
    qtimerPoll.start();
    modeCurrent = Polling;
    return modeCurrent;
}

void TDeviceChangeNotifier::stop()
{
    qtimerPoll.stop();
    qtimerSettle.stop();
    delete pNotifier;
    pNotifier = nullptr;
#ifdef Q_OS_LINUX
    if (intSocket >= 0)
        ::close(intSocket);
#endif
    intSocket = -1;
    modeCurrent = Off;
}

void TDeviceChangeNotifier::slotNotify()
{
    qtimerSettle.start();
}

bool TDeviceChangeNotifier::isUsbAddOrRemove(const char* data, int size)
{
    if (!data || size <= 0)
        return false;
    bool usb = false;
    bool addOrRemove = false;
    int pos = 0;
    while (pos < size)
    {
        const void* nul = std::memchr(data + pos, '\0', size_t(size - pos));
        const int end = nul ? int(static_cast<const char*>(nul) - data) : size;
        const QByteArray field = QByteArray::fromRawData(data + pos, end - pos);
        if (field == "SUBSYSTEM=usb")
            usb = true;
        else if (field == "ACTION=add" || field == "ACTION=remove")
            addOrRemove = true;
        pos = end + 1;
    }
    return usb && addOrRemove;
}

void TDeviceChangeNotifier::slotReadKernelEvents()
{
#ifdef Q_OS_LINUX
    char buffer[8192];
    for (;;)
    {
        sockaddr_nl from;
        socklen_t fromLength = sizeof from;
        std::memset(&from, 0, sizeof from);
        const ssize_t n = ::recvfrom(intSocket, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0)
            break;
        // Only the kernel (port 0) speaks on this group; anything else is not a device event.
        if (from.nl_pid != 0)
            continue;
        if (isUsbAddOrRemove(buffer, int(n)))
            slotNotify();
    }
#endif
}

QSet<QString> TDeviceChangeNotifier::listFolder() const
{
    const QStringList names =
        QDir(qstrFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

void TDeviceChangeNotifier::slotPoll()
{
    const QSet<QString> now = listFolder();
    if (now != qsetLastDevices)
    {
        qsetLastDevices = now;
        slotNotify();
    }
}
