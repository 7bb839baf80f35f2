#ifndef POLLINGTRANSPORT_H
#define POLLINGTRANSPORT_H

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

struct pollfd;

namespace regsim
{

// Base of the simulator's transports: a plain thread that waits with poll() on its
// sockets, its session deadlines and a wake-up pipe, so that a test whose own thread
// runs the program's event loop can talk to it.
class PollingTransport
{
public:
    PollingTransport();
    virtual ~PollingTransport();
    PollingTransport(const PollingTransport&) = delete;
    PollingTransport& operator=(const PollingTransport&) = delete;

    bool isRunning() const { return m_thread.joinable(); }
    // Ends the thread; safe to call twice. Subclasses call it in their destructor.
    void stop();

protected:
    // Starts the thread running loop(); the sockets must be ready.
    bool startThread(QString* error);
    // One pass: poll the fds (the wake pipe is added), up to timeoutMs (-1: no limit).
    // Returns false when the transport is stopping.
    bool waitForEvents(std::vector<pollfd>& fds, int timeoutMs);
    // Makes a sleeping loop look again (after a change from another thread).
    void wake();
    static int timeoutUntil(qint64 deadlineMs);
    virtual void loop() = 0;

    std::atomic<bool> m_stopping{false};

private:
    std::thread m_thread;
    int m_wakePipe[2] = {-1, -1};
};

bool parseHostPort(const QString& text, QString* host, quint16* port);
// Binds a socket of the given type to an IPv4 address; -1 with a message on failure.
int bindInet(int type, const QString& address, quint16 port, QString* error);
quint16 boundPort(int fd);
// A listening non-blocking Unix stream socket at path; a socket an earlier run left there is
// replaced, any other file is not. -1 with a message on failure.
int listenUnix(const QString& socketPath, QString* error);

} // namespace regsim

#endif
