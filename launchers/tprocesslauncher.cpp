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
#include "tchildreaper.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;
#endif

namespace
{
QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> paths;
    return paths;
}

#ifndef Q_OS_WIN
// The system's reason for a refused start, in the words the person reads whatever the system's
// language; the less usual ones keep the system's own text.
QString startFailure(int error)
{
    switch (error)
    {
    case ENOENT:
        // The file itself was there a moment before: what is missing is what runs it.
        return QStringLiteral("нет программы, которая должна его выполнить, или нужной ей библиотеки");
    case ENOEXEC:
        return QStringLiteral("файл не является программой этой системы");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права на запуск");
    case ETXTBSY:
        return QStringLiteral("файл программы сейчас открыт на запись");
    case ENOMEM:
    case EAGAIN:
        return QStringLiteral("системе не хватает памяти или процессов");
    case E2BIG:
        return QStringLiteral("слишком длинная командная строка");
    default:
        return QString::fromLocal8Bit(::strerror(error)) + QStringLiteral(", код %1").arg(error);
    }
}

// The C library's spawn, not a fork of our own: nothing of this process (its heap, its locks) is
// touched between the clone and the exec. Every allocation happens here, before the spawn.
int spawn(const QString& program, const QStringList& arguments, const QString& folder,
          const TProcessLauncher::Options& options, pid_t* pid)
{
    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        encoded << QFile::encodeName(argument);
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    QList<QByteArray> environment;
    QList<QByteArray> replaced;
    for (const QString& entry : options.environment)
    {
        environment << entry.toLocal8Bit();
        replaced << environment.last().left(environment.last().indexOf('=') + 1);
    }
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const QByteArray line(*entry);
        const QByteArray name = line.left(line.indexOf('=') + 1);
        if (!replaced.contains(name))
            environment << line;
    }
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // A session of its own: our terminal's signals and our end do not reach it.
    flags |= POSIX_SPAWN_SETSID;
#else
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
#endif
    posix_spawnattr_setflags(&attributes, flags);
    // What this program blocks or ignores (its starter's choice, or its own) is not the other's.
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    int kept = STDERR_FILENO;
    if (options.standardError >= 0)
    {
        // In this order: the descriptor given must not be 3 itself (callers move it higher).
        if (options.keepOwnStandardError)
            posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, ++kept);
        posix_spawn_file_actions_adddup2(&actions, options.standardError, STDERR_FILENO);
    }
    // A descriptor this program inherited without close-on-exec would live as long as the other.
    posix_spawn_file_actions_addclosefrom_np(&actions, kept + 1);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    const int error = ::posix_spawn(pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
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
    return start(qstrProgram, qslArguments, Options(), qstrError, pid);
}

bool TProcessLauncher::start(const QString& qstrProgram, const QStringList& qslArguments,
                             const Options& options, QString* qstrError, qint64* pid)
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
    Q_UNUSED(options);
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(qslArguments);
    process.setWorkingDirectory(info.absolutePath());
    if (!process.startDetached(pid))
        return fail(QStringLiteral("программа не запустилась: %1").arg(qstrProgram));
#else
    pid_t started = 0;
    const int error = spawn(info.absoluteFilePath(), qslArguments, info.absolutePath(), options, &started);
    if (error != 0)
        return fail(
            QStringLiteral("программа не запустилась: %1 (%2)").arg(qstrProgram, startFailure(error)));
    TChildReaper::watch(started);
    if (pid)
        *pid = started;
#endif
    return true;
}
