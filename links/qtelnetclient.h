#ifndef QTELNETCLIENT_H
#define QTELNETCLIENT_H

// Synchronous TCP client for a serial-to-Ethernet module. Bytes pass unchanged both ways:
// nothing is escaped or taken for telnet commands. The module greets each new connection
// with six bytes, which the probes discard by count (readLeadingBytes).

#include <QByteArray>

#include "qnetclient.h"

class QTelnetClient : public QNetClient
{
    Q_OBJECT
public:
    explicit QTelnetClient(QObject* parent = nullptr);
    ~QTelnetClient() override;

    // Discards what is left of the connection's first six bytes (the module's greeting),
    // waiting up to the answer wait for them.
    QByteArray readLeadingBytes();

protected:
    void connectionStarting() override;
    void bytesTaken(qint64 count) override;

private:
    // Bytes taken from the socket since the connection was made.
    qint64 int64Consumed = 0;
};

#endif // QTELNETCLIENT_H
