#ifndef THREADWAKES_H
#define THREADWAKES_H

// Threads of this process looked at by name (Qt names a QThread after its class), from /proc:
// Linux only.

#include <QByteArray>
#include <QDir>
#include <QFile>

// The task ids of this process's threads with the given name.
inline QStringList threadTasksNamed(const QByteArray& name)
{
    QStringList named;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
    {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            named << task;
    }
    return named;
}

// How often they went to sleep and were woken again (their voluntary switches); -1 when no such
// thread runs. A thread taken off its processor by a busy machine was not woken: counting those
// too made a wake-up check fail beside busy loops.
inline qint64 threadWakes(const QByteArray& name)
{
    qint64 total = -1;
    for (const QString& task : threadTasksNamed(name))
    {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        total = qMax<qint64>(total, 0);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Whether every thread of this process with the given name sleeps now (waits in the kernel, not
// running nor runnable); false when none runs.
inline bool threadsAsleep(const QByteArray& name)
{
    const QStringList tasks = threadTasksNamed(name);
    for (const QString& task : tasks)
    {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "tid (name) state ...": the name may hold parentheses, the state follows the last one.
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0 || line.mid(close + 2, 1) != "S")
            return false;
    }
    return !tasks.isEmpty();
}

#endif // THREADWAKES_H
