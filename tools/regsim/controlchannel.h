#ifndef CONTROLCHANNEL_H
#define CONTROLCHANNEL_H

#include "unixsocketserver.h"

#include <QJsonObject>

namespace regsim
{

class RegisterSimulator;

// A line-oriented JSON control channel on a Unix socket: one request object per line,
// one answer object per line. Lets a test or a person set the register's state, arm
// faults and read the document log of a running regsim process.
class ControlChannel : public UnixSocketServer
{
public:
    explicit ControlChannel(RegisterSimulator* simulator);
    ~ControlChannel() override;

    // One request, as the channel carries it out; usable in-process as well.
    static QJsonObject handle(RegisterSimulator& simulator, const QJsonObject& request);
    // A request line (JSON text) to an answer line (without the newline).
    static QByteArray handleLine(RegisterSimulator& simulator, const QByteArray& line);

protected:
    bool serve(QByteArray& input, QByteArray& output) override;

private:
    RegisterSimulator* m_simulator;
};

} // namespace regsim

#endif
