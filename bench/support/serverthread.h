#ifndef SERVERTHREAD_H
#define SERVERTHREAD_H

// A server on loopback on a thread of its own, as a remote one would be: each connection goes to
// `serve` there as it comes, and a socket goes when its peer closes.

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <utility>

namespace bench
{
class ServerThread : public QThread
{
public:
    explicit ServerThread(std::function<void(QTcpSocket*)> serveConnection)
        : serve(std::move(serveConnection))
    {
        start();
        ready.acquire();
    }
    ~ServerThread() override
    {
        quit();
        wait();
    }
    // 0 when it could not listen.
    quint16 port() const { return listening; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        listening = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this, &server]
                         {
                             while (QTcpSocket* socket = server.nextPendingConnection())
                             {
                                 QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                                  &QObject::deleteLater);
                                 serve(socket);
                             }
                         });
        ready.release();
        exec();
    }

private:
    std::function<void(QTcpSocket*)> serve;
    QSemaphore ready;
    quint16 listening = 0;
};
} // namespace bench

#endif // SERVERTHREAD_H
