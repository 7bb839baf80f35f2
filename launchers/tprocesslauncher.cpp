#include "tprocesslauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace
{
QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> paths;
    return paths;
}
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

    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(qslArguments);
    process.setWorkingDirectory(info.absolutePath());
    if (!process.startDetached(pid))
        return fail(QStringLiteral("программа не запустилась: %1").arg(qstrProgram));
    return true;
}
