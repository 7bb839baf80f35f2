#ifndef BARECLIENTS_H
#define BARECLIENTS_H

// Bare clients of the register's transports for the benches' baselines: they write a frame and
// read until the answer frame is whole, with nothing of the program's links or layer between.
// HopClient runs such a client behind the two thread hops that every exchange of a link makes,
// which is the floor a link on its own thread can reach.

#include "benchstats.h"
#include "frameparser.h"
#include "threadcounts.h"
#include "tlibraryusb.h"
#include "tusb.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QEventLoop>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

namespace bench
{
// ---- bare clients: write the frame, read until the answer frame is whole -------------------

class BareClient
{
public:
    virtual ~BareClient() = default;
    // The register's answer to the frame: 1 good, 2 refused or damaged, -1 nothing. With
    // `restThroughFrame`, once a frame's first piece is in the rest is slept through for as long as
    // a 115,200-baud line takes to bring it, as the links sleep through it, not read piece by piece.
    int exchange(const QByteArray& frame, bool restThroughFrame = false)
    {
        asLink = restThroughFrame;
        if (!send(frame))
            return -1;
        parser.reset();
        scanner.reset();
        received.clear();
        // Once a frame: what the rest brought is read after it without a sleep between (datagrams
        // come one a read).
        bool rest = restThroughFrame;
        for (;;)
        {
            const QByteArray bytes = receive();
            if (bytes.isEmpty())
                return -1;
            received += bytes;
            if (const int r = parser.parse(bytes))
                return r;
            if (rest)
                rest = !restThrough(bytes.size());
        }
    }
    // The bytes the last exchange read.
    const QByteArray& answer() const { return received; }

protected:
    virtual bool send(const QByteArray& frame) = 0;
    // Blocks until something arrives (empty after a second of nothing).
    virtual QByteArray receive() = 0;
    FrameParser parser;
    QByteArray received;
    // The exchange is a floor's, made as a link must make it (the USB register's status and count
    // asked before a read), not a plain client's.
    bool asLink = false;

private:
    // The RS-232 link's sleep: for a rest of two pieces or more, the rest's line time and the
    // four character times a UART keeps its last bytes, and a little for the hand-over.
    // Whether it slept.
    bool restThrough(int piece)
    {
        scanner.follow(received.right(piece));
        const int lacking = scanner.frameBytesLeft();
        if (piece <= 0 || lacking < 2 * piece)
            return false;
        constexpr long long CharacterNs = 10 * 1000000000LL / 115200;
        const long long ns = (lacking + 4) * CharacterNs + 150000;
        const timespec rest{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
        ::nanosleep(&rest, nullptr);
        return true;
    }
    // Follows the stream for what a frame under way still lacks.
    FrameParser scanner;
};

// The bytes an exchange puts on the line, request and answer: the mean over `frames`, each sent
// once by the bare client; negative on a failure.
inline double bytesOnLine(BareClient& client, const QVector<QByteArray>& frames)
{
    double bytes = 0;
    for (const QByteArray& frame : frames)
    {
        if (client.exchange(frame) != 1)
            return -1;
        bytes += frame.size() + client.answer().size();
    }
    return frames.isEmpty() ? -1 : bytes / frames.size();
}

class BareFd : public BareClient
{
public:
    ~BareFd() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;

protected:
    bool send(const QByteArray& frame) override
    {
        return ::write(fd, frame.constData(), size_t(frame.size())) == frame.size();
    }
    QByteArray receive() override
    {
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return QByteArray();
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
};

inline std::unique_ptr<BareClient> barePty(const QString& path)
{
    auto client = std::make_unique<BareFd>();
    client->fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (client->fd < 0 || tcgetattr(client->fd, &tio) != 0)
        return nullptr;
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    if (tcsetattr(client->fd, TCSANOW, &tio) != 0)
        return nullptr;
    return client;
}

inline std::unique_ptr<BareClient> bareSocket(int type, quint16 port, int greeting)
{
    auto client = std::make_unique<BareFd>();
    client->fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (client->fd < 0 || ::connect(client->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return nullptr;
    // The Ethernet module greets every connection with bytes of its own.
    char skip[16];
    for (int got = 0; got < greeting;)
    {
        const ssize_t n = ::read(client->fd, skip, size_t(greeting - got));
        if (n <= 0)
            return nullptr;
        got += int(n);
    }
    return client;
}

// Straight calls into the stand-in library, found with dlsym as any program could.
class BareUsb : public BareClient
{
public:
    // The stand-in's register with this serial number.
    bool open(const char* serialNumber)
    {
        void* lib = dlopen("libusb-0.1.so.4", RTLD_NOW);
        if (!lib)
            return false;
        findBusses = reinterpret_cast<int (*)()>(dlsym(lib, "usb_find_busses"));
        findDevices = reinterpret_cast<int (*)()>(dlsym(lib, "usb_find_devices"));
        getBusses = reinterpret_cast<usb_bus* (*)()>(dlsym(lib, "usb_get_busses"));
        openDevice = reinterpret_cast<usb_dev_handle* (*)(struct usb_device*)>(dlsym(lib, "usb_open"));
        closeDevice = reinterpret_cast<int (*)(usb_dev_handle*)>(dlsym(lib, "usb_close"));
        serialOf = reinterpret_cast<int (*)(usb_dev_handle*, int, char*, size_t)>(
            dlsym(lib, "usb_get_string_simple"));
        configure = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_set_configuration"));
        claim = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_claim_interface"));
        release = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_release_interface"));
        bulkWrite = reinterpret_cast<int (*)(usb_dev_handle*, int, const char*, int, int)>(
            dlsym(lib, "usb_bulk_write"));
        bulkRead =
            reinterpret_cast<int (*)(usb_dev_handle*, int, char*, int, int)>(dlsym(lib, "usb_bulk_read"));
        control = reinterpret_cast<int (*)(usb_dev_handle*, int, int, int, int, char*, int, int)>(
            dlsym(lib, "usb_control_msg"));
        findBusses();
        findDevices();
        for (usb_bus* bus = getBusses(); bus && !handle; bus = bus->next)
            for (struct usb_device* device = bus->devices; device && !handle; device = device->next)
            {
                usb_dev_handle* h = openDevice(device);
                char serial[256] = {};
                if (h && serialOf(h, device->descriptor.iSerialNumber, serial, sizeof serial) > 0 &&
                    std::strcmp(serial, serialNumber) == 0)
                    handle = h;
                else if (h)
                    closeDevice(h);
            }
        return handle && configure(handle, 1) == 0;
    }
    ~BareUsb() override
    {
        if (handle)
            closeDevice(handle);
    }

protected:
    bool send(const QByteArray& frame) override
    {
        claim(handle, 0);
        const int n = bulkWrite(handle, 0x02, frame.constData(), frame.size(), 5000);
        release(handle, 0);
        return n == frame.size();
    }
    QByteArray receive() override
    {
        // As a link, the register's status and the count of its bytes are asked before the read,
        // once each, as its USB protocol wants them. Then one bulk read that waits for what comes
        // (a short packet ends it), as a plain client of the library reads: asking the count in a
        // loop would spin a core while the line is slow.
        if (asLink)
        {
            char status[2] = {0, 0};
            char count[2] = {0, 0};
            if (control(handle, TUSB::RequestType, TUSB::RequestStatus, 0, 0, status, 2, 1000) < 0 ||
                control(handle, TUSB::RequestType, TUSB::RequestCount, 0, 0, count, 2, 1000) < 0)
                return QByteArray();
        }
        QByteArray bytes(4096, '\0');
        claim(handle, 0);
        const int got = bulkRead(handle, 0x81, bytes.data(), bytes.size(), 1000);
        release(handle, 0);
        return got > 0 ? bytes.left(got) : QByteArray();
    }

private:
    usb_dev_handle* handle = nullptr;
    int (*findBusses)() = nullptr;
    int (*findDevices)() = nullptr;
    usb_bus* (*getBusses)() = nullptr;
    usb_dev_handle* (*openDevice)(struct usb_device*) = nullptr;
    int (*closeDevice)(usb_dev_handle*) = nullptr;
    int (*serialOf)(usb_dev_handle*, int, char*, size_t) = nullptr;
    int (*configure)(usb_dev_handle*, int) = nullptr;
    int (*claim)(usb_dev_handle*, int) = nullptr;
    int (*release)(usb_dev_handle*, int) = nullptr;
    int (*bulkWrite)(usb_dev_handle*, int, const char*, int, int) = nullptr;
    int (*bulkRead)(usb_dev_handle*, int, char*, int, int) = nullptr;
    int (*control)(usb_dev_handle*, int, int, int, int, char*, int, int) = nullptr;
};
// ---- the floor of a link: a bare client behind the same two thread hops ---------------------

// The calling (main) thread hands the frame to a worker thread and wakes it the way a link of
// the transport is woken; the worker runs the bare client's exchange, sleeping through the rest
// of a frame as the links do, and hands the answer back by a queued call into the main thread's
// event loop, whose handling ends the exchange and hands the next frame over from there: a pass
// is one run of that loop, as a page's reads are, so the main thread is woken once an exchange
// and enters no loop of its own for it. Without a client, the hops alone.
class HopClient : public QThread
{
public:
    enum class Wake
    {
        Pipe,       // a byte on a pipe that the worker polls (the serial and network links)
        Dispatcher, // the worker's Qt event dispatcher woken (for comparison)
        Condition,  // a condition variable, told after its lock is let go (the USB link)
        QtCondition // a QWaitCondition, told under its lock (for comparison)
    };

    HopClient(Wake wake, BareClient* client) : wakeKind(wake), client(client)
    {
        // The thread's name, by which the benches find it to count its work.
        setObjectName(QStringLiteral("HopClient"));
        int fds[2];
        if (wake == Wake::Pipe && ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0)
        {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
        start();
        started.acquire();
    }
    ~HopClient() override
    {
        {
            QMutexLocker locker(&mutex);
            stopping = true;
        }
        wakeWorker();
        wait();
        if (wakeRead >= 0)
            ::close(wakeRead);
        if (wakeWrite >= 0)
            ::close(wakeWrite);
    }

    // Main thread: `count` exchanges, the frames `frameAt(0)` to `frameAt(count - 1)`, across the
    // hops in one run of the event loop; each one's end is told to the counting pass
    // (exchangeEnded). Seconds an exchange, negative when one failed.
    // Main thread, when set: the page's work on each answer, before the next frame goes; false
    // fails the pass.
    std::function<bool(const QByteArray&)> onAnswer;

    double pass(int count, const std::function<QByteArray(int)>& frameAt)
    {
        next = frameAt;
        left = count;
        done = 0;
        failed = false;
        const double start = nowSeconds();
        handOver(next(0));
        loop.exec();
        const double seconds = nowSeconds() - start;
        return failed || left > 0 ? -1 : seconds / std::max(1, count);
    }

protected:
    void run() override
    {
        {
            QMutexLocker locker(&dispatcherMutex);
            dispatcher = QAbstractEventDispatcher::instance();
        }
        started.release();
        for (;;)
        {
            QByteArray frame;
            bool had = false;
            {
                QMutexLocker locker(&mutex);
                if (stopping)
                    break;
                had = hasPending;
                hasPending = false;
                frame.swap(pending);
            }
            if (!had)
            {
                waitForWake();
                continue;
            }
            const int r = client ? client->exchange(frame, true) : 1;
            const QByteArray bytes = client ? client->answer() : QByteArray();
            QMetaObject::invokeMethod(
                this, [this, r, bytes] { answered(r, bytes); }, Qt::QueuedConnection);
        }
        QMutexLocker locker(&dispatcherMutex);
        dispatcher = nullptr;
    }

private:
    // Main thread.
    void handOver(const QByteArray& frame)
    {
        {
            QMutexLocker locker(&mutex);
            pending = frame;
            hasPending = true;
        }
        wakeWorker();
    }
    void answered(int r, const QByteArray& bytes)
    {
        received = bytes;
        if (r != 1 || (onAnswer && !onAnswer(bytes)))
        {
            failed = true;
            loop.quit();
            return;
        }
        exchangeEnded();
        if (--left > 0)
            handOver(next(++done));
        else
            loop.quit();
    }
    void wakeWorker()
    {
        switch (wakeKind)
        {
        case Wake::Pipe:
        {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
            break;
        }
        case Wake::Dispatcher:
        {
            // A lock of its own, as the network links wake theirs: the frame's lock stays free
            // for the worker looking for the next frame.
            QMutexLocker locker(&dispatcherMutex);
            if (dispatcher)
                dispatcher->wakeUp();
            break;
        }
        case Wake::Condition:
        {
            {
                std::lock_guard<std::mutex> locker(wakeMutex);
                woken = true;
            }
            wakeCondition.notify_all();
            break;
        }
        case Wake::QtCondition:
        {
            QMutexLocker locker(&qtWakeMutex);
            qtWoken = true;
            qtWakeCondition.wakeAll();
            break;
        }
        }
    }
    // Worker: blocks until woken.
    void waitForWake()
    {
        if (wakeKind == Wake::Condition)
        {
            std::unique_lock<std::mutex> locker(wakeMutex);
            wakeCondition.wait(locker, [this] { return woken; });
            woken = false;
        }
        else if (wakeKind == Wake::QtCondition)
        {
            QMutexLocker locker(&qtWakeMutex);
            if (!qtWoken)
                qtWakeCondition.wait(&qtWakeMutex);
            qtWoken = false;
        }
        else if (wakeKind == Wake::Pipe)
        {
            pollfd p{wakeRead, POLLIN, 0};
            ::poll(&p, 1, -1);
            char buffer[64];
            while (::read(wakeRead, buffer, sizeof buffer) > 0)
            {
            }
        }
        else if (wakeKind == Wake::Dispatcher && dispatcher)
        {
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    const Wake wakeKind;
    BareClient* const client;
    QSemaphore started;
    QMutex mutex;
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool woken = false; // guarded by wakeMutex
    QMutex qtWakeMutex;
    QWaitCondition qtWakeCondition;
    bool qtWoken = false; // guarded by qtWakeMutex
    QMutex dispatcherMutex;
    QAbstractEventDispatcher* dispatcher = nullptr; // guarded by dispatcherMutex
    QByteArray pending;                             // guarded by mutex
    bool hasPending = false;                        // guarded by mutex
    bool stopping = false;                          // guarded by mutex
    int wakeRead = -1;
    int wakeWrite = -1;
    // Main thread only.
    QEventLoop loop;
    std::function<QByteArray(int)> next;
    int left = 0, done = 0;
    bool failed = false;
    QByteArray received;
};
} // namespace bench

#endif // BARECLIENTS_H
