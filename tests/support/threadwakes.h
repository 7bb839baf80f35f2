#ifndef THREADWAKES_H
#define THREADWAKES_H

// How often the threads of this process with a given name (Qt names a QThread after its class)
// have been switched in: every wake of a sleeping thread counts one. Linux only; -1 when no such
// thread runs.

#include <QByteArray>
#include <QDir>
#include <QFile>

inline qint64 threadWakes(const QByteArray& name)
{
    qint64 total = -1;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
    {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        total = qMax<qint64>(total, 0);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

#endif // THREADWAKES_H
