/*
 * Resolves the service's entry points once and forwards calls to them. The first TDFU constructed
 * fills one process-wide table, and every forwarding method reads that table rather than its own
 * object. A method called before the table is filled, or whose entry is null, returns -1.
 * isComplete() tells beforehand whether any entry is missing.
 */
#include "tdfu.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <QTextCodec>
#endif

namespace
{
// The program-wide table of entry points, filled by the first TDFU; null where missing.
struct EntryPoints
{
    // Set on the first attempt, whether or not the lookups succeed, so a failed load is not
    // retried by later TDFU objects.
    bool resolved = false;
    StdfuMessagePathFn getFileInfo = nullptr;
    StdfuValueFn getVid = nullptr;
    StdfuValueFn getPid = nullptr;
    StdfuValueFn getTargets = nullptr;
    StdfuMessagePathFn setFile = nullptr;
    StdfuValueFn getBcd = nullptr;
    StdfuNameFn getNTarget = nullptr;
    StdfuBufferFn refresh = nullptr;
    StdfuBufferFn launchUpgrade = nullptr;
    StdfuBufferFn timerProc = nullptr;
    StdfuValueFn getOperationCode = nullptr;
    StdfuValueFn onCancel = nullptr;
    StdfuValueFn onEnterApp = nullptr;
};

EntryPoints& entries()
{
    static EntryPoints table;
    return table;
}

template <class F> void resolveInto(QLibrary& library, F& slot, const char* name)
{
    // resolve() loads the library on first use and returns null when the library or the symbol is
    // missing. The cast is unchecked, so the slot's type must match the exported function's
    // signature.
    slot = reinterpret_cast<F>(library.resolve(name));
}

QString libraryFileName()
{
    // Installed beside kassadesk; the run path of the program does not reach a dlopen() made
    // from inside Qt, so the folder is named here.
    if (QCoreApplication::instance())
    {
        // For a program in /opt/app this gives /opt/app/lib, then the library name, then .so.
        // Without an application object the program's folder is unknown, so this step is skipped.
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/lib") +
                               QStringLiteral(STDFU_LIBRARY_NAME) + QStringLiteral(".so");
        if (QFileInfo::exists(beside))
            return beside;
    }
    // With a bare name, QLibrary tries the platform's own prefix and suffix and the system search
    // path.
    return QStringLiteral(STDFU_LIBRARY_NAME);
}
} // namespace

TDFU::TDFU() : QLibrary(libraryFileName())
{
    EntryPoints& e = entries();
    if (e.resolved)
        return;
    e.resolved = true;
    resolveInto(*this, e.getFileInfo, "__GetFileInfo");
    resolveInto(*this, e.getVid, "__GetVid");
    resolveInto(*this, e.getPid, "__GetPid");
    resolveInto(*this, e.getTargets, "__GetTargets");
    resolveInto(*this, e.setFile, "__SetFile");
    resolveInto(*this, e.getBcd, "__GetBcd");
    resolveInto(*this, e.getNTarget, "__GetNTarget");
    resolveInto(*this, e.refresh, "__Refresh");
    resolveInto(*this, e.launchUpgrade, "__LaunchUpgrade");
    resolveInto(*this, e.timerProc, "__TimerProc");
    resolveInto(*this, e.getOperationCode, "__GetOperationCode");
    resolveInto(*this, e.onCancel, "__OnCancel");
    resolveInto(*this, e.onEnterApp, "__OnEnterApp");
}

// Destroying a QLibrary does not unload it, so the addresses in the shared table outlive the
// object that resolved them.
TDFU::~TDFU() = default;

bool TDFU::isComplete()
{
    // Also false while no TDFU has been constructed, since the table is then still empty.
    const EntryPoints& e = entries();
    return e.getFileInfo && e.getVid && e.getPid && e.getTargets && e.setFile && e.getBcd && e.getNTarget &&
           e.refresh && e.launchUpgrade && e.timerProc && e.getOperationCode && e.onCancel && e.onEnterApp;
}

QByteArray TDFU::encodePath(const QString& qstrPath)
{
#ifdef Q_OS_WIN
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    // The local 8-bit encoding stands in when Qt has no such codec. The caller must keep the
    // returned array alive while the service reads its characters.
    return codec ? codec->fromUnicode(qstrPath) : qstrPath.toLocal8Bit();
#else
    return QFile::encodeName(qstrPath);
#endif
}

int TDFU::getFileInfo(char* message, const char* path)
{
    return entries().getFileInfo ? entries().getFileInfo(message, path) : -1;
}

int TDFU::getVid()
{
    return entries().getVid ? entries().getVid() : -1;
}

int TDFU::getPid()
{
    return entries().getPid ? entries().getPid() : -1;
}

int TDFU::getTargets()
{
    return entries().getTargets ? entries().getTargets() : -1;
}

int TDFU::setFile(char* message, const char* path)
{
    return entries().setFile ? entries().setFile(message, path) : -1;
}

int TDFU::getBcd()
{
    return entries().getBcd ? entries().getBcd() : -1;
}

int TDFU::getNTarget(char* name, int target)
{
    return entries().getNTarget ? entries().getNTarget(name, target) : -1;
}

int TDFU::refresh(char* slot)
{
    return entries().refresh ? entries().refresh(slot) : -1;
}

int TDFU::launchUpgrade(char* message)
{
    return entries().launchUpgrade ? entries().launchUpgrade(message) : -1;
}

int TDFU::timerProc(char* message)
{
    return entries().timerProc ? entries().timerProc(message) : -1;
}

int TDFU::getOperationCode()
{
    return entries().getOperationCode ? entries().getOperationCode() : -1;
}

int TDFU::onCancel()
{
    return entries().onCancel ? entries().onCancel() : -1;
}

int TDFU::onEnterApp()
{
    return entries().onEnterApp ? entries().onEnterApp() : -1;
}
