#include "tprocesslauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#endif

namespace
{
QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> paths;
    return paths;
}

#ifndef Q_OS_WIN
// What the two children tell the program through the pipe; a record fits one atomic write.
struct SpawnRecord
{
    char kind; // 'p': the started program's id; 'e': errno of a failed start
    qint64 value;
};

void tell(int fd, char kind, qint64 value)
{
    const SpawnRecord record{kind, value};
    while (::write(fd, &record, sizeof record) < 0 && errno == EINTR)
    {
    }
}

// Started through two forks so that the program is nobody's child and leaves no zombie. Every
// allocation happens before the first fork: a child of a threaded process may only make
// async-signal-safe calls, and one that allocates can hang for good on a lock another thread held
// at the fork (QProcess::startDetached allocates there, and under the address sanitizer it did).
bool spawnDetached(const QString& program, const QStringList& arguments, const QString& folder, qint64* pid,
                   int* error)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray directory = QFile::encodeName(folder);
    QList<QByteArray> encoded{path};
    for (const QString& argument : arguments)
        encoded << QFile::encodeName(argument);
    std::vector<char*> argv;
    argv.reserve(size_t(encoded.size()) + 1);
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
    {
        *error = errno;
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            // What the program ignores or blocks would pass to the started one.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(directory.constData()) == 0)
                ::execv(path.constData(), argv.data());
            tell(channel[1], 'e', errno);
            ::_exit(127);
        }
        if (grandchild < 0)
            tell(channel[1], 'e', errno);
        else
            tell(channel[1], 'p', grandchild);
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0)
    {
        *error = errno;
        ::close(channel[0]);
        return false;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    // Read to the end: the pipe closes when the started program's exec succeeds.
    qint64 started = 0;
    int failure = 0;
    SpawnRecord record;
    for (;;)
    {
        const ssize_t got = ::read(channel[0], &record, sizeof record);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != ssize_t(sizeof record))
            break;
        if (record.kind == 'p')
            started = record.value;
        else
            failure = int(record.value);
    }
    ::close(channel[0]);
    if (failure != 0 || started <= 0)
    {
        *error = failure != 0 ? failure : ECHILD;
        return false;
    }
    if (pid)
        *pid = started;
    return true;
}
#endif
} // namespace

QString TProcessLauncher::executableName(const QString& qstrBaseName)
{
#ifdef Q_OS_WIN
    return qstrBaseName + QStringLiteral(".exe");
#else
    return qstrBaseName;
#endif
}

QString TProcessLauncher::programPath(const QString& qstrBaseName)
{
    const QString overridden = overrides().value(qstrBaseName);
    if (!overridden.isEmpty())
        return overridden;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(executableName(qstrBaseName));
}

void TProcessLauncher::setProgramPath(const QString& qstrBaseName, const QString& qstrAbsolutePath)
{
    if (qstrAbsolutePath.isEmpty())
        overrides().remove(qstrBaseName);
    else
        overrides().insert(qstrBaseName, qstrAbsolutePath);
}

bool TProcessLauncher::startDetached(const QString& qstrProgram, const QStringList& qslArguments,
                                     QString* qstrError, qint64* pid)
{
    auto fail = [qstrError](const QString& reason)
    {
        if (qstrError)
            *qstrError = reason;
        return false;
    };
    const QFileInfo info(qstrProgram);
    if (!info.isAbsolute())
        return fail(QStringLiteral("не указан полный путь к программе: %1").arg(qstrProgram));
    if (!info.isFile())
        return fail(QStringLiteral("программа не найдена: %1").arg(qstrProgram));
    if (!info.isExecutable())
        return fail(QStringLiteral("файл не является исполняемым: %1").arg(qstrProgram));

#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(qslArguments);
    process.setWorkingDirectory(info.absolutePath());
    if (!process.startDetached(pid))
        return fail(QStringLiteral("программа не запустилась: %1").arg(qstrProgram));
#else
    int error = 0;
    if (!spawnDetached(info.absoluteFilePath(), qslArguments, info.absolutePath(), pid, &error))
        return fail(QStringLiteral("программа не запустилась: %1 (%2)")
                        .arg(qstrProgram, QString::fromLocal8Bit(::strerror(error))));
#endif
    return true;
}
