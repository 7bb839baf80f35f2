#ifndef TCPTRANSPORT_H
#define TCPTRANSPORT_H

#include "pollingtransport.h"

#include <QByteArray>

#include <mutex>

namespace regsim
{

class RegisterSimulator;

// The register behind a TCP port (a Wi-Fi module in TCP mode): every connection is
// a conversation of its own with the same register.
class TcpTransport : public PollingTransport
{
public:
    explicit TcpTransport(RegisterSimulator* simulator);
    ~TcpTransport() override;

    // Binds and starts serving; port 0 picks a free one (see port()).
    bool start(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return m_port; }

    // Bytes the port sends to each new connection before the register's stream, after
    // an optional delay.
    void setGreeting(const QByteArray& bytes, int delayMs = 0);
    int connectionCount() const;
    int acceptedCount() const;
    // Closes every open connection (a module that lost its link).
    void dropConnections();

protected:
    void loop() override;

private:
    RegisterSimulator* m_simulator;
    int m_listenFd = -1;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_greeting;
    int m_greetingDelayMs = 0;
    int m_connections = 0;
    int m_accepted = 0;
    bool m_dropRequested = false;
};

} // namespace regsim

#endif
