#ifndef UDPTRANSPORT_H
#define UDPTRANSPORT_H

#include "pollingtransport.h"

#include <mutex>

namespace regsim
{

class RegisterSimulator;

// The register behind a UDP port (a Wi-Fi module in UDP mode). Each peer address has a
// conversation of its own; every piece of an answer goes back as one datagram.
class UdpTransport : public PollingTransport
{
public:
    explicit UdpTransport(RegisterSimulator* simulator);
    ~UdpTransport() override;

    bool start(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return m_port; }
    int peerCount() const;

protected:
    void loop() override;

private:
    RegisterSimulator* m_simulator;
    int m_fd = -1;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    int m_peers = 0;
};

} // namespace regsim

#endif
