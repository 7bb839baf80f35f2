#ifndef MODULEPORT_H
#define MODULEPORT_H

#include "tcptransport.h"

namespace regsim
{

// The serial-to-Ethernet module's TCP port: the register's stream, but each new
// connection first gets six bytes of the module's own, which the Ethernet link discards.
class ModulePort : public TcpTransport
{
public:
    static QByteArray defaultGreeting();

    explicit ModulePort(RegisterSimulator* simulator);
    // The polling thread is stopped before this class is taken apart: it calls our overrides.
    ~ModulePort() override { stop(); }
};

} // namespace regsim

#endif
