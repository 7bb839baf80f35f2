#ifndef USBSOCKETSERVER_H
#define USBSOCKETSERVER_H

#include "unixsocketserver.h"

#include <atomic>
#include <map>
#include <memory>

namespace regsim
{

class RegisterSimulator;
class RegisterSession;

// The register's USB side on a Unix socket: the stand-in libusb of any process started with
// REGSIM_USB_SOCKET pointing here sees one device on bus "001" and talks to this register.
// All connections share the one USB conversation, as the handles of one device do.
//
// Test 3 read whole calls the simulator's boot-loader hook, as over the stand-in libusb-0.1;
// regsim's hook is enterBootLoader(): the register leaves the bus and a program's stand-in
// libusb-1.0 offers its boot loader until that manifests with the new image.
class UsbSocketServer : public UnixSocketServer
{
public:
    explicit UsbSocketServer(RegisterSimulator* simulator);
    ~UsbSocketServer() override;

    // Any thread: the register restarts into its boot loader, or back into its firmware.
    void enterBootLoader();
    void leaveBootLoader();
    bool inBootLoader() const { return m_bootLoader; }

protected:
    // Each request is answered at once, but for a read that may wait while nothing is due: it
    // is answered once bytes are due or its wait ends, as a bulk read blocks in the kernel, so a
    // program's reading thread sleeps meanwhile and the register's work stays in this process.
    // The client waits for its answer before the next.
    bool serve(QByteArray& input, QByteArray& output) override;
    int keptWaitMs() override;
    void clientClosed(int client) override;

private:
    // One request to its answer (header included); false when the request is not understood.
    bool answer(const QByteArray& request, QByteArray* reply);
    // The firmware named by the start of a flashed image, into the register's identification.
    void takeFirmware(const QByteArray& head);

    RegisterSimulator* m_simulator;
    // Used on the transport's thread only.
    std::unique_ptr<RegisterSession> m_session;
    // The clients whose read waits for bytes, and when each wait ends (monotonic ms).
    std::map<int, qint64> m_keptReads;
    std::atomic<bool> m_bootLoader{false};
    // Set by leaveBootLoader() from another thread; the transport's thread then starts a fresh
    // conversation.
    std::atomic<bool> m_restarted{false};
};

} // namespace regsim

#endif
