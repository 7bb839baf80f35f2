#ifndef FAULTSPEC_H
#define FAULTSPEC_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace regsim
{

// A misbehaviour armed on the simulator for the next matching command(s).
struct FaultSpec
{
    // Which commands it hits: -1 matches any.
    int command = -1;
    int parameter = -1;    // 0x5C / 0x57: only this parameter number
    int documentType = -1; // 0x53: only this document type

    // What happens. A result (>= 0) or silence means the command is not carried out.
    int result = -1;       // answer with this result code ...
    QByteArray resultData; // ... and this answer data (details of 269, 288)
    bool silent = false;   // no answer at all
    // The command is carried out, but its answer never leaves the register (a link that
    // failed on the way back).
    bool lostAnswer = false;
    // 0x53 receipts and corrections: the lines (and settlement requisites) go into the open
    // document as a portion would, then the register breaks off with result (10 when unset)
    // and keeps the document open.
    bool breakAfterLines = false;
    int delayMs = 0;    // quiet time before the answer
    int workMs = -1;    // 0x06 bytes for this long first (-1: the command's usual time)
    bool pause = false; // 0x05 + pauseStatus, then wait for 0x04 or 0x01
    quint8 pauseStatus = 0;
    bool badCrc = false;    // the answer's CRC is damaged
    int chunkSize = 0;      // > 0: the answer goes out in pieces of this size ...
    int chunkGapMs = 20;    // ... this far apart
    bool echo = false;      // the request frame comes back before the answer
    int answerCommand = -1; // >= 0: the answer carries this command code instead of its own
    QByteArray garbage;     // bytes sent before the answer

    int times = 1; // how many commands it hits; 0 = until cleared
    int skip = 0;  // how many matching commands pass untouched before it hits
    // >= 0: the fault hits nothing until a command with this code has come after it was armed
    // (that command itself is not hit): what follows a document, say, and not what went before.
    int afterCommand = -1;

    bool matches(quint8 cmd, const QByteArray& data) const;
    QJsonObject toJson() const;
    static bool fromJson(const QJsonObject& object, FaultSpec* fault, QString* error);
};

} // namespace regsim

#endif
