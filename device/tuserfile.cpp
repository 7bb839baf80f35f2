#include "tuserfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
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

// The texts Qt gives for these codes in English whatever the system's language, where the
// system's own text may be Russian.
const Reason QtEnglish[] = {
    {EACCES, "Permission denied"},
    {EMFILE, "Too many open files"},
    {ENOENT, "No such file or directory"},
    {ENOSPC, "No space left on device"},
};

QString reasonText(int error)
{
    for (const Reason& reason : Reasons)
        if (reason.error == error)
            return QString::fromUtf8(reason.text);
    return QString();
}

// The system's text of an error in its own language and in the C locale's.
bool isSystemText(const QString& text, int error)
{
    if (text == QString::fromLocal8Bit(std::strerror(error)))
        return true;
#ifdef Q_OS_UNIX
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c && text == QString::fromLocal8Bit(::strerror_l(error, c)))
        return true;
#endif
    return false;
}

const char* const NotRegularToWrite =
    "это не обычный файл (канал, устройство или сокет), в него нельзя сохранить";

QString sizeNumber(qint64 n)
{
    // Digits in groups of three, held together by no-break spaces.
    QString digits = QString::number(n);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}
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
        reason = tooLargeText(QStringLiteral("размер"), maxSize);
        return Status::TooLarge;
    }
    return Status::Read;
}

QString TUserFile::problemOf(const QString& path, qint64 maxSize)
{
    QString reason;
    const Status status = look(path, maxSize, reason);
    return status == Status::Read ? QString() : textOf(status, path, reason, maxSize);
}

TUserFile::TUserFile(const QString& path, qint64 maxSize) : qstrPath(path), qint64MaxSize(maxSize)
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
        return fail(Status::TooLarge, tooLargeText(QStringLiteral("размер"), maxSize));
    readFrom(file, maxSize);
}

TUserFile::TUserFile(QIODevice& device, const QString& name, qint64 maxSize)
    : qstrPath(name), qint64MaxSize(maxSize)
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
        return fail(Status::TooLarge, tooLargeText(QStringLiteral("размер"), maxSize));
    qbaBytes = bytes;
    enumStatus = Status::Read;
}

void TUserFile::fail(Status status, const QString& reason)
{
    enumStatus = status;
    qbaBytes.clear();
    qstrReason = reason;
    qstrError = textOf(status, qstrPath, reason, qint64MaxSize);
}

QString TUserFile::textOf(Status status, const QString& path, const QString& reason, qint64 maxSize)
{
    // The file is the subject once: "Файл «…» больше 1 МБ", not "Файл «…»: размер больше …".
    const QString name = QDir::toNativeSeparators(path);
    if (status == Status::Missing)
        return QStringLiteral("Файл «%1» не найден").arg(name);
    if (status == Status::TooLarge)
        return tooLargeText(QStringLiteral("Файл «%1»").arg(name), maxSize);
    return describe(QStringLiteral("Файл"), path, reason);
}

QString TUserFile::sizeText(qint64 bytes)
{
    const qint64 kb = 1024;
    const qint64 mb = kb * kb;
    if (bytes >= mb && bytes % mb == 0)
        return QStringLiteral("%1 МБ").arg(sizeNumber(bytes / mb));
    if (bytes >= kb && bytes % kb == 0)
        return QStringLiteral("%1 КБ").arg(sizeNumber(bytes / kb));
    return QStringLiteral("%1 байт").arg(sizeNumber(bytes));
}

QString TUserFile::tooLargeText(const QString& subject, qint64 maxSize)
{
    return subject + QStringLiteral(" больше ") + sizeText(maxSize);
}

QString TUserFile::reasonOfErrno(int error)
{
    const QString text = reasonText(error);
    return text.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : text;
}

QString TUserFile::reasonOf(const QFileDevice& file)
{
    // Qt keeps only the text of the error: find the code it came from, in whichever language
    // it was given.
    const QString text = file.errorString();
    for (const Reason& reason : QtEnglish)
        if (text == QLatin1String(reason.text))
            return reasonText(reason.error);
    for (const Reason& reason : Reasons)
        if (isSystemText(text, reason.error))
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

QString TUserFile::saveFailedText(const QString& what, const QString& path, const QString& reason)
{
    return describe(QStringLiteral("Не удалось сохранить ") + what, path, reason);
}

QString TUserFile::readFailedText(const QString& what, const QString& path, const QString& reason)
{
    return describe(QStringLiteral("Не удалось прочитать ") + what, path, reason);
}

QString TUserFile::setAsideText(const QString& what, const QString& aside)
{
    return QStringLiteral("%1 повреждён и сохранён под именем %2").arg(what, QDir::toNativeSeparators(aside));
}

QString TUserFile::whyNotWritable(const QString& path)
{
    // The file's own place first: a folder or a device there refuses any writer, however much room.
    const QFileInfo target(path);
    if (target.exists() && target.isDir())
        return reasonOfErrno(EISDIR);
    if (target.exists() && !target.isFile())
        return QString::fromUtf8(NotRegularToWrite);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
    {
        // The first part of the folder's path that is there must be a folder.
        QString existing = folder;
        while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
            existing = QFileInfo(existing).absolutePath();
        if (!QFileInfo(existing).isDir())
            return reasonOfErrno(ENOTDIR);
        if (!QDir().mkpath(folder))
            return QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder));
    }
    // As large as the file was, and a page more: what its writer needed at the least.
    const qint64 size = qMax<qint64>(0, QFileInfo(path).size()) + 4096;
    QTemporaryFile trial(folder + QStringLiteral("/.trial-XXXXXX"));
    if (!trial.open())
        return reasonOf(trial);
    const QByteArray page(4096, '\0');
    for (qint64 done = 0; done < size; done += page.size())
        if (trial.write(page) != page.size() || !trial.flush())
            return reasonOf(trial);
    return QString();
}

bool TUserFile::makeFolder(const QString& folder)
{
    if (folder.contains(QChar(QChar::ReplacementCharacter)))
        return QFileInfo(folder).isDir();
    return QDir().mkpath(folder);
}

namespace
{
// Numbered names for a damaged file moved aside, tried after ".bak".
constexpr int MaxSetAsideNames = 1000;
} // namespace

bool TUserFile::setAside(const QString& path, QString& aside, QString& reason)
{
    // rename() never replaces an existing file, so an earlier damaged copy stays too.
    QString target = path + QStringLiteral(".bak");
    for (int n = 1; n <= MaxSetAsideNames; ++n)
    {
        if (!QFile::exists(target))
        {
            QFile file(path);
            if (file.rename(target))
            {
                aside = QDir::toNativeSeparators(target);
                return true;
            }
            if (QFile::exists(path) && !QFile::exists(target))
            {
                reason = reasonOf(file);
                return false;
            }
        }
        if (!QFile::exists(path))
            break;
        target = path + QStringLiteral(".bak.%1").arg(n);
    }
    reason = QStringLiteral("не удалось сохранить его под другим именем");
    return false;
}

QString TUserFile::setAsideDamaged(const QString& what, const QString& path, bool& moved)
{
    const QString subject = QStringLiteral("%1 «%2»").arg(what, QDir::toNativeSeparators(path));
    QString aside;
    QString reason;
    moved = setAside(path, aside, reason);
    return moved ? setAsideText(subject, aside)
                 : QStringLiteral("%1 повреждён и оставлен как есть: %2").arg(subject, reason);
}

QString TUserFile::temporaryPrefix(const QString& path)
{
    const QFileInfo target(path);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".kd-save-");
}

namespace
{
constexpr int TemporaryTailSize = 6;

#ifdef Q_OS_UNIX
// A temporary file of a save: removed only when it is this user's regular file and no save holds
// its lock any more (the program that wrote it ended), and when the name still names the file
// looked at.
bool removeAbandoned(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held;
    struct stat named;
    const bool ours = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &named) == 0 &&
                      named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    const bool removed = ours && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}
#endif
} // namespace

int TUserFile::removeLeftovers(const QString& path)
{
    const QFileInfo prefix(temporaryPrefix(path));
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(prefix.fileName()) +
                                     QStringLiteral("[A-Za-z0-9]{%1}$").arg(TemporaryTailSize));
    int removed = 0;
    QDirIterator it(prefix.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
    {
        const QString leftover = it.next();
        if (!pattern.match(it.fileName()).hasMatch())
            continue;
#ifdef Q_OS_UNIX
        if (removeAbandoned(leftover))
            ++removed;
#else
        // Open by a running save, the file cannot be removed there.
        if (!it.fileInfo().isSymLink() && QFile::remove(leftover))
            ++removed;
#endif
    }
    return removed;
}

namespace
{
#ifdef Q_OS_UNIX
// Writes the whole of `bytes` into `fd`: 0, the error, or -1 when a write took nothing without one.
int writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return -1;
        done += n;
    }
    return 0;
}

// Writes into the character device at path without waiting on it; false with the reason.
bool writeDevice(const QString& path, const QByteArray& bytes, QString& reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        reason = TUserFile::reasonOfErrno(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
    {
        ::close(fd);
        reason = QString::fromUtf8(NotRegularToWrite);
        return false;
    }
    const int error = writeAll(fd, bytes);
    if (error != 0)
    {
        // A device that would make us wait is as good as one that refuses.
        reason = TUserFile::reasonOfErrno(error > 0 && error != EAGAIN ? error : EBUSY);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0 && errno != EINTR)
    {
        reason = TUserFile::reasonOfErrno(errno);
        return false;
    }
    return true;
}

// Writes `bytes` into a temporary file of our own beside `path` (named by temporaryPrefix(), locked
// while it is written so that no sweep takes it) and puts it in the file's place when complete.
// The temporary file never outlives a failed save; only a save cut off by the program's end
// leaves it, and the next save or start removes it.
TUserFile::Written writeBeside(const QString& path, const QByteArray& bytes, QString& reason, bool ownerOnly)
{
    struct stat old;
    const bool hadOld = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    const QString prefix = TUserFile::temporaryPrefix(path);
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        QString tail;
        for (int i = 0; i < TemporaryTailSize; ++i)
            tail += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
        temporary = QFile::encodeName(prefix + tail);
        // A new file's rights as the system gives them to new files; the old file's are set below.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
        {
            reason = TUserFile::reasonOfErrno(errno);
            return TUserFile::Written::OpenFailed;
        }
        struct stat held;
        struct stat named;
        // Another program's sweep may take the name between its making and the lock: another name.
        if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
                        ::lstat(temporary.constData(), &named) != 0 || named.st_ino != held.st_ino ||
                        named.st_dev != held.st_dev))
        {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
    {
        reason = TUserFile::reasonOfErrno(EEXIST);
        return TUserFile::Written::OpenFailed;
    }
    const auto fail = [&](int error)
    {
        reason = TUserFile::reasonOfErrno(error);
        ::unlink(temporary.constData());
        ::close(fd);
        return TUserFile::Written::WriteFailed;
    };
    if (hadOld && !ownerOnly && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);
    // Nothing taken without an error: the disk is full.
    const int error = writeAll(fd, bytes);
    if (error != 0)
        return fail(error > 0 ? error : ENOSPC);
    // On the disk before it takes the old file's place: a power cut must not leave an empty file.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(errno);
    // Closed only now: the lock kept the sweeps of other programs off it until it had its name.
    ::close(fd);
    return TUserFile::Written::Done;
}
#endif
} // namespace

TUserFile::Written TUserFile::write(const QString& path, const QByteArray& bytes, QString& reason,
                                    bool ownerOnly)
{
    const QFileInfo target(path);
    if (target.exists() && target.isDir())
    {
        reason = reasonOfErrno(EISDIR);
        return Written::OpenFailed;
    }
    if (target.exists() && !target.isFile())
    {
        // A file put in a special file's place would take it away (as root even a device in
        // /dev): a device is written into, anything else is left alone.
#ifdef Q_OS_UNIX
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode))
            return writeDevice(path, bytes, reason) ? Written::Done : Written::WriteFailed;
#endif
        reason = QString::fromUtf8(NotRegularToWrite);
        return Written::OpenFailed;
    }
    // A link is followed, as the person sees it: the file it names is replaced, the link stays.
    QFileInfo finalFile(path);
    for (int depth = 0; depth < 128 && finalFile.isSymLink(); ++depth)
        finalFile.setFile(finalFile.symLinkTarget());
    const QString finalPath = finalFile.isSymLink() ? path : finalFile.filePath();
    if (finalFile.exists() && !finalFile.isWritable())
    {
        reason = QStringLiteral("нет права на запись в файл");
        return Written::OpenFailed;
    }
    removeLeftovers(finalPath);
#ifdef Q_OS_UNIX
    return writeBeside(finalPath, bytes, reason, ownerOnly);
#else
    // Unbuffered: a buffered flush that writes only part of the bytes still lets the commit go
    // through, and the old file would be replaced by a cut one.
    QSaveFile file(finalPath);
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
#endif
}
