// The watch on the window's thread tells a live thread from one that blocks or spins inside a
// call, and a stall of the thread's own from a machine that keeps it, or a thread holding a lock
// it waits for, from running.

#include "windowthreadwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
enum class Load
{
    None,
    // Two processes burning a processor each, free to run anywhere, as a loaded machine has.
    TwoBurners,
    // The window's thread shares one processor with eight burning threads.
    Starved
};

// Processor time of the calling thread, in ms.
qint64 threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void spinMs(qint64 ms)
{
    const qint64 end = threadCpuMs() + ms;
    while (threadCpuMs() < end)
    {
    }
}

// The calling thread's wait for a processor so far, in ms (0 when the system does not tell).
qint64 queuedMs()
{
    char buffer[128];
    if (watchproc::read("/proc/thread-self/schedstat", buffer, sizeof buffer) == 0)
        return 0;
    char* end = nullptr;
    std::strtoll(buffer, &end, 10);
    return std::strtoll(end, nullptr, 10) / 1000000;
}

// Stands the thread still, asleep or computing, until `ms` have passed beyond what the machine
// kept from running meanwhile: calibrating threads of its own beside the watch's, and this
// thread's wait for a processor. The watch leaves that time out, so a stall of a fixed length
// (its limit and 200 ms) was eaten on a loaded machine: 507 ms asleep counted 282 ms.
// Asleep, the thread's own processor time is left out too, as the watch leaves it out.
void standStill(qint64 ms, bool computing)
{
    StarvationClocks beside;
    const std::vector<qint64> lateFrom = beside.lateMs();
    const qint64 queuedFrom = queuedMs();
    const qint64 ranFrom = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    // A machine that keeps the thread from running all along ends it all the same.
    while (clock.elapsed() < 100 * ms)
    {
        const qint64 kept =
            qMax(StarvationClocks::mostLate(lateFrom, beside.lateMs()), queuedMs() - queuedFrom);
        const qint64 ran = computing ? 0 : threadCpuMs() - ranFrom;
        const qint64 left = ms - (clock.elapsed() - kept - ran);
        if (left <= 0)
            break;
        if (computing)
            spinMs(qMin<qint64>(left, 10));
        else
            QThread::msleep(ulong(left));
    }
}

bool pinTo(pthread_t thread, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// Loops that burn processors while a row runs: two processes, or with Starved eight threads held
// to one processor with the window's thread, which gets its processors back when the load ends.
class Burners
{
public:
    explicit Burners(Load load)
    {
        if (load == Load::TwoBurners)
            for (int i = 0; i < 2; ++i)
            {
                processes.emplace_back(new QProcess);
                processes.back()->start(QStringLiteral("sh"),
                                        {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
                processes.back()->waitForStarted();
            }
        if (load != Load::Starved)
            return;
        pthread_getaffinity_np(pthread_self(), sizeof windowSet, &windowSet);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &windowSet))
            {
                firstCpu = cpu;
                break;
            }
        pinTo(pthread_self(), firstCpu);
        for (int i = 0; i < 8; ++i)
        {
            threads.emplace_back(
                [this]()
                {
                    while (!stopping)
                    {
                    }
                });
            pinTo(threads.back().native_handle(), firstCpu);
        }
    }
    ~Burners()
    {
        for (const std::unique_ptr<QProcess>& process : processes)
        {
            process->kill();
            process->waitForFinished();
        }
        stopping = true;
        for (std::thread& thread : threads)
            thread.join();
        if (!threads.empty())
            pthread_setaffinity_np(pthread_self(), sizeof windowSet, &windowSet);
    }
    int cpu() const { return firstCpu; }

private:
    std::vector<std::unique_ptr<QProcess>> processes;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
    cpu_set_t windowSet;
    int firstCpu = 0;
};

// A thread at the lowest priority that takes a lock for a little work, again and again: on a
// starved processor it is kept from running, for seconds, while it holds the lock.
class LowlyHolder
{
public:
    LowlyHolder(QMutex& lock, int cpu)
        : thread(
              [this, &lock]()
              {
                  lock.lock();
                  tid = int(syscall(SYS_gettid));
                  while (!stopping)
                  {
                      spinMs(3);
                      lock.unlock();
                      spinMs(1);
                      lock.lock();
                  }
                  lock.unlock();
              })
    {
        // Starved only once it holds the lock: from then on it is kept from running with it.
        while (tid == 0)
            QThread::yieldCurrentThread();
        setpriority(PRIO_PROCESS, id_t(tid), 19);
        pinTo(thread.native_handle(), cpu);
    }
    ~LowlyHolder()
    {
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::atomic<int> tid{0};
    std::thread thread;
};
} // namespace

Q_DECLARE_METATYPE(Load)

class TestWindowThreadWatch : public QObject
{
    Q_OBJECT
private slots:
    void tellsLiveFromStuck_data();
    void tellsLiveFromStuck();
    void watchingCostsLittle();
    void aWaitOnTheDiskIsTheMachines();
};

void TestWindowThreadWatch::tellsLiveFromStuck_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<Load>("load");
    QTest::addColumn<bool>("live");
    QTest::newRow("waits in the event loop") << 0 << Load::None << true;
    QTest::newRow("sleeps") << 1 << Load::None << false;
    QTest::newRow("spins events inside a call") << 2 << Load::None << false;
    QTest::newRow("a slot spins events of its own") << 3 << Load::None << false;
    QTest::newRow("a real loop waits") << 4 << Load::None << true;
    QTest::newRow("sleeps beside two burning loops") << 1 << Load::TwoBurners << false;
    QTest::newRow("computes beside two burning loops") << 5 << Load::TwoBurners << false;
    QTest::newRow("waits in the event loop on a starved processor") << 0 << Load::Starved << true;
    QTest::newRow("sleeps a little on a starved processor") << 6 << Load::Starved << true;
    QTest::newRow("waits for a lock that a starved thread holds") << 7 << Load::Starved << true;
    // Watching computing too: a computation shorter than the ceiling stands the thread still.
    QTest::newRow("computes, computing watched") << 8 << Load::None << false;
    QTest::newRow("waits in the event loop, computing watched") << 9 << Load::None << true;
}

void TestWindowThreadWatch::tellsLiveFromStuck()
{
    QFETCH(int, how);
    QFETCH(Load, load);
    QFETCH(bool, live);
    Burners burners(load);
    WindowThreadWatch watch(how >= 8   ? WindowThreadWatch::Computing
                            : how == 3 ? WindowThreadWatch::ReturnsToLoop
                                       : WindowThreadWatch::Ticks);
    QEventLoop loop;
    QTimer timer;
    QMutex lock;
    std::unique_ptr<LowlyHolder> holder;
    switch (how)
    {
    case 0:
        // On a starved processor the ticks come seldom: long enough for several.
        QTest::qWait(load == Load::Starved ? 1000 : 300);
        break;
    case 1:
        // Four times the limit past what this thread's clocks say the machine kept from it: the
        // watch takes out what it sees kept by its own looks, which under a load of 30 on 8 cores
        // was twice as much (274 ms counted of a 500 ms stall in 738 ms).
        standStill(WindowThreadWatch::BuildLimitMs * 4, false);
        break;
    case 2:
        watch.call(
            []()
            {
                QElapsedTimer clock;
                clock.start();
                while (clock.elapsed() < 300)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            });
        break;
    case 3:
        // The nested loop of a socket slot: ticks come on time, the thread never goes back to wait.
        QTimer::singleShot(0, &loop,
                           [&loop]()
                           {
                               // Past the limit in the thread's own time, however long a loaded
                               // machine takes to give it.
                               const qint64 end = threadCpuMs() + WindowThreadWatch::BuildLimitMs + 400;
                               while (threadCpuMs() < end)
                                   QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                               loop.quit();
                           });
        loop.exec();
        break;
    case 4:
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    case 5:
        // Processor time past the ceiling, however long the machine takes to give it.
        QTimer::singleShot(0, &loop,
                           [&loop]()
                           {
                               spinMs(WindowThreadWatch::BuildLimitMs *
                                      (WindowThreadWatch::ComputeCeiling + 1));
                               loop.quit();
                           });
        loop.exec();
        break;
    case 8:
        standStill(WindowThreadWatch::BuildLimitMs + 200, true);
        break;
    case 9:
        QTest::qWait(300);
        break;
    case 6:
        // Short sleeps between events, each far within the limit.
        connect(&timer, &QTimer::timeout, &timer,
                []() { QThread::msleep(WindowThreadWatch::BuildLimitMs / 6); });
        timer.start(40);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    default:
        // The lock is held a few milliseconds of work at a time, but its holder waits long for the
        // processor: the window's thread blocks on it far past the limit.
        holder = std::make_unique<LowlyHolder>(lock, burners.cpu());
        connect(&timer, &QTimer::timeout, &timer,
                [&lock]()
                {
                    lock.lock();
                    lock.unlock();
                });
        timer.start(5);
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    }
    // A live thread is watched over several ticks, however long a loaded machine takes to give
    // them (300 ms held fewer than five at a load of 38): it goes on as it was, in a real loop.
    const int ticksWanted = load == Load::Starved ? 2 : 5;
    if (live && watch.ticks() < ticksWanted)
    {
        QTimer look;
        connect(&look, &QTimer::timeout, &loop,
                [&]()
                {
                    if (watch.ticks() >= ticksWanted)
                        loop.quit();
                });
        look.start(WindowThreadWatch::TickMs);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool finished = watch.finish();
    holder.reset();
    QVERIFY2(finished == live, qPrintable(watch.report()));
    // A stall's report tells how the thread stood: seen asleep. On a starved processor the looks
    // see it waiting for one (R) too, as often as not.
    if (how == 1)
        QVERIFY2(watch.report().contains(QRegularExpression(QStringLiteral("looks: ([^;]*, )?S "))),
                 qPrintable(watch.report()));
    // The watch ran: on a starved processor its ticks come seldom, and seldomer while the lock is held.
    if (live)
        QVERIFY2(watch.ticks() >= ticksWanted, qPrintable(QString::number(watch.ticks())));
}

void TestWindowThreadWatch::watchingCostsLittle()
{
    // A process of many threads, as a program with its links and pools is: each tick reads every
    // thread's clocks. Read through Qt's growing file buffers under the sanitizers, that cost the
    // watched thread 40 % of a processor while it only waited, and past the ceiling on a loaded
    // machine the wait was taken for a stall.
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 30; ++i)
        sleepers.emplace_back(
            [&]()
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return done; });
            });
    const qint64 before = threadCpuMs();
    {
        WindowThreadWatch watch;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY2(watch.finish(), qPrintable(watch.report()));
    }
    const qint64 spent = threadCpuMs() - before;
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    wake.notify_all();
    for (std::thread& sleeper : sleepers)
        sleeper.join();
    // Reading a few small files every 20 ms (some 60 ms a second under the sanitizers on a busy
    // machine); the rest of the second the thread sleeps.
    QVERIFY2(spent < 200, qPrintable(QStringLiteral("the watched thread ran %1 ms in 1 s").arg(spent)));
}

namespace
{
// A file with `megabytes` written but not yet on the disk. Written before the watch starts, so
// that the watched thread only waits for the disk to take it.
int dirtyFile(const QString& path, int megabytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Data a file system cannot fold away, made once.
    std::vector<quint64> chunk((1 << 20) / sizeof(quint64));
    quint64 x = 88172645463325252ull;
    for (quint64& word : chunk)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        word = x;
    }
    const ssize_t size = ssize_t(chunk.size() * sizeof(quint64));
    for (int i = 0; i < megabytes; ++i)
    {
        chunk[0] = quint64(i);
        if (::write(fd, chunk.data(), size_t(size)) != size)
        {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}
} // namespace

// A save that syncs its file (the settings store does) waits for the disk, and a disk that other
// writers keep busy holds it up as a busy processor holds a thread: that wait is the machine's.
// Under three parallel builds a settings save on the window's thread waited 822 ms in fdatasync
// and rename, and was taken for a stall.
void TestWindowThreadWatch::aWaitOnTheDiskIsTheMachines()
{
    // A limit well above the ticks' own period, and a sync of three times it.
    constexpr int Limit = 50;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // As much unwritten data as the disk takes three times the limit to write, found by trying.
    int megabytes = 16;
    qint64 syncMs = 0;
    for (;; megabytes *= 2)
    {
        if (megabytes > 1024)
            QSKIP(qPrintable(QStringLiteral("the disk under %1 takes 1 GiB in %2 ms: no wait to watch")
                                 .arg(dir.path())
                                 .arg(syncMs)));
        const int fd = dirtyFile(dir.filePath(QStringLiteral("trial")), megabytes);
        QVERIFY(fd >= 0);
        QElapsedTimer clock;
        clock.start();
        ::fdatasync(fd);
        syncMs = clock.elapsed();
        ::close(fd);
        QFile::remove(dir.filePath(QStringLiteral("trial")));
        if (syncMs >= 3 * Limit)
            break;
    }
    const int fd = dirtyFile(dir.filePath(QStringLiteral("settings")), megabytes);
    QVERIFY(fd >= 0);
    WindowThreadWatch watch(WindowThreadWatch::Ticks, Limit);
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer::singleShot(0, &loop,
                       [&]()
                       {
                           clock.start();
                           QCOMPARE(::fdatasync(fd), 0);
                           syncMs = clock.elapsed();
                           loop.quit();
                       });
    loop.exec();
    ::close(fd);
    const bool finished = watch.finish();
    QVERIFY2(finished, qPrintable(QStringLiteral("a sync of %1 MiB waited %2 ms: %3")
                                      .arg(megabytes)
                                      .arg(syncMs)
                                      .arg(watch.report())));
    QVERIFY(watch.ticks() >= 1);
}

QTEST_MAIN(TestWindowThreadWatch)
#include "tst_windowthreadwatch.moc"
