/*
 * Starts another program and reports through signalUp() or signalFailed() whether it came up.
 * Normally start() listens on a socket in a private folder, names it to the program in an
 * environment variable and waits for "up" there; with ItSettles, the program is up when it still
 * runs after the settle time or has ended with code 0. Its end comes through TChildReaper, its
 * silence through the timer, and its standard error supplies the reason. The first outcome to
 * reach finish() counts, later ones are ignored. On Windows the launch result alone decides.
 */
#include "tprogramstart.h"

#include "tchildreaper.h"
#include "tprocesslauncher.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

const char* const TProgramStart::NoticeVariable = "KD_UP_NOTICE";

namespace
{
// Both times are shared by all instances and read when start() arms the timer; a timer already
// running keeps the time it was given.
int gUpTimeoutMs = 15000;
int gSettleMs = 3000;
// The first line of the program's standard error is told as its reason; a longer one is cut.
constexpr int FirstLineLimit = 300;
} // namespace

void TProgramStart::setUpTimeout(int ms)
{
    gUpTimeoutMs = ms;
}

void TProgramStart::setSettleTime(int ms)
{
    gSettleMs = ms;
}

TProgramStart::TProgramStart(const QString& name, QObject* parent, UpWhen when)
    : QObject(parent), qstrName(name), upWhen(when)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &TProgramStart::timedOut);
}

TProgramStart::~TProgramStart()
{
    closeNotices();
#ifndef Q_OS_WIN
    errorNotifier.reset();
    if (errorPipe >= 0)
        ::close(errorPipe);
#endif
}

void TProgramStart::start(const QString& program, const QStringList& arguments)
{
    QString error;
#ifdef Q_OS_WIN
    // No notice there: the start itself is all that is known.
    const bool started = TProcessLauncher::startDetached(program, arguments, &error);
    QTimer::singleShot(0, this, [this, started, error]() { finish(started, error); });
#else
    // A refusal goes through the event loop, so that signalFailed() is not emitted while the
    // caller is still inside start().
    auto refuse = [this](const QString& reason)
    { QTimer::singleShot(0, this, [this, reason]() { finish(false, reason); }); };
    if (upWhen == UpWhen::ItSettles)
    {
        if (!startSettling(program, arguments, &error))
            return refuse(error);
        timer.start(gSettleMs);
        return;
    }

    // A folder only we may enter, where our own runtime files go when the path fits a socket's.
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    // The limit keeps the socket's path within sun_path, 108 bytes on Linux: 80 for the base, 16
    // for "/kd-start-XXXXXX" and 3 for "/up" make 99, with room for the final zero. A longer base
    // gives way to the temporary folder, whose path is checked below.
    if (base.isEmpty() || !QDir(QFile::decodeName(base)).exists() || base.size() > 80)
        base = QFile::encodeName(QDir::tempPath());
    QByteArray pattern = base + "/kd-start-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return refuse(QStringLiteral("не создана папка для связи с программой: %1")
                          .arg(QString::fromLocal8Bit(::strerror(errno))));
    folder = pattern;
    const QByteArray path = folder + "/up";
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return refuse(QStringLiteral("слишком длинный путь папки: %1").arg(QFile::decodeName(folder)));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0)
        return refuse(QStringLiteral("не открыт сокет для связи с программой: %1")
                          .arg(QString::fromLocal8Bit(::strerror(errno))));
    listenerNotifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    connect(listenerNotifier.get(), &QSocketNotifier::activated, this, &TProgramStart::acceptNotices);

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return refuse(QString::fromLocal8Bit(::strerror(errno)));
    // Only our end waits for nothing; the program's standard error stays as programs expect it.
    ::fcntl(channel[0], F_SETFL, ::fcntl(channel[0], F_GETFL) | O_NONBLOCK);
    // Above 3, where the launcher keeps our own standard error for the program.
    const int writeEnd = ::fcntl(channel[1], F_DUPFD_CLOEXEC, 10);
    ::close(channel[1]);
    channel[1] = writeEnd;
    errorPipe = channel[0];
    errorNotifier = std::make_unique<QSocketNotifier>(errorPipe, QSocketNotifier::Read);
    connect(errorNotifier.get(), &QSocketNotifier::activated, this, &TProgramStart::readStandardError);

    // Connected before the program starts, so that even an immediate end finds this object
    // listening.
    connect(TChildReaper::instance(), &TChildReaper::signalEnded, this, &TProgramStart::ended);
    TProcessLauncher::Options options;
    options.environment << QStringLiteral("%1=%2").arg(QLatin1String(NoticeVariable),
                                                       QFile::decodeName(path));
    options.standardError = channel[1];
    // Our copy of the write end is closed right after this call, whether the start succeeded or
    // not: while it stayed open, readStandardError() would never see the end of the stream.
    const bool started = TProcessLauncher::start(program, arguments, options, &error, &pid);
    ::close(channel[1]);
    if (!started)
        return refuse(error);
    timer.start(gUpTimeoutMs);
#endif
}

bool TProgramStart::startSettling(const QString& program, const QStringList& arguments, QString* error)
{
#ifndef Q_OS_WIN
    // A file rather than a pipe: the program may go on writing long after this object has closed
    // its descriptor, and a pipe without a reader would then give it SIGPIPE.
    errorPipe = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (errorPipe < 0)
    {
        // When no unnamed file can be made, a named one is unlinked at once, so that it too
        // vanishes with its last descriptor.
        QByteArray name = QFile::encodeName(QDir::tempPath()) + "/kd-start-XXXXXX";
        errorPipe = ::mkostemp(name.data(), O_CLOEXEC);
        if (errorPipe >= 0)
            ::unlink(name.constData());
    }
    connect(TChildReaper::instance(), &TChildReaper::signalEnded, this, &TProgramStart::ended);
    TProcessLauncher::Options options;
    // Without a file of ours it keeps our standard error, and an end is told by its status alone.
    options.standardError = errorPipe;
    options.keepOwnStandardError = false;
    return TProcessLauncher::start(program, arguments, options, error, &pid);
#else
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    Q_UNUSED(error);
    return false;
#endif
}

void TProgramStart::readErrorFile()
{
#ifndef Q_OS_WIN
    if (errorPipe < 0)
        return;
    char buffer[4096];
    // Read from offset 0 explicitly: the program shares this file's offset and has moved it by
    // writing.
    const ssize_t got = ::pread(errorPipe, buffer, sizeof buffer, 0);
    if (got <= 0)
        return;
    // Passed on, as our own programs' is while they start.
    for (ssize_t written = 0, part; written < got; written += part)
        if ((part = ::write(STDERR_FILENO, buffer + written, size_t(got - written))) <= 0)
            break;
    firstLine = QByteArray(buffer, int(got));
    const int end = firstLine.indexOf('\n');
    if (end >= 0)
        firstLine.truncate(end);
    firstLine.truncate(FirstLineLimit);
#endif
}

void TProgramStart::acceptNotices()
{
#ifndef Q_OS_WIN
    int fd;
    // Takes every waiting connection until accept4 finds none. When readNotice() finishes the
    // start, closeNotices() sets listener to -1, so the next accept4 fails and the loop ends there
    // too.
    while ((fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
    {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        notices << notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd]() { readNotice(fd); });
        readNotice(fd);
    }
#endif
}

void TProgramStart::readNotice(int fd)
{
#ifndef Q_OS_WIN
    char buffer[16];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        if (QByteArray(buffer, int(got)).contains("up"))
            return finish(true);
    // Closed without a word: nothing more comes from it.
    if (got == 0)
        for (QSocketNotifier* notifier : qAsConst(notices))
            if (notifier->socket() == fd)
                notifier->setEnabled(false);
#else
    Q_UNUSED(fd);
#endif
}

void TProgramStart::readStandardError()
{
#ifndef Q_OS_WIN
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(errorPipe, buffer, sizeof buffer)) > 0)
    {
        // Passed on: the person who started us from a terminal sees it as before.
        for (ssize_t written = 0, part; written < got; written += part)
            if ((part = ::write(STDERR_FILENO, buffer + written, size_t(got - written))) <= 0)
                break;
        // A line may come in several reads, so the pieces are joined: "can" and then "not open\n"
        // give "cannot open". Once the line is complete or cut, later output is only passed on.
        if (!firstLineDone)
        {
            firstLine += QByteArray(buffer, int(got));
            const int end = firstLine.indexOf('\n');
            if (end >= 0)
            {
                firstLine.truncate(end);
                firstLineDone = true;
            }
            if (firstLine.size() > FirstLineLimit)
            {
                firstLine.truncate(FirstLineLimit);
                firstLineDone = true;
            }
        }
    }
    // Zero means that no write end is open any more. The pipe would stay readable from then on and
    // wake the event loop without pause, so its notifier is turned off.
    if (got == 0)
        errorNotifier->setEnabled(false);
#endif
}

void TProgramStart::ended(qint64 endedPid, int status)
{
#ifndef Q_OS_WIN
    // The reaper announces every child it watches, those of other starts included, so the pid is
    // compared first.
    if (endedPid != pid || done)
        return;
    if (upWhen == UpWhen::ItSettles)
    {
        readErrorFile();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return finish(true);
    }
    else
    {
        // What it said, and wrote, before it ended counts first.
        acceptNotices();
        for (QSocketNotifier* notifier : qAsConst(notices))
            if (!done)
                readNotice(int(notifier->socket()));
        if (done)
            return;
        // The pipe may still hold text its notifier has not yet reported, and the reason below is
        // built from it.
        readStandardError();
    }
    const QString line = QString::fromLocal8Bit(firstLine).trimmed();
    QString reason;
    // The program's own words come before its status: with nothing written, an exit code of 2 is
    // told as "с кодом 2".
    if (!line.isEmpty())
        reason = QStringLiteral("программа завершилась сразу после запуска: %1").arg(line);
    else if (WIFSIGNALED(status))
        reason =
            QStringLiteral("программа завершилась сразу после запуска по сигналу %1").arg(WTERMSIG(status));
    else
        reason =
            QStringLiteral("программа завершилась сразу после запуска с кодом %1").arg(WEXITSTATUS(status));
    finish(false, reason);
#else
    Q_UNUSED(endedPid);
    Q_UNUSED(status);
#endif
}

void TProgramStart::timedOut()
{
    // Still running after the settle time: it is under way.
    if (upWhen == UpWhen::ItSettles)
        return finish(true);
#ifndef Q_OS_WIN
    // Up later, it would take the register from under us: it goes, we stay.
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
#endif
    // Rounded up to whole seconds: 15000 ms gives 15, and 1500 ms gives 2 rather than 1.
    finish(false, QStringLiteral("программа не сообщила о запуске за %1 с").arg((gUpTimeoutMs + 999) / 1000));
}

void TProgramStart::finish(bool up, const QString& reason)
{
    if (done)
        return;
    // Set before the signals go out, so that nothing a slot sets off can report a second outcome.
    done = true;
    timer.stop();
    closeNotices();
    if (up)
        emit signalUp();
    else
        emit signalFailed(QStringLiteral("Не удалось запустить %1: %2").arg(qstrName, reason));
}

// Runs from finish() and again from the destructor; what it releases is reset, so a second call
// finds nothing to do. The error pipe is left alone: output is still passed on after the program
// is up, for as long as this object lives. The socket is unlinked before rmdir, which removes only
// an empty folder.
void TProgramStart::closeNotices()
{
#ifndef Q_OS_WIN
    for (QSocketNotifier* notifier : qAsConst(notices))
    {
        ::close(int(notifier->socket()));
        delete notifier;
    }
    notices.clear();
    listenerNotifier.reset();
    if (listener >= 0)
        ::close(listener);
    listener = -1;
    if (!folder.isEmpty())
    {
        ::unlink((folder + "/up").constData());
        ::rmdir(folder.constData());
        folder.clear();
    }
#endif
}
