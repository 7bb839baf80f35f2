#ifndef UNIXSOCKETSERVER_H
#define UNIXSOCKETSERVER_H

#include "pollingtransport.h"

#include <QByteArray>

namespace regsim
{

// A server on a Unix stream socket: its thread accepts any number of clients, reads what each
// sends and writes back what the subclass answers, in order. The control channel and the USB
// socket are both this loop with their own requests.
class UnixSocketServer : public PollingTransport
{
public:
    ~UnixSocketServer() override;

    bool start(const QString& socketPath, QString* error = nullptr);
    QString socketPath() const { return m_path; }

protected:
    UnixSocketServer() = default;
    // On the transport's thread: takes the whole requests at the start of a client's input
    // (leaving an unfinished one there) and appends their answers to output. False closes the
    // connection once output is sent: the client sent what is no request.
    virtual bool serve(QByteArray& input, QByteArray& output) = 0;
    // The client whose input serve() is given (its descriptor), for a request kept unanswered
    // in its input until something comes (serve() leaves it there).
    int servedClient() const { return m_served; }
    // Milliseconds until a request kept unanswered must be looked at again; negative: none is.
    // Every client's input is served again after each wait.
    virtual int keptWaitMs() { return -1; }
    // A client's connection ended.
    virtual void clientClosed(int client) { Q_UNUSED(client) }

private:
    void loop() override;

    int m_listenFd = -1;
    int m_served = -1;
    QString m_path;
};

} // namespace regsim

#endif
