#ifndef TPROCESSLAUNCHER_H
#define TPROCESSLAUNCHER_H

// Starts our other programs (nakopa and back, the installer) from the running program's own
// folder, with the arguments as a list: nothing passes through a shell and no search path is
// consulted. The started program is our child in a session of its own: it inherits no descriptor
// above the standard three, no blocked or ignored signal, and is waited for when it ends.

#include <QString>
#include <QStringList>

class TProcessLauncher
{
public:
    // What a start may add to the plain one.
    struct Options
    {
        // "NAME=value" entries added to (or replacing those of) the program's own environment.
        QStringList environment;
        // Given to the started program as its standard error; -1 keeps ours. Ours then stays
        // open as its descriptor 3 (the only one above 2), for it to take back (TUpNotice).
        int standardError = -1;
        // False: ours is not kept for it (a program of another maker never takes it back).
        bool keepOwnStandardError = true;
    };

    // "nakopa.exe" on Windows, "nakopa" elsewhere.
    static QString executableName(const QString& qstrBaseName);
    // The absolute path of that program beside the running one, unless a test has pointed it at
    // a stand-in with setProgramPath().
    static QString programPath(const QString& qstrBaseName);
    // Test seam: run this absolute path for that program name; an empty path undoes it.
    static void setProgramPath(const QString& qstrBaseName, const QString& qstrAbsolutePath);

    // False, with the reason in words in qstrError, when the file is not an absolute path to an
    // executable or the system refused to start it.
    static bool startDetached(const QString& qstrProgram, const QStringList& qslArguments,
                              QString* qstrError = nullptr, qint64* pid = nullptr);
    static bool start(const QString& qstrProgram, const QStringList& qslArguments, const Options& options,
                      QString* qstrError = nullptr, qint64* pid = nullptr);
};

#endif // TPROCESSLAUNCHER_H
