#ifndef TPROCESSLAUNCHER_H
#define TPROCESSLAUNCHER_H

// Starts our other programs (nakopa and back) from the running program's own folder, detached,
// with the arguments as a list: nothing passes through a shell and no search path is consulted.

#include <QString>
#include <QStringList>

class TProcessLauncher
{
public:
    // "nakopa.exe" on Windows, "nakopa" elsewhere.
    static QString executableName(const QString& qstrBaseName);
    // The absolute path of that program beside the running one, unless a test has pointed it at
    // a stand-in with setProgramPath().
    static QString programPath(const QString& qstrBaseName);
    // Test seam: run this absolute path for that program name; an empty path undoes it.
    static void setProgramPath(const QString& qstrBaseName, const QString& qstrAbsolutePath);

    // False, with the reason in qstrError, when the file is not an absolute path to an
    // executable or the process cannot be started.
    static bool startDetached(const QString& qstrProgram, const QStringList& qslArguments,
                              QString* qstrError = nullptr, qint64* pid = nullptr);
};

#endif // TPROCESSLAUNCHER_H
