#ifndef FULLDISK_H
#define FULLDISK_H

// A real full disk under a folder: a tiny file system of its own mounted there, in a mount
// namespace of this process alone (nothing outside the test sees it, and it goes when the process
// ends), then filled. Savers that write a file beside the old one and rename it (Qt's settings
// store does) fail on it as on any full disk, root or not. Needs the right to mount (tests run as
// root); mount() says why not otherwise, and the caller skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk
{
public:
    FullDisk() = default;
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() { unmount(); }

    // Mounts an empty file system of 64 KB at folder (made when missing); what the folder held is
    // hidden meanwhile. False with the reason when this process may not mount.
    bool mount(const QString& folder, QString& why)
    {
        static bool own = false;
        if (!own)
        {
            if (::unshare(CLONE_NEWNS) != 0)
                return fail(why, "unshare");
            // Mounts made from here on stay in this namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return fail(why, "mount --make-rprivate /");
            own = true;
        }
        QDir().mkpath(folder);
        qbaFolder = QFile::encodeName(folder);
        if (::mount("kd-fulldisk", qbaFolder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0755") != 0)
        {
            qbaFolder.clear();
            return fail(why, "mount tmpfs");
        }
        return true;
    }

    // Takes every free byte.
    bool fill()
    {
        const int fd = ::open(fillerPath().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0)
        {
        }
        const bool full = errno == ENOSPC;
        // The last partial page too.
        while (::write(fd, block, 1) > 0)
        {
        }
        ::close(fd);
        return full;
    }

    // Gives the room back.
    void free() { ::unlink(fillerPath().constData()); }

    void unmount()
    {
        if (qbaFolder.isEmpty())
            return;
        ::umount2(qbaFolder.constData(), MNT_DETACH);
        qbaFolder.clear();
    }

private:
    QByteArray fillerPath() const { return qbaFolder + "/.filler"; }
    static bool fail(QString& why, const char* step)
    {
        why = QStringLiteral("%1: %2").arg(QString::fromLatin1(step),
                                           QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    QByteArray qbaFolder;
};

// In a test function: mounts `disk` at `folder`, or skips the test and says why.
#define MOUNT_FULL_DISK_OR_SKIP(disk, folder)                                                                \
    do                                                                                                       \
    {                                                                                                        \
        QString fullDiskWhy;                                                                                 \
        if (!(disk).mount((folder), fullDiskWhy))                                                            \
            QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + fullDiskWhy));                  \
    } while (false)

#endif // FULLDISK_H
