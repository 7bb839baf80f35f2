#ifndef TDFU_H
#define TDFU_H

// The DFU service library, loaded at run time: one operation per entry point, each passing the
// caller's arguments unchanged. An entry point that cannot be resolved (no library) answers -1
// without calling anything. The resolved addresses are shared by every TDFU of the process; the
// library is never unloaded, since its worker thread may still run.
//
// The library is looked for beside the program first, then by its name on the library path.

#include "stdfuservice.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

class TDFU : public QLibrary
{
public:
    TDFU();
    ~TDFU() override;

    int getFileInfo(char* message, const char* path);
    int getVid();
    int getPid();
    int getTargets();
    int setFile(char* message, const char* path);
    int getBcd();
    int getNTarget(char* name, int target);
    int refresh(char* slot);
    int launchUpgrade(char* message);
    int timerProc(char* message);
    int getOperationCode();
    int onCancel();
    int onEnterApp();

    // Whether every entry point was found.
    static bool isComplete();
    // A path as the service expects it: Windows-1251 on Windows (the service's contract there),
    // elsewhere the file system's own encoding, so that the service can open any folder.
    static QByteArray encodePath(const QString& qstrPath);

    static constexpr int MessageSize = STDFU_MESSAGE_SIZE;
    static constexpr int TargetNameSize = STDFU_TARGET_NAME_SIZE;
};

#endif // TDFU_H
