#ifndef REGISTERPLUG_H
#define REGISTERPLUG_H

// A simulated register's wire pulled out and put back (regsimrig.h): as when the simulator is
// killed, or a USB register unplugged, and back on the same socket or ports. Header only.

#include "regsimrig.h"

// Where the register was reached, so that it comes back on the same ports.
struct Ports
{
    quint16 wifi = 0;
    quint16 locator = 0;
    quint16 module = 0;
};

inline Ports portsOf(const SimulatedRegister& reg)
{
    return {reg.wifiPort(), reg.locator ? reg.locator->port() : quint16(0),
            reg.module ? reg.module->port() : quint16(0)};
}

// The register's wire goes away, as when the simulator is killed; back on the same socket or port.
inline void loseRegister(SimulatedRegister& reg)
{
    reg.tcp.reset();
    reg.udp.reset();
    reg.usbSide.reset();
    reg.dropLine();
    reg.module.reset();
    reg.locator.reset();
}

inline QString bringBack(SimulatedRegister& reg, const Ports& ports)
{
    QString error;
    if (reg.wire == Wire::WiFiTcp)
    {
        reg.tcp = std::make_unique<regsim::TcpTransport>(&reg.core);
        reg.tcp->start(QStringLiteral("127.0.0.1"), ports.wifi, &error);
    }
    else if (reg.wire == Wire::WiFiUdp)
    {
        reg.udp = std::make_unique<regsim::UdpTransport>(&reg.core);
        reg.udp->start(QStringLiteral("127.0.0.1"), ports.wifi, &error);
    }
    else if (reg.wire == Wire::Ethernet)
    {
        // The locator answers again and the module takes connections on its old port.
        reg.locator = std::make_unique<regsim::LocatorResponder>();
        reg.module = std::make_unique<regsim::ModulePort>(&reg.core);
        if (reg.locator->start(QStringLiteral("127.0.0.1"), ports.locator, &error))
            reg.module->start(QStringLiteral("127.0.0.1"), ports.module, &error);
    }
    else if (reg.wire == Wire::RS232)
    {
        // A new line: the link looks for the register by its number on every line listed.
        reg.pty = std::make_unique<regsim::PtyTransport>(&reg.core);
        if (reg.pty->start(115200, &error))
            reg.ports = QStringList{reg.pty->slavePath()};
    }
    else
    {
        reg.startUsbSide(&error);
    }
    return error;
}

#endif // REGISTERPLUG_H
