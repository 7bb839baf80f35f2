#ifndef PTYTRANSPORT_H
#define PTYTRANSPORT_H

#include "pollingtransport.h"

#include <QString>

#include <mutex>

namespace regsim
{

class RegisterSimulator;

// The register on a serial line, played over a pseudo-terminal pair. The program opens
// slavePath() as its serial port. Like a real line, nothing gets through unless the
// speed that the program set on the port equals the register's rate.
class PtyTransport : public PollingTransport
{
public:
    explicit PtyTransport(RegisterSimulator* simulator);
    ~PtyTransport() override;

    bool start(int baudRate = 115200, QString* error = nullptr);
    QString slavePath() const { return m_slavePath; }
    void setBaudRate(int baudRate);
    int baudRate() const;
    // The speed currently set on the line (0 when it is not a standard rate).
    int lineBaudRate() const;
    // Bytes dropped because the speeds did not match.
    int droppedByteCount() const;

protected:
    void loop() override;

private:
    RegisterSimulator* m_simulator;
    int m_master = -1;
    int m_slave = -1; // kept open so that the line survives the program closing it
    QString m_slavePath;
    mutable std::mutex m_mutex;
    int m_baudRate = 115200;
    int m_dropped = 0;
};

} // namespace regsim

#endif
