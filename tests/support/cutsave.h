#ifndef CUTSAVE_H
#define CUTSAVE_H

// A real leftover of the program's own: a save of the file cut off amid its writing (the program
// ended), by the helper that KD_CUTSAVE names. The caller's target defines KD_CUTSAVE as
// $<TARGET_FILE:kd_cutsave> and depends on it.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

// Cuts off a save of `path` after `bytes` bytes; returns the files that appeared beside it (what
// the cut save left), or `why` says what went wrong with the helper.
inline QStringList cutSave(const QString& path, QString& why, int bytes = 7)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    const auto entries = [&folder]()
    { return folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    const QStringList before = entries();
    QProcess helper;
    helper.start(QStringLiteral(KD_CUTSAVE), {path, QString::number(bytes)});
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::CrashExit)
    {
        why = QStringLiteral("the cut save ended by itself: %1 %2 %3")
                  .arg(helper.exitStatus())
                  .arg(helper.exitCode())
                  .arg(QString::fromLocal8Bit(helper.readAllStandardError()));
        return {};
    }
    QStringList appeared;
    for (const QString& name : entries())
        if (!before.contains(name))
            appeared << name;
    return appeared;
}

#endif // CUTSAVE_H
