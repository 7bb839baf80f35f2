#ifndef LOCATORRESPONDER_H
#define LOCATORRESPONDER_H

#include "pollingtransport.h"

#include <QByteArray>

#include <mutex>

namespace regsim
{

// The serial-to-Ethernet module's answer to the locator request (FF 04 02 FB): a reply
// with its address, MAC, version and application title, as the Ethernet search expects.
// Faults for the search's own tests: another title, a short reply, a bad checksum, extra
// copies of the reply.
class LocatorResponder : public PollingTransport
{
public:
    static const char* const kModuleTitle;

    LocatorResponder();
    ~LocatorResponder() override;

    bool start(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return m_port; }

    void setModuleAddress(quint32 ipv4); // host order; default 127.0.0.1
    void setTitle(const QByteArray& title);
    void setReplyLength(int length); // default 84 (title included)
    void setBadChecksum(bool bad);
    void setCopies(int copies); // replies per request, default 1
    int requestCount() const;

    // The reply as configured.
    QByteArray reply() const;
    static bool isLocatorRequest(const QByteArray& datagram);

protected:
    void loop() override;

private:
    int m_fd = -1;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    quint32 m_address = 0x7F000001;
    QByteArray m_title;
    int m_length = 84;
    bool m_badChecksum = false;
    int m_copies = 1;
    int m_requests = 0;
};

} // namespace regsim

#endif
