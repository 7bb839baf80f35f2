#ifndef USBSOCKETSERVER_H
#define USBSOCKETSERVER_H

#include "pollingtransport.h"

#include <memory>

namespace regsim
{

class RegisterSimulator;
class RegisterSession;

// The register's USB side on a Unix socket: the stand-in libusb of any process started with
// REGSIM_USB_SOCKET pointing here sees one device on bus "001" and talks to this register.
// All connections share the one USB conversation, as the handles of one device do.
class UsbSocketServer : public PollingTransport
{
public:
    explicit UsbSocketServer(RegisterSimulator* simulator);
    ~UsbSocketServer() override;

    bool start(const QString& socketPath, QString* error = nullptr);
    QString socketPath() const { return m_path; }

protected:
    void loop() override;

private:
    // One request to its answer (header included); false when the request is not understood.
    bool answer(const QByteArray& request, QByteArray* reply);

    RegisterSimulator* m_simulator;
    // Used on the transport's thread only.
    std::unique_ptr<RegisterSession> m_session;
    int m_listenFd = -1;
    QString m_path;
};

} // namespace regsim

#endif
