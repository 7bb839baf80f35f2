#ifndef REGSIMRIG_H
#define REGSIMRIG_H

// The register simulator behind one wire, and the rig that puts a link in front of it with a
// protocol layer joined by joinLink, as the program joins them. The wires: a
// pseudo-terminal for RS-232, the stand-in libusb-0.1 (with a register of its own, or the
// simulator's USB side on a Unix socket, as the regsim program serves it), the loopback locator
// and module port for Ethernet, a loopback TCP or UDP port for Wi-Fi, or no wire at all: the
// frames a fake link is handed. Nothing leaves the machine. This is the tests' one simulated
// register.
// Header only: a test that uses it links kd_regsim besides kd_device (and for USB the stand-in,
// with KD_HAVE_USBSTUB defined).

#include "fakelink.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "locatorresponder.h"
#include "moduleport.h"
#include "ptytransport.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"
#include "tcptransport.h"
#include "udptransport.h"
#include "usbsocketserver.h"
#include "wifithread.h"

#ifdef KD_HAVE_USBSTUB
#include "regsimusb.h"
#endif

#include <QFile>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

enum class Wire
{
    RS232 = 1,
    USB = 2,
    Ethernet = 3,
    WiFiTcp = 4,
    WiFiUdp = 5,
    // USB to the simulator's USB side on a Unix socket.
    USBSocket = 6,
    // The frames a fake link is handed, carried out in the test's process.
    Frames = 7
};
Q_DECLARE_METATYPE(Wire)

// The program's interface type that reaches the register over the wire.
inline quint8 interfaceType(Wire wire)
{
    return wire == Wire::WiFiUdp ? 4 : wire == Wire::USBSocket ? 2 : quint8(wire);
}

// An RS-232 register's pseudo-terminal: its rate, and whether the RS-232 link's port list is
// this register's line while it stands (else the test lists the lines itself).
struct RegisterLine
{
    int rate = 115200;
    bool listed = true;
};

class SimulatedRegister
{
public:
    using Prepare = std::function<void(regsim::RegisterSimulator&)>;

    using Line = RegisterLine;

    explicit SimulatedRegister(Wire wire, const QString& number = QStringLiteral("00000042"),
                               Line line = Line())
        : SimulatedRegister(wire, numbered(number), nullptr, line)
    {
    }
    // The register that answers the frames the fake link is handed, with the faults armed on it.
    explicit SimulatedRegister(FakeLink& link) : wire(Wire::Frames)
    {
        link.setResponder([this](const QByteArray& frame) { return answer(frame); });
        ok = true;
    }
    // prepare runs on the simulator before its wire opens.
    SimulatedRegister(Wire wire, const regsim::RegisterState& state, const Prepare& prepare = nullptr,
                      Line line = Line())
        : wire(wire), core(state)
    {
        if (prepare)
            prepare(core);
        QString error;
        switch (wire)
        {
        case Wire::RS232:
            pty = std::make_unique<regsim::PtyTransport>(&core);
            ok = pty->start(line.rate, &error);
            ports = QStringList{pty->slavePath()};
            // The RS-232 link finds the register's line, and only it, while the register stands.
            listsLine = line.listed;
            if (listsLine)
                RS232Thread::setPortListProvider([this]() { return ports; });
            break;
        case Wire::USB:
#ifdef KD_HAVE_USBSTUB
            regsim_usb_reset();
            usbIndex = regsim_usb_add_device(state.factoryNumber.toLatin1().constData());
            ok = usbIndex >= 0;
#endif
            break;
        case Wire::USBSocket:
#ifdef KD_HAVE_USBSTUB
            regsim_usb_reset();
            ok = usbFolder.isValid() && startUsbSide(&error);
            // The stand-in libusb lists the register there while its USB side answers.
            qputenv("REGSIM_USB_SOCKET", QFile::encodeName(usbSocketPath()));
#endif
            break;
        case Wire::Ethernet:
            locator = std::make_unique<regsim::LocatorResponder>();
            module = std::make_unique<regsim::ModulePort>(&core);
            ok = locator->start(QStringLiteral("127.0.0.1"), 0, &error) &&
                 module->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        case Wire::WiFiTcp:
            tcp = std::make_unique<regsim::TcpTransport>(&core);
            ok = tcp->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        case Wire::WiFiUdp:
            udp = std::make_unique<regsim::UdpTransport>(&core);
            ok = udp->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        case Wire::Frames:
            break;
        }
        failure = ok                ? QString()
                  : error.isEmpty() ? QStringLiteral("the register's wire did not open")
                                    : error;
    }
    ~SimulatedRegister()
    {
        if (wire == Wire::RS232 && listsLine)
            RS232Thread::setPortListProvider(nullptr);
#ifdef KD_HAVE_USBSTUB
        if (wire == Wire::USB)
            regsim_usb_reset();
#endif
        if (wire == Wire::USBSocket)
        {
            usbSide.reset();
            qunsetenv("REGSIM_USB_SOCKET");
        }
    }

    // The simulator's USB side, on the same socket each time.
    QString usbSocketPath() const
    {
        return usbFolder.filePath(QStringLiteral("usb"));
    }
    bool startUsbSide(QString* error)
    {
        usbSide = std::make_unique<regsim::UsbSocketServer>(&core);
        return usbSide->start(usbSocketPath(), error);
    }

    // The register itself, whichever transport carries it.
    regsim::RegisterSimulator* registerCore()
    {
#ifdef KD_HAVE_USBSTUB
        if (wire == Wire::USB)
            return static_cast<regsim::RegisterSimulator*>(regsim_usb_device_core(usbIndex));
#endif
        return &core;
    }

    // The data of every logged command of this code that reached the register, in order.
    QList<QByteArray> sent(quint8 command)
    {
        QList<QByteArray> out;
        for (const auto& entry : registerCore()->commandLog())
            if (entry.command == command)
                out << entry.data;
        return out;
    }

    // The RS-232 register's line goes away, as a converter pulled out: no longer listed either.
    // The system hands its number to the next pseudo-terminal made, another test's line that
    // its own link holds, and a link that opened it would call the line busy.
    void dropLine()
    {
        pty.reset();
        ports.clear();
    }

    // The RS-232 register's line.
    QString path() const
    {
        return pty ? pty->slavePath() : QString();
    }
    // How often the register was asked who it is.
    int identifications()
    {
        return sent(0x45).size();
    }

    // A frame's command and data: the start byte, length and command in front, the CRC behind.
    static quint8 commandOf(const QByteArray& frame)
    {
        return frame.size() > 3 ? quint8(frame.at(3)) : 0;
    }
    static QByteArray dataOf(const QByteArray& frame)
    {
        return frame.size() >= 6 ? frame.mid(4, frame.size() - 6) : QByteArray();
    }
    static QByteArray u16(quint16 value)
    {
        return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
    }
    // The answer to one frame the fake link was handed: none for a silent fault.
    QList<QByteArray> answer(const QByteArray& frame)
    {
        const quint8 command = commandOf(frame);
        const QByteArray data = dataOf(frame);
        regsim::FaultSpec fault;
        if (core.takeFault(command, data, &fault))
        {
            if (fault.silent)
                return {};
            if (fault.result >= 0)
                return {FakeLink::answerFrame(command, core.ecrStatus(), quint16(fault.result),
                                              core.printerStatus(), fault.resultData)};
        }
        const regsim::RegisterSimulator::Reply reply = core.execute(command, data);
        return {
            FakeLink::answerFrame(command, core.ecrStatus(), reply.result, core.printerStatus(), reply.data)};
    }

    // The ОФД server the register sends its messages to, and how often it looks.
    void setOfdServer(const QString& host, quint16 port)
    {
        core.setParameter(61, host.toLatin1());
        core.setParameter(62, u16(port));
    }
    void setIntervals(quint16 pollSeconds, quint16 serverSeconds)
    {
        core.setParameter(63, u16(pollSeconds));
        core.setParameter(64, u16(serverSeconds));
    }

    quint16 wifiPort() const
    {
        return tcp ? tcp->port() : udp ? udp->port() : 0;
    }
    int wifiProtocol() const
    {
        return tcp ? 1 : 0;
    }

    Wire wire;
    bool ok = false;
    // Empty when the wire is open, else why not.
    QString failure;
    regsim::RegisterSimulator core;
    std::unique_ptr<regsim::PtyTransport> pty;
    std::unique_ptr<regsim::LocatorResponder> locator;
    std::unique_ptr<regsim::ModulePort> module;
    std::unique_ptr<regsim::TcpTransport> tcp;
    std::unique_ptr<regsim::UdpTransport> udp;
    QTemporaryDir usbFolder;
    std::unique_ptr<regsim::UsbSocketServer> usbSide;
    QStringList ports;
    int usbIndex = -1;
    bool listsLine = false;

private:
    static regsim::RegisterState numbered(const QString& number)
    {
        regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
        state.factoryNumber = number;
        return state;
    }
};

// Registers on several RS-232 lines at once: the link's port list holds the lines of all of them,
// and none while the rack is empty, so a search never reaches the machine's own ports.
class RegisterRack
{
public:
    RegisterRack() { listLines(); }
    RegisterRack(const RegisterRack&) = delete;
    RegisterRack& operator=(const RegisterRack&) = delete;
    ~RegisterRack()
    {
        registers.clear();
        RS232Thread::setPortListProvider(nullptr);
    }

    // A register with this number on a line of its own; ok and failure tell whether it stands.
    SimulatedRegister& add(const QString& number)
    {
        registers.push_back(std::make_unique<SimulatedRegister>(Wire::RS232, number));
        lines << registers.back()->ports;
        listLines();
        return *registers.back();
    }
    void clear()
    {
        registers.clear();
        lines.clear();
        listLines();
    }
    // The lines in the order the registers were added.
    QStringList ports() const { return lines; }

private:
    // Each register lists only its own line; the rack lists all of them.
    void listLines()
    {
        RS232Thread::setPortListProvider([this]() { return lines; });
    }

    std::vector<std::unique_ptr<SimulatedRegister>> registers;
    QStringList lines;
};

// Connects an RS-232 link to the simulator on its pseudo-terminal. The simulator answering the
// probe is a thread of this process, and a loaded machine can keep it past a short answer window
// (200 ms missed under a load of 35 on 8 cores): a missed probe is tried again with the window
// doubled, up to 3.2 s. A quiet machine connects at the first try, as before; the link keeps the
// short window for its later probes.
inline int connectToSimulator(RS232Thread& link, const QString& factoryNumber)
{
    int connected = -1;
    for (int answerMs = 200; answerMs <= 3200 && connected != 0; answerMs *= 2)
    {
        link.setProbeWaits(20, answerMs);
        connected = link.connectToDevice(factoryNumber);
    }
    link.setProbeWaits(20, 200);
    return connected;
}

// The register behind a wire, the link of that wire connected to it and a protocol layer
// joined to the link with joinLink: what the page stack builds, without the stack. RS-232 goes
// over a pseudo-terminal; Wi-Fi over loopback TCP, its address stored in the program's settings
// as the wizard stores it (so the test keeps those in a temporary store).
class RegsimRig
{
public:
    RegsimRig() = default;
    RegsimRig(const RegsimRig&) = delete;
    RegsimRig& operator=(const RegsimRig&) = delete;
    ~RegsimRig() { stop(); }

    // Empty when the link is connected to the register; else why not.
    QString start(const regsim::RegisterState& state = regsim::RegisterState::fiscalDefaults(),
                  const SimulatedRegister::Prepare& prepare = nullptr)
    {
        return start(Wire::RS232, state, prepare);
    }
    QString start(Wire wire, const regsim::RegisterState& state,
                  const SimulatedRegister::Prepare& prepare = nullptr)
    {
        stop();
        reg = std::make_unique<SimulatedRegister>(wire, state, prepare);
        sim = &reg->core;
        if (!reg->ok)
            return reg->failure;
        if (wire == Wire::RS232)
        {
            link = std::make_unique<RS232Thread>();
        }
        else if (wire == Wire::WiFiTcp)
        {
            WiFiThread::writeSettings(quint8(reg->wifiProtocol()), QStringLiteral("127.0.0.1"),
                                      reg->wifiPort());
            auto wifi = std::make_unique<WiFiThread>();
            wifi->readSettings();
            wifi->setProbeWaits(1000, 50, 2000);
            link = std::move(wifi);
        }
        else
        {
            return QStringLiteral("the rig makes no link for this wire");
        }
        const int connected = wire == Wire::RS232
                                  ? connectToSimulator(static_cast<RS232Thread&>(*link), state.factoryNumber)
                                  : link->connectToDevice(state.factoryNumber);
        if (connected != 0)
            return QStringLiteral("the link did not connect: %1").arg(connected);
        layer = std::make_unique<TCommonProtocolLayer>();
        layer->setAnswerTimeout(5000);
        joinLink(*layer, *link);
        return QString();
    }

    // The link stops before the layer goes, and the register last.
    void stop()
    {
        if (link)
            link->stop();
        link.reset();
        layer.reset();
        sim = nullptr;
        reg.reset();
        resetAnswerParser();
    }

    QList<QByteArray> sent(quint8 command) const { return reg->sent(command); }

    std::unique_ptr<SimulatedRegister> reg;
    regsim::RegisterSimulator* sim = nullptr;
    std::unique_ptr<TInterfaceThread> link;
    std::unique_ptr<TCommonProtocolLayer> layer;
};

#endif // REGSIMRIG_H
