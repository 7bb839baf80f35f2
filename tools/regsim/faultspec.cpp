/*
 * Decides whether an incoming command is one that an armed fault applies to, and carries a fault
 * to and from JSON. Matching looks at the command code and the first two data bytes and changes
 * nothing, so counting down skip and times and waiting for afterCommand are left to the caller.
 * Both JSON directions use the same keys, with byte arrays as hex text.
 */
#include "faultspec.h"

#include "regsimcodec.h"

namespace regsim
{

bool FaultSpec::matches(quint8 cmd, const QByteArray& data) const
{
    if (command >= 0 && command != cmd)
        return false;
    // A parameter filter narrows the command by itself: with command -1 and parameter 5, only 0x5C
    // or 0x57 whose data starts with 5 passes. The size test must come before readU16, which needs
    // two bytes. Setting documentType as well matches nothing, since that demands 0x53.
    if (parameter >= 0)
    {
        if ((cmd != 0x5C && cmd != 0x57) || data.size() < 2 || readU16(data, 0) != parameter)
            return false;
    }
    if (documentType >= 0)
    {
        if (cmd != 0x53 || data.size() < 2 || readU16(data, 0) != documentType)
            return false;
    }
    return true;
}

QJsonObject FaultSpec::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("command"), command);
    o.insert(QStringLiteral("parameter"), parameter);
    o.insert(QStringLiteral("documentType"), documentType);
    o.insert(QStringLiteral("result"), result);
    o.insert(QStringLiteral("resultData"), toHex(resultData));
    o.insert(QStringLiteral("silent"), silent);
    o.insert(QStringLiteral("lostAnswer"), lostAnswer);
    o.insert(QStringLiteral("breakAfterLines"), breakAfterLines);
    o.insert(QStringLiteral("delayMs"), delayMs);
    o.insert(QStringLiteral("workMs"), workMs);
    o.insert(QStringLiteral("pause"), pause);
    o.insert(QStringLiteral("pauseStatus"), pauseStatus);
    o.insert(QStringLiteral("badCrc"), badCrc);
    o.insert(QStringLiteral("chunkSize"), chunkSize);
    o.insert(QStringLiteral("chunkGapMs"), chunkGapMs);
    o.insert(QStringLiteral("echo"), echo);
    o.insert(QStringLiteral("answerCommand"), answerCommand);
    o.insert(QStringLiteral("garbage"), toHex(garbage));
    o.insert(QStringLiteral("times"), times);
    o.insert(QStringLiteral("skip"), skip);
    o.insert(QStringLiteral("afterCommand"), afterCommand);
    return o;
}

bool FaultSpec::fromJson(const QJsonObject& o, FaultSpec* fault, QString* error)
{
    // Filled apart from *fault, which therefore keeps its old value when parsing fails.
    FaultSpec f;
    auto integer = [&](const char* name, int* out)
    {
        const QJsonValue v = o.value(QLatin1String(name));
        // A missing key keeps the member's default, so {"command": 83} hits 0x53 once with every
        // other filter open.
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
        {
            *error = QStringLiteral("%1 must be a number").arg(QLatin1String(name));
            return false;
        }
        *out = v.toInt();
        return true;
    };
    // The helper writes through an int pointer, but the member is a quint8.
    int pauseStatus = 0;
    // Evaluation stops at the first bad key, so error names that one.
    if (!integer("command", &f.command) || !integer("parameter", &f.parameter) ||
        !integer("documentType", &f.documentType) || !integer("result", &f.result) ||
        !integer("delayMs", &f.delayMs) || !integer("workMs", &f.workMs) ||
        !integer("pauseStatus", &pauseStatus) || !integer("chunkSize", &f.chunkSize) ||
        !integer("chunkGapMs", &f.chunkGapMs) || !integer("times", &f.times) ||
        !integer("answerCommand", &f.answerCommand) || !integer("skip", &f.skip) ||
        !integer("afterCommand", &f.afterCommand))
        return false;
    f.pauseStatus = quint8(pauseStatus);
    f.silent = o.value(QStringLiteral("silent")).toBool();
    f.lostAnswer = o.value(QStringLiteral("lostAnswer")).toBool();
    f.breakAfterLines = o.value(QStringLiteral("breakAfterLines")).toBool();
    f.pause = o.value(QStringLiteral("pause")).toBool();
    f.badCrc = o.value(QStringLiteral("badCrc")).toBool();
    f.echo = o.value(QStringLiteral("echo")).toBool();
    f.resultData = fromHex(o.value(QStringLiteral("resultData")).toString());
    f.garbage = fromHex(o.value(QStringLiteral("garbage")).toString());
    // Negative result, answerCommand and afterCommand pass because they mean unset; times may be
    // 0, which means until cleared.
    if (f.result > 0xFFFF || f.delayMs < 0 || f.chunkSize < 0 || f.chunkGapMs < 0 || f.times < 0 ||
        f.skip < 0 || f.answerCommand > 0xFF || f.afterCommand > 0xFF)
    {
        *error = QStringLiteral("value out of range");
        return false;
    }
    *fault = f;
    return true;
}

} // namespace regsim
