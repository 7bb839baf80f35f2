#ifndef RAWCLIENT_H
#define RAWCLIENT_H

// Small blocking clients for the simulator's tests: they speak to it the way a program
// would, over real sockets and a real pseudo-terminal, without any of the program's code.

#include <QByteArray>
#include <QString>

namespace rawclient
{

int connectTcp(quint16 port);
int openUdp(); // bound to 127.0.0.1, any port
bool sendUdp(int fd, quint16 port, const QByteArray& bytes);
// One datagram within the time, with the sender's port.
QByteArray receiveUdp(int fd, int timeoutMs, quint16* fromPort = nullptr);
// Opens a pseudo-terminal slave raw at the given speed.
int openSerial(const QString& path, int baudRate);
bool setSerialSpeed(int fd, int baudRate);

bool writeAll(int fd, const QByteArray& bytes);
// Everything that arrives within the time.
QByteArray readFor(int fd, int ms);
// True once the far end has closed the connection (a read returns end of file) within ms;
// bytes that arrive first are read and dropped.
bool closedByPeer(int fd, int ms);
// Reads until a complete answer frame has arrived (or the time is up); the bytes before
// it are returned too.
QByteArray readAnswer(int fd, int timeoutMs);
// Reads exactly count bytes, or fewer when the time is up.
QByteArray readCount(int fd, int count, int timeoutMs);
// Each read() result as it came, until a complete answer frame or the time is up.
QList<QByteArray> readPieces(int fd, int timeoutMs);
void closeFd(int fd);

} // namespace rawclient

#endif
