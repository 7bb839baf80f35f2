/*
 * Finds registers on the USB buses, asks each one who it is, and keeps a handle on the one wanted
 * for the link's transfers. scanDevices() and open() both walk the bus list through identify(),
 * which builds a request, has probe() open the device and collect the answer, and then takes the
 * identity out of the shared parser. A successful identify() leaves the device open, so its caller
 * must either keep the handle or close it before the next device. Transfers, scans and presence
 * checks share one recursive mutex, which lets a scan call the transfer functions while it holds
 * the lock.
 */
#include "tusb.h"

#include "deviceprofile.h"
#include "linklog.h"
#include "linkprobe.h"
#include "tinterfacethread.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace
{
// A USB string descriptor holds at most 126 characters, so its text fits with room for the
// terminator.
constexpr int SerialBufferSize = 256;
// Pause between count requests while a probe waits for the answer.
constexpr int ProbePollMs = 5;
// nakopa's search takes an identification answer only when it is longer than this.
constexpr int MinIdentificationAnswer = 90;
} // namespace

TUSB::TUSB(QObject* parent) : QObject(parent)
{
    // The library has to be initialised before its first search for buses.
    TLibraryUSB::usb_init();
}

TUSB::~TUSB()
{
    close();
}

void TUSB::setProbeWaits(int abortMs, int answerMs)
{
    // Negative waits become 0. An answer wait of 0 makes every probe fail, because the reading
    // loop in probe() is then never entered.
    intAbortMs = qMax(0, abortMs);
    intAnswerMs = qMax(0, answerMs);
}

bool TUSB::isRegister(const struct usb_device* device)
{
    return device->descriptor.idVendor == VendorId && device->descriptor.idProduct == ProductId &&
           !isBootLoader(device);
}

bool TUSB::isBootLoader(const struct usb_device* device)
{
    // The register's boot loader keeps its ids but offers a DFU interface (class FE, subclass 01,
    // protocol 02) and speaks none of the register's protocol: a probe would only disturb it.
    if (!device->config)
        return false;
    // All configurations and alternate settings are searched, since the DFU interface need not be
    // the first one listed.
    for (int c = 0; c < device->descriptor.bNumConfigurations; ++c)
    {
        const usb_config_descriptor& config = device->config[c];
        if (!config.interface)
            continue;
        for (int i = 0; i < config.bNumInterfaces; ++i)
            for (int a = 0; a < config.interface[i].num_altsetting; ++a)
            {
                const usb_interface_descriptor& alt = config.interface[i].altsetting[a];
                if (alt.bInterfaceClass == 0xFE && alt.bInterfaceSubClass == 0x01 &&
                    alt.bInterfaceProtocol == 0x02)
                    return true;
            }
    }
    return false;
}

// The handle is tested under the lock because close() may clear it from another thread. Without a
// handle the result is -1, which USBThread::transferResult does not take for a loss; a failed
// claim returns its own code and the transfer is not tried.
template <class Transfer> int TUSB::claimedTransfer(Transfer transfer)
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    if (!handle)
        return -1;
    const int claim = TLibraryUSB::usb_claim_interface(handle, Interface);
    if (claim != 0)
        return claim;
    const int result = transfer();
    // The outcome of the release is dropped, so the caller gets the transfer's own byte count or
    // negative error.
    TLibraryUSB::usb_release_interface(handle, Interface);
    return result;
}

int TUSB::read(char* buffer, int length)
{
    return claimedTransfer(
        [&] { return TLibraryUSB::usb_bulk_read(handle, EndpointIn, buffer, length, BulkTimeoutMs); });
}

int TUSB::write(const char* bytes, int length)
{
    return claimedTransfer(
        [&] { return TLibraryUSB::usb_bulk_write(handle, EndpointOut, bytes, length, BulkTimeoutMs); });
}

// The confirmation code travels in the request's value field, so a single transfer delivers the
// answer to a pause and fetches the status.
int TUSB::getStatus(quint8 confirmation, char* answer, int length)
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    if (!handle)
        return -1;
    return TLibraryUSB::usb_control_msg(handle, RequestType, RequestStatus, confirmation, 0, answer, length,
                                        ControlTimeoutMs);
}

// The count is zeroed first, so a failed request cannot leave an old value with the caller. The
// low byte comes first: 0x2C, 0x01 gives 0x012C, or 300 bytes. The casts to quint8 keep a byte of
// 0x80 or more from being sign-extended.
int TUSB::getBytesAvailable(quint16& count)
{
    count = 0;
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    if (!handle)
        return -1;
    char answer[2] = {0, 0};
    const int result =
        TLibraryUSB::usb_control_msg(handle, RequestType, RequestCount, 0, 0, answer, 2, ControlTimeoutMs);
    // A short answer carries no count.
    if (result >= 2)
        count = quint16(quint8(answer[0]) | (quint8(answer[1]) << 8));
    return result;
}

QString TUSB::readSerial(usb_dev_handle* device, struct usb_device* info)
{
    // Index 0 is how a USB device says it has no serial string.
    if (!device || info->descriptor.iSerialNumber == 0)
        return QString();
    char buffer[SerialBufferSize] = {};
    const int n =
        TLibraryUSB::usb_get_string_simple(device, info->descriptor.iSerialNumber, buffer, sizeof buffer);
    if (n <= 0)
        return QString();
    return QString::fromLatin1(buffer, int(strnlen(buffer, size_t(qMin(n, SerialBufferSize - 1)))));
}

bool TUSB::probe(struct usb_device* device, FrameParser& parser, const QByteArray& frame, int minBytes)
{
    handle = TLibraryUSB::usb_open(device);
    if (!handle)
        return false;
    if (TLibraryUSB::usb_set_configuration(handle, Configuration) != 0)
    {
        close();
        return false;
    }
    // Abort whatever the register was half-way through.
    char status[2] = {0, 0};
    // The result is ignored: a register with nothing to abort is probed all the same, and a dead
    // one fails at the write.
    getStatus(Frame::Abort, status, 2);
    // A scan or connect given up does not wait its probe out.
    if (!TInterfaceThread::pauseHere(intAbortMs))
    {
        close();
        return false;
    }

    if (write(frame.constData(), frame.size()) != frame.size())
    {
        close();
        return false;
    }

    // Read until the answer frame is whole and checked; a short, damaged or refused answer is
    // no register.
    QElapsedTimer clock;
    clock.start();
    int parsed = 0;
    int received = 0;
    while (parsed == 0 && clock.elapsed() < intAnswerMs)
    {
        quint16 count = 0;
        // A failed count request is treated like an empty one and repeated until the time is up.
        if (getBytesAvailable(count) <= 0 || count == 0)
        {
            if (!TInterfaceThread::pauseHere(ProbePollMs))
                break;
            continue;
        }
        QByteArray chunk(count, '\0');
        // The transfer may bring fewer bytes than were counted, so the chunk is cut to what
        // arrived before it is parsed.
        const int n = read(chunk.data(), count);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        chunk.truncate(qMin<int>(n, count));
        received += chunk.size();
        parsed = LinkProbe::feedAnswer(parser, chunk);
    }
    // The limit itself is too short: with minBytes at 10, an answer of 10 bytes is refused and one
    // of 11 passes. A timeout or read error leaves parsed at 0 and fails without a warning.
    if (parsed != 1 || received <= minBytes)
    {
        if (parsed != 0)
            qCWarning(lcUsb) << "damaged, refused or short answer to the probe:" << received << "bytes";
        close();
        return false;
    }
    return true;
}

bool TUSB::identify(struct usb_device* device, QString& qstrNumber, QString& qstrEquipment,
                    bool byStoredNumber)
{
    // The same parser supplies the request frame and receives the answer, so it must live through
    // the whole exchange.
    FrameParser parser;
    if (byStoredNumber)
    {
        // The parameter read's answer: more than its header and CRC, echoing the command.
        constexpr int MinParameterAnswer = 10;
        if (probe(device, parser, LinkProbe::storedNumberFrame(parser), MinParameterAnswer) &&
            LinkProbe::takeStoredNumber(parser, qstrNumber))
            return true;
    }
    else
    {
        // The identification's answer must hold the whole identification, not just the number
        // and name that a probe reads.
        const int minBytes = DeviceProfile::current().identityByStoredNumber ? MinIdentificationAnswer : 0;
        if (probe(device, parser, LinkProbe::identificationFrame(parser), minBytes) &&
            LinkProbe::takeIdentification(parser, qstrNumber, qstrEquipment))
            return true;
    }
    // Needed when the probe succeeded but its answer yielded no identity, as the device is still
    // open then.
    close();
    return false;
}

// Returns the number of strings, not of registers: two registers give 6, three strings each. A
// library error is returned as it is, and the previous list is kept.
int TUSB::scanDevices()
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    close();
    int result = TLibraryUSB::usb_find_busses();
    if (result < 0)
        return result;
    result = TLibraryUSB::usb_find_devices();
    if (result < 0)
        return result;
    qslDevices.clear();
    for (usb_bus* bus = TLibraryUSB::usb_get_busses(); bus; bus = bus->next)
    {
        for (struct usb_device* device = bus->devices; device; device = device->next)
        {
            // Once a stop is asked for, the remaining devices are passed over without a probe, and
            // what was found so far is still returned.
            if (!isRegister(device) || TInterfaceThread::stopAskedHere())
                continue;
            QString number;
            QString equipment;
            if (identify(device, number, equipment, false))
                qslDevices << QString::fromLocal8Bit(bus->dirname) << equipment << number;
            // The next probe overwrites the handle, which would leak if it were still open.
            close();
        }
    }
    return qslDevices.size();
}

// The wanted number is learnt only by asking, so registers are probed in turn until one matches.
// On success the handle stays open; otherwise none is left.
bool TUSB::open(QString qstrID)
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    close();
    if (TLibraryUSB::usb_find_busses() < 0 || TLibraryUSB::usb_find_devices() < 0)
        return false;
    usb_bus* busses = TLibraryUSB::usb_get_busses();
    if (!busses)
        return false;
    const bool byStoredNumber = DeviceProfile::current().identityByStoredNumber;
    for (usb_bus* bus = busses; bus; bus = bus->next)
    {
        for (struct usb_device* device = bus->devices; device; device = device->next)
        {
            if (!isRegister(device) || TInterfaceThread::stopAskedHere())
                continue;
            QString number;
            QString equipment;
            if (!identify(device, number, equipment, byStoredNumber))
                continue;
            if (number == qstrID)
            {
                // A register whose serial string cannot be read is still this register; the
                // presence check then looks for a register without a readable one.
                qstrSerial = readSerial(handle, device);
                // Set only after the match, because close(), which runs on the way here, clears
                // the node.
                qbaNode = findNode(bus, device);
                // A search's list stays when the connect learnt no equipment name.
                if (!byStoredNumber)
                    qslDevices = QStringList{QString::fromLocal8Bit(bus->dirname), equipment, number};
                return true;
            }
            close();
        }
    }
    return false;
}

// Returns 1 when found, 0 when not, or the library's negative error. Devices are compared by
// serial string through a second handle, so the link's own handle and the register's protocol are
// left alone.
int TUSB::isDevicePresent()
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    int result = TLibraryUSB::usb_find_busses();
    if (result < 0)
        return result;
    result = TLibraryUSB::usb_find_devices();
    if (result < 0)
        return result;
    for (usb_bus* bus = TLibraryUSB::usb_get_busses(); bus; bus = bus->next)
    {
        for (struct usb_device* device = bus->devices; device; device = device->next)
        {
            if (!isRegister(device))
                continue;
            usb_dev_handle* other = TLibraryUSB::usb_open(device);
            // A device that cannot be opened is skipped and so counts as absent.
            if (!other)
                continue;
            const QString serial = readSerial(other, device);
            TLibraryUSB::usb_close(other);
            if (serial == qstrSerial)
                return 1;
        }
    }
    return 0;
}

// For bus 003 and device 012 the first default candidate is /dev/bus/usb/003/012. A folder named
// in the environment replaces both defaults instead of being tried before them.
QByteArray TUSB::findNode(const usb_bus* bus, const struct usb_device* device)
{
    const QString named = qEnvironmentVariable("KD_USB_DEVFS");
    const QStringList roots =
        !named.isEmpty() ? QStringList{named}
                         : QStringList{QStringLiteral("/dev/bus/usb"), QStringLiteral("/proc/bus/usb")};
    for (const QString& root : roots)
    {
        const QString path =
            QStringLiteral("%1/%2/%3")
                .arg(root, QString::fromLocal8Bit(bus->dirname), QString::fromLocal8Bit(device->filename));
        if (QFileInfo::exists(path))
            return QFile::encodeName(path);
    }
    return QByteArray();
}

int TUSB::nodePresent()
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    // With no node, USBThread::quietWait returns to the loop, whose status request then does the
    // looking.
    if (qbaNode.isEmpty())
        return -1;
    struct stat info;
    if (::stat(qbaNode.constData(), &info) == 0)
        return 1;
    // Only a node that is not there means the device left; any other failure tells nothing.
    return errno == ENOENT || errno == ENOTDIR ? 0 : 1;
}

// May be called repeatedly or with nothing open. The device list and the serial string are kept,
// so both can still be used after the handle is gone.
void TUSB::close()
{
    std::lock_guard<std::recursive_mutex> bus(mutexBus);
    qbaNode.clear();
    if (handle)
    {
        TLibraryUSB::usb_close(handle);
        handle = nullptr;
    }
}

bool TUSB::isOpen() const
{
    // Tells only that a handle is held: an unplugged register counts as open until close() is
    // called.
    return handle != nullptr;
}

QStringList TUSB::getDeviceList() const
{
    return qslDevices;
}
