#ifndef BROKENPROGRAMS_H
#define BROKENPROGRAMS_H

// Programs that a person may find in place of ours and that cannot be started, each with the
// reason the launcher gives: a table of cases for a test of whoever starts the other program.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

struct BrokenProgram
{
    QString path;
    QString reason;
};

// The rows of a table whose column "kind" names a broken program.
inline void addBrokenProgramRows()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"missing", "not executable", "interpreter missing"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Made in the folder, under the name given.
inline BrokenProgram makeBrokenProgram(const QString& folder, const QString& name, const QString& kind)
{
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (kind == QLatin1String("missing"))
        return {path, QStringLiteral("программа не найдена: ") + path};
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
    {
        file.write(kind == QLatin1String("not executable") ? "#!/bin/sh\nexit 0\n"
                                                           : "#!/no/such/interpreter\nexit 0\n");
        file.close();
    }
    if (kind == QLatin1String("not executable"))
    {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return {path, QStringLiteral("файл не является исполняемым: ") + path};
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {path,
            QStringLiteral("программа не запустилась: ") + path +
                QStringLiteral(" (нет программы, которая должна его выполнить, или нужной ей библиотеки)")};
}

#endif // BROKENPROGRAMS_H
