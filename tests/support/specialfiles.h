#ifndef SPECIALFILES_H
#define SPECIALFILES_H

// Files that are no files, to offer where a person's file is opened: a pipe, a folder and the
// endless device, each under a given name. A watchdog gives the check its own deadline: an
// opener that blocks on the pipe is released by a writer after the deadline and the case fails
// instead of hanging the run.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace SpecialFiles
{
enum class Kind
{
    Pipe,
    Folder,
    EndlessDevice
};

inline const char* name(Kind kind)
{
    switch (kind)
    {
    case Kind::Pipe:
        return "FIFO";
    case Kind::Folder:
        return "folder";
    case Kind::EndlessDevice:
        return "/dev/zero";
    }
    return "";
}

// Puts the special file at path (its folder is made); false when that failed.
inline bool make(Kind kind, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QDir(path).removeRecursively();
    const QByteArray native = QFile::encodeName(path);
    switch (kind)
    {
    case Kind::Pipe:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Kind::Folder:
        return QDir().mkpath(path);
    case Kind::EndlessDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    return false;
}

// A full disk where a saver writes: a device at path that takes no byte (every write fails with
// ENOSPC). Its own node of /dev/full where nodes may be made and opened, otherwise a link to it.
inline bool makeFullDevice(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 7)) == 0)
    {
        // A folder on a file system mounted without devices opens none.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
        {
            ::close(fd);
            return true;
        }
        ::unlink(native.constData());
    }
    return QFile::link(QStringLiteral("/dev/full"), path);
}

inline void remove(const QString& path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// While alive: after the deadline opens the pipe at path for writing (releasing a reader that
// blocks on it) and notes that it had to.
class Watchdog
{
public:
    Watchdog(const QString& path, std::chrono::milliseconds deadline) : qbaPath(QFile::encodeName(path))
    {
        thread = std::thread(
            [this, deadline]()
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (condition.wait_for(lock, deadline, [this]() { return done; }))
                    return;
                fired = true;
                // Succeeds only while a reader waits in its open, which is the case released.
                const int fd = ::open(qbaPath.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        condition.notify_all();
        thread.join();
    }
    // True when the deadline passed while the check was still running.
    bool hasFired() const { return fired; }

private:
    QByteArray qbaPath;
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::atomic<bool> fired{false};
    std::thread thread;
};
} // namespace SpecialFiles

#endif // SPECIALFILES_H
