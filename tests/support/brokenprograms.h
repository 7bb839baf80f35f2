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
    for (const char* kind : {"missing", "not executable", "interpreter missing", "ends at once"})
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
        if (kind == QLatin1String("ends at once"))
            file.write("#!/bin/sh\necho 'qt.qpa.xcb: could not connect to display :99' >&2\n"
                       "echo 'Aborted' >&2\nexit 1\n");
        else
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
    // Started, but gone before its window (no display), its first error line the reason.
    if (kind == QLatin1String("ends at once"))
        return {path, QStringLiteral("программа завершилась сразу после запуска: "
                                     "qt.qpa.xcb: could not connect to display :99")};
    return {path,
            QStringLiteral("программа не запустилась: ") + path +
                QStringLiteral(" (нет программы, которая должна его выполнить, или нужной ей библиотеки)")};
}

#endif // BROKENPROGRAMS_H
