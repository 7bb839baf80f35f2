/*
 * Carries out JSON requests on a running simulator. serve() cuts complete lines out of the input
 * buffer, handleLine() turns each into an object and its answer back into text, and handle() picks
 * the action by the request's "op". The register's state stays in the RegisterSimulator passed
 * along, so the static methods need no channel object. Failures come back as answers with "ok"
 * false and an error text, and the connection goes on, except after an over-long line.
 */
#include "controlchannel.h"

#include "faultspec.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimparams.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace regsim
{

namespace
{

// A line longer than this is not a request: it is answered with an error naming the limit,
// and the connection is closed (the rest of the line is not read).
constexpr int kMaxLine = 1 << 20;

QByteArray overLongAnswer()
{
    const QJsonObject answer{
        {"ok", false},
        {"error", QStringLiteral("request line longer than %1 bytes (1 MiB); the connection is closed")
                      .arg(kMaxLine)}};
    // Compact JSON has no line breaks of its own, so the newline marks the end of the answer.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject failure(const QString& message)
{
    return QJsonObject{{"ok", false}, {"error", message}};
}

QJsonObject success(QJsonObject fields = QJsonObject())
{
    // Inserted last, so it replaces an "ok" among the fields.
    fields.insert(QStringLiteral("ok"), true);
    return fields;
}

// Turns the request's value into the parameter's stored bytes. An object gives them directly as
// {"hex": "..."}; other JSON goes through the typed rules and may be refused with a text in error.
bool parameterValue(quint16 number, const QJsonValue& json, QByteArray* value, QString* error)
{
    if (json.isObject())
    {
        *value = fromHex(json.toObject().value(QStringLiteral("hex")).toString());
        return true;
    }
    // Reuse the state file's rules for typed values.
    RegisterState scratch;
    // Wrapped as a state file with this one parameter and merged into a throwaway state, so the
    // simulator stays untouched if the value is refused.
    QJsonObject params{{QString::number(number), json}};
    if (!scratch.mergeJson(QJsonObject{{"parameters", params}}, error))
        return false;
    *value = scratch.parameters.value(number);
    return true;
}

} // namespace

ControlChannel::ControlChannel(RegisterSimulator* simulator) : m_simulator(simulator) {}

ControlChannel::~ControlChannel()
{
    // Stopped here, while serve() still resolves to this class; once the base destructor runs,
    // virtual calls no longer reach it.
    stop();
}

QByteArray ControlChannel::handleLine(RegisterSimulator& simulator, const QByteArray& line)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON that is no object, such as an array, is refused as well.
    const QJsonObject answer =
        doc.isObject() ? handle(simulator, doc.object())
                       : failure(QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QJsonObject ControlChannel::handle(RegisterSimulator& simulator, const QJsonObject& request)
{
    const QString op = request.value(QStringLiteral("op")).toString();
    QString error;
    if (op == QLatin1String("ping"))
        return success();
    if (op == QLatin1String("state"))
        return success({{"state", simulator.stateJson()}});
    if (op == QLatin1String("setState"))
    {
        if (!simulator.mergeStateJson(request.value(QStringLiteral("state")).toObject(), &error))
            return failure(error);
        return success();
    }
    if (op == QLatin1String("getParameter") || op == QLatin1String("setParameter"))
    {
        // A missing or non-numeric number becomes -1 and is refused with the out-of-range ones,
        // before the cast to 16 bits could turn 65536 into 0.
        const int number = request.value(QStringLiteral("number")).toInt(-1);
        if (number < 0 || number > 0xFFFF || !parameterInfo(quint16(number)))
            return failure(QStringLiteral("unknown parameter"));
        if (op == QLatin1String("getParameter"))
            return success({{"hex", toHex(simulator.parameter(quint16(number)))}});
        QByteArray value;
        if (!parameterValue(quint16(number), request.value(QStringLiteral("value")), &value, &error))
            return failure(error);
        // The value may have the right form and still be refused by the register; its result code
        // then goes into the error text.
        const quint16 result = simulator.setParameter(quint16(number), value);
        if (result != Result::Ok)
            return failure(QStringLiteral("the register refused the value (result %1)").arg(result));
        return success();
    }
    if (op == QLatin1String("setStatus"))
    {
        // Each status is set only when named, so a request can change one and leave the other as
        // it is.
        if (request.contains(QStringLiteral("ecrStatus")))
            simulator.setEcrStatus(quint16(request.value(QStringLiteral("ecrStatus")).toInt()));
        if (request.contains(QStringLiteral("printerStatus")))
            simulator.setPrinterStatus(quint8(request.value(QStringLiteral("printerStatus")).toInt()));
        return success();
    }
    if (op == QLatin1String("armFault"))
    {
        FaultSpec fault;
        if (!FaultSpec::fromJson(request.value(QStringLiteral("fault")).toObject(), &fault, &error))
            return failure(error);
        simulator.armFault(fault);
        return success();
    }
    if (op == QLatin1String("clearFaults"))
    {
        simulator.clearFaults();
        return success();
    }
    if (op == QLatin1String("faults"))
    {
        QJsonArray list;
        for (const FaultSpec& f : simulator.faults())
            list.append(f.toJson());
        return success({{"faults", list}});
    }
    if (op == QLatin1String("setTiming"))
    {
        // The timings are independent too: those not named keep their values.
        if (request.contains(QStringLiteral("keepAliveMs")))
            simulator.setKeepAliveIntervalMs(request.value(QStringLiteral("keepAliveMs")).toInt());
        if (request.contains(QStringLiteral("frameGapMs")))
            simulator.setFrameGapMs(request.value(QStringLiteral("frameGapMs")).toInt());
        if (request.contains(QStringLiteral("linePieceBytes")))
            simulator.setLinePieceBytes(request.value(QStringLiteral("linePieceBytes")).toInt());
        // "command" matters only together with "workMs"; without it -1 is passed on in place of a
        // command code.
        if (request.contains(QStringLiteral("workMs")))
            simulator.setWorkTimeMs(request.value(QStringLiteral("command")).toInt(-1),
                                    request.value(QStringLiteral("workMs")).toInt());
        return success();
    }
    if (op == QLatin1String("keepTickets"))
    {
        simulator.setTicketsKeepMessages(request.value(QStringLiteral("count")).toInt(-1));
        return success();
    }
    if (op == QLatin1String("documentLog"))
    {
        QJsonArray list;
        for (const auto& entry : simulator.documentLog())
            list.append(QJsonObject{
                {"type", entry.documentType}, {"hex", toHex(entry.data)}, {"result", entry.result}});
        return success({{"log", list}});
    }
    if (op == QLatin1String("clearDocumentLog"))
    {
        simulator.clearDocumentLog();
        return success();
    }
    if (op == QLatin1String("commandLog"))
    {
        QJsonArray list;
        for (const auto& entry : simulator.commandLog())
            list.append(QJsonObject{
                {"command", entry.command}, {"hex", toHex(entry.data)}, {"overlapped", entry.overlapped}});
        return success({{"log", list}});
    }
    if (op == QLatin1String("clearCommandLog"))
    {
        simulator.clearCommandLog();
        return success();
    }
    if (op == QLatin1String("archiveDocument"))
    {
        // Read as a double because document numbers are 32 bits unsigned: 3000000000 does not fit
        // the int that toInt() gives.
        const QByteArray bytes =
            simulator.archiveDocumentBytes(quint32(request.value(QStringLiteral("number")).toDouble()));
        if (bytes.isEmpty())
            return failure(QStringLiteral("no such document"));
        return success({{"hex", toHex(bytes)}});
    }
    if (op == QLatin1String("save"))
    {
        const QString path = request.value(QStringLiteral("path")).toString();
        // The path is checked first, and the save is not tried when it is refused. Whichever step
        // fails leaves its reason in error.
        if (!RegisterSimulator::mayWriteStateFile(path, &error) || !simulator.saveStateFile(path, &error))
            return failure(error);
        return success();
    }
    // A request without "op" ends here too, with an empty name in the message.
    return failure(QStringLiteral("unknown op: %1").arg(op));
}

bool ControlChannel::serve(QByteArray& input, QByteArray& output)
{
    // Each round removes the line it found, so the search starts again from the front. Several
    // requests received together are answered in their order.
    for (int newline = input.indexOf('\n'); newline >= 0; newline = input.indexOf('\n'))
    {
        // The line stays in the buffer, which is then longer than kMaxLine as well, so the size
        // test below gives the over-long answer. Requests before it have been answered by then.
        if (newline > kMaxLine)
            break;
        // Trimming also takes off the carriage return of a CRLF line. Blank lines get no answer.
        const QByteArray line = input.left(newline).trimmed();
        input.remove(0, newline + 1);
        if (!line.isEmpty())
            output += handleLine(*m_simulator, line) + '\n';
    }
    // What is left is the beginning of a line; it stays in input until a later call brings the
    // rest. Exactly kMaxLine bytes are still accepted.
    if (input.size() <= kMaxLine)
        return true;
    input.clear();
    output += overLongAnswer();
    return false;
}

} // namespace regsim
