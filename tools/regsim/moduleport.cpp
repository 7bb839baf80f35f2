#include "moduleport.h"

namespace regsim
{

QByteArray ModulePort::defaultGreeting()
{
    // Telnet-style option offers (WILL ECHO, WILL BINARY); none of them is 0x02 or 0x03.
    return QByteArray::fromHex("FFFB01FFFB00");
}

ModulePort::ModulePort(RegisterSimulator* simulator) : TcpTransport(simulator)
{
    setGreeting(defaultGreeting());
}

} // namespace regsim
