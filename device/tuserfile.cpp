#include "tuserfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
struct Reason
{
    int error;
    const char* text;
};

// The reasons a person can act on; the rest keep the system's text.
const Reason Reasons[] = {
    {ENOENT, "файл или папка не найдены"},
    {EACCES, "нет доступа"},
    {EPERM, "операция не разрешена"},
    {ENOSPC, "Недостаточно места на диске"},
#ifdef EDQUOT
    {EDQUOT, "Недостаточно места на диске (превышена квота)"},
#endif
    {EROFS, "диск доступен только для чтения"},
    {EISDIR, "это папка, а не файл"},
    {ENOTDIR, "часть пути не является папкой"},
    {EIO, "ошибка ввода-вывода"},
    {EFBIG, "файл слишком большой"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EMFILE, "открыто слишком много файлов"},
    {EBUSY, "файл занят"},
};
} // namespace

TUserFile::Status TUserFile::look(const QString& path, qint64 maxSize, QString& reason)
{
    const QFileInfo info(path);
    if (!info.exists())
    {
        reason = QStringLiteral("файл не найден");
        return Status::Missing;
    }
    if (info.isDir())
    {
        reason = QStringLiteral("это папка, а не файл");
        return Status::Folder;
    }
    if (!info.isFile())
    {
        reason = QStringLiteral("это не обычный файл (канал, устройство или сокет), его нельзя открыть");
        return Status::NotRegular;
    }
    if (info.size() > maxSize)
    {
        reason = tooLargeText(maxSize);
        return Status::TooLarge;
    }
    return Status::Read;
}

QString TUserFile::problemOf(const QString& path, qint64 maxSize)
{
    QString reason;
    if (look(path, maxSize, reason) == Status::Read)
        return QString();
    return describe(QStringLiteral("Файл"), path, reason);
}

TUserFile::TUserFile(const QString& path, qint64 maxSize) : qstrPath(path)
{
    read(path, maxSize);
}

void TUserFile::read(const QString& path, qint64 maxSize)
{
    QString why;
    const Status looked = look(path, maxSize, why);
    if (looked != Status::Read)
        return fail(looked, why);
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without waiting and looked at through the handle: a pipe put in the file's place
    // after the look above must not block the open either.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(Status::Unreadable, reasonOfErrno(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return fail(Status::NotRegular,
                    QStringLiteral("это не обычный файл (канал, устройство или сокет), его нельзя открыть"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return fail(Status::Unreadable, reasonOf(file));
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Status::Unreadable, reasonOf(file));
#endif
    if (file.size() > maxSize)
        return fail(Status::TooLarge, tooLargeText(maxSize));
    readFrom(file, maxSize);
}

TUserFile::TUserFile(QIODevice& device, const QString& name, qint64 maxSize) : qstrPath(name)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        fail(Status::Unreadable, device.errorString());
    else
        readFrom(device, maxSize);
}

void TUserFile::readFrom(QIODevice& device, qint64 maxSize)
{
    // One byte past the bound tells a file that grew since it was measured. What a device of known
    // size holds is read as that much: a read of the whole bound would take its memory each time.
    qint64 wanted = maxSize + 1;
    if (!device.isSequential())
        wanted = qMin(wanted, qMax<qint64>(device.size() - device.pos(), 0) + 1);
    QByteArray bytes = device.read(wanted);
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError)
        return fail(Status::Unreadable, reasonOf(*file));
    if (bytes.size() > maxSize)
        return fail(Status::TooLarge, tooLargeText(maxSize));
    qbaBytes = bytes;
    enumStatus = Status::Read;
}

void TUserFile::fail(Status status, const QString& reason)
{
    enumStatus = status;
    qbaBytes.clear();
    qstrReason = reason;
    qstrError = describe(QStringLiteral("Файл"), qstrPath, reason);
}

QString TUserFile::tooLargeText(qint64 maxSize)
{
    return QStringLiteral("Файл больше %1 байт").arg(maxSize);
}

QString TUserFile::reasonOfErrno(int error)
{
    for (const Reason& reason : Reasons)
        if (reason.error == error)
            return QString::fromUtf8(reason.text);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TUserFile::reasonOf(const QFileDevice& file)
{
    // Qt keeps only the system's text of the error: find the code it came from.
    const QString text = file.errorString();
    for (const Reason& reason : Reasons)
        if (text == QString::fromLocal8Bit(std::strerror(reason.error)))
            return QString::fromUtf8(reason.text);
    // Qt's own texts of a save.
    if (text == QStringLiteral("Filename refers to a directory"))
        return QStringLiteral("это папка, а не файл");
    if (text.startsWith(QStringLiteral("Existing file ")) &&
        text.endsWith(QStringLiteral(" is not writable")))
        return QStringLiteral("нет права на запись в файл");
    // A write cut short without an error (the system took only part of the bytes), or a failed
    // write whose cause Qt did not keep: a full disk is by far the likeliest.
    const bool noCause = text.isEmpty() || text == QStringLiteral("Unknown error");
    if (file.error() == QFileDevice::NoError || (file.error() == QFileDevice::WriteError && noCause))
        return QStringLiteral("Недостаточно места на диске");
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
}

QString TUserFile::describe(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 «%2»: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

TUserFile::Written TUserFile::write(const QString& path, const QByteArray& bytes, QString& reason,
                                    bool ownerOnly)
{
    // Unbuffered: a buffered flush that writes only part of the bytes still lets the commit go
    // through, and the old file would be replaced by a cut one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        reason = reasonOf(file);
        return Written::OpenFailed;
    }
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size())
    {
        reason = reasonOf(file);
        file.cancelWriting();
        file.commit();
        return Written::WriteFailed;
    }
    if (!file.commit())
    {
        reason = reasonOf(file);
        return Written::WriteFailed;
    }
    return Written::Done;
}
