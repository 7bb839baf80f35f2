// regsim: one simulated register on the transports asked for, until SIGINT or SIGTERM.
// SIGUSR1 restarts it into its USB boot loader (as the paper feed key held at power-on does),
// SIGUSR2 back into its firmware.

#include "controlchannel.h"
#include "locatorresponder.h"
#include "moduleport.h"
#include "ptytransport.h"
#include "registersimulator.h"
#include "tcptransport.h"
#include "udptransport.h"
#include "usbsocketserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace regsim;

namespace
{

const char* const kUsage =
    "Usage: regsim [options]\n"
    "Plays one register on the transports given (every address is explicit).\n"
    "  --tcp HOST:PORT        Wi-Fi module, TCP mode\n"
    "  --udp HOST:PORT        Wi-Fi module, UDP mode\n"
    "  --pty                  serial line on a pseudo-terminal (its path is printed)\n"
    "  --baud RATE            the register's serial rate (default 115200)\n"
    "  --locator HOST:PORT    Ethernet module locator (UDP)\n"
    "  --module HOST:PORT     Ethernet module TCP port (six greeting bytes first)\n"
    "  --usb-socket PATH      the register's USB side on a Unix socket: programs whose\n"
    "                         stand-in libusb has REGSIM_USB_SOCKET=PATH share it;\n"
    "                         test 3 or SIGUSR1 starts its boot loader, which their\n"
    "                         stand-in libusb-1.0 offers (SIGUSR2: back to the firmware)\n"
    "  --control PATH         JSON control channel on a Unix socket\n"
    "  --state FILE           load the state at start, save it on every change\n"
    "                         (a fresh register is an agent of all seven kinds)\n"
    "  --tape FILE            append what the register prints to this text file\n"
    "                         (default with --state: tape.txt beside the state file)\n"
    "  --factory-number N     the register's factory number\n"
    "  --stored-number N      what parameter 10 reads, when not the factory number\n"
    "  --firmware V.B         the firmware version and build it identifies with\n"
    "  --keepalive MS         interval of the 0x06 bytes while a command works\n"
    "  --work MS              how long every command works before its answer\n"
    "Port 0 picks a free port; the line \"regsim: <transport> <address>\" tells which.\n";

void say(const QString& line)
{
    std::printf("regsim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "regsim: %s\n", message.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QString tcpAddress, udpAddress, locatorAddress, moduleAddress, controlPath, usbSocketPath, stateFile,
        tapeFile, factoryNumber, storedNumber, firmware;
    bool pty = false;
    int baud = 115200, keepAlive = -1, work = -1;
    for (int i = 0; i < args.size(); ++i)
    {
        const QString& a = args[i];
        auto value = [&](QString* out)
        {
            if (i + 1 >= args.size())
                return false;
            *out = args[++i];
            return true;
        };
        auto number = [&](int* out)
        {
            QString text;
            bool ok = false;
            if (value(&text))
                *out = text.toInt(&ok);
            return ok;
        };
        bool ok = true;
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else if (a == QLatin1String("--tcp"))
        {
            ok = value(&tcpAddress);
        }
        else if (a == QLatin1String("--udp"))
        {
            ok = value(&udpAddress);
        }
        else if (a == QLatin1String("--locator"))
        {
            ok = value(&locatorAddress);
        }
        else if (a == QLatin1String("--module"))
        {
            ok = value(&moduleAddress);
        }
        else if (a == QLatin1String("--control"))
        {
            ok = value(&controlPath);
        }
        else if (a == QLatin1String("--usb-socket"))
        {
            ok = value(&usbSocketPath);
        }
        else if (a == QLatin1String("--firmware"))
        {
            ok = value(&firmware);
        }
        else if (a == QLatin1String("--tape"))
            ok = value(&tapeFile);
        else if (a == QLatin1String("--state"))
        {
            ok = value(&stateFile);
        }
        else if (a == QLatin1String("--factory-number"))
        {
            ok = value(&factoryNumber);
        }
        else if (a == QLatin1String("--stored-number"))
        {
            ok = value(&storedNumber);
        }
        else if (a == QLatin1String("--pty"))
        {
            pty = true;
        }
        else if (a == QLatin1String("--baud"))
        {
            ok = number(&baud);
        }
        else if (a == QLatin1String("--keepalive"))
        {
            ok = number(&keepAlive);
        }
        else if (a == QLatin1String("--work"))
        {
            ok = number(&work);
        }
        else
        {
            std::fputs(kUsage, stderr);
            return fail(QStringLiteral("unknown option %1").arg(a));
        }
        if (!ok)
            return fail(QStringLiteral("%1 needs a value").arg(a));
    }

    // Signals are taken by sigwait below; the transport threads must not get them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RegisterSimulator simulator;
    QString error;
    // A register started afresh is registered as an agent of all seven kinds, so that every
    // receipt page can be tried on it; a kept state keeps its own registration.
    if (stateFile.isEmpty() || !QFile::exists(stateFile))
        simulator.modifyState([](RegisterState& s) { s.agentKinds = 0x7F; });
    if (!stateFile.isEmpty())
    {
        if (!RegisterSimulator::mayWriteStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        if (QFile::exists(stateFile) && !simulator.loadStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        if (!simulator.saveStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        simulator.setAutoSaveFile(stateFile);
        if (tapeFile.isEmpty())
            tapeFile = QFileInfo(stateFile).absoluteDir().filePath(QStringLiteral("tape.txt"));
    }
    if (!tapeFile.isEmpty())
    {
        simulator.setTapeFile(tapeFile);
        say(QStringLiteral("tape %1").arg(tapeFile));
    }
    if (!factoryNumber.isEmpty())
        simulator.setFactoryNumber(factoryNumber);
    if (!storedNumber.isEmpty())
        simulator.modifyState([&storedNumber](regsim::RegisterState& s) { s.storedNumber = storedNumber; });
    if (!firmware.isEmpty())
    {
        const QStringList parts = firmware.split(QLatin1Char('.'));
        bool versionOk = false, buildOk = false;
        const uint version = parts.value(0).toUShort(&versionOk);
        const uint build = parts.value(1).toUShort(&buildOk);
        if (parts.size() != 2 || !versionOk || !buildOk)
            return fail(QStringLiteral("--firmware wants VERSION.BUILD, for instance 2.5"));
        simulator.modifyState(
            [&](RegisterState& s)
            {
                s.version = quint16(version);
                s.build = quint16(build);
            });
    }
    if (keepAlive > 0)
        simulator.setKeepAliveIntervalMs(keepAlive);
    if (work >= 0)
        simulator.setWorkTimeMs(-1, work);

    std::unique_ptr<TcpTransport> tcp;
    std::unique_ptr<UdpTransport> udp;
    std::unique_ptr<PtyTransport> serial;
    std::unique_ptr<LocatorResponder> locator;
    std::unique_ptr<ModulePort> module;
    std::unique_ptr<ControlChannel> control;
    std::unique_ptr<UsbSocketServer> usb;
    QString host;
    quint16 port = 0;

    if (!tcpAddress.isEmpty())
    {
        if (!parseHostPort(tcpAddress, &host, &port))
            return fail(QStringLiteral("--tcp wants HOST:PORT"));
        tcp = std::make_unique<TcpTransport>(&simulator);
        if (!tcp->start(host, port, &error))
            return fail(error);
        say(QStringLiteral("tcp %1:%2").arg(host).arg(tcp->port()));
    }
    if (!udpAddress.isEmpty())
    {
        if (!parseHostPort(udpAddress, &host, &port))
            return fail(QStringLiteral("--udp wants HOST:PORT"));
        udp = std::make_unique<UdpTransport>(&simulator);
        if (!udp->start(host, port, &error))
            return fail(error);
        say(QStringLiteral("udp %1:%2").arg(host).arg(udp->port()));
    }
    if (!moduleAddress.isEmpty())
    {
        if (!parseHostPort(moduleAddress, &host, &port))
            return fail(QStringLiteral("--module wants HOST:PORT"));
        module = std::make_unique<ModulePort>(&simulator);
        if (!module->start(host, port, &error))
            return fail(error);
        say(QStringLiteral("module %1:%2").arg(host).arg(module->port()));
    }
    if (!locatorAddress.isEmpty())
    {
        QString moduleHost = host;
        if (!parseHostPort(locatorAddress, &host, &port))
            return fail(QStringLiteral("--locator wants HOST:PORT"));
        locator = std::make_unique<LocatorResponder>();
        in_addr reported;
        if (::inet_pton(AF_INET, (module ? moduleHost : host).toLatin1().constData(), &reported) == 1)
            locator->setModuleAddress(ntohl(reported.s_addr));
        if (!locator->start(host, port, &error))
            return fail(error);
        say(QStringLiteral("locator %1:%2").arg(host).arg(locator->port()));
    }
    if (pty)
    {
        serial = std::make_unique<PtyTransport>(&simulator);
        if (!serial->start(baud, &error))
            return fail(error);
        say(QStringLiteral("pty %1 %2").arg(serial->slavePath()).arg(baud));
    }
    if (!usbSocketPath.isEmpty())
    {
        usb = std::make_unique<UsbSocketServer>(&simulator);
        if (!usb->start(usbSocketPath, &error))
            return fail(error);
        say(QStringLiteral("usb-socket %1").arg(usbSocketPath));
        // Test 3: the register leaves the bus for its boot loader.
        simulator.setBootLoaderHook([server = usb.get()]() { server->enterBootLoader(); });
    }
    if (!controlPath.isEmpty())
    {
        control = std::make_unique<ControlChannel>(&simulator);
        if (!control->start(controlPath, &error))
            return fail(error);
        say(QStringLiteral("control %1").arg(controlPath));
    }
    if (!tcp && !udp && !serial && !locator && !module && !control && !usb)
    {
        std::fputs(kUsage, stderr);
        return fail(QStringLiteral("no transport given"));
    }
    say(QStringLiteral("ready, factory number %1").arg(simulator.factoryNumber()));

    int received = 0;
    while (sigwait(&stopSignals, &received) == 0 && (received == SIGUSR1 || received == SIGUSR2))
    {
        if (!usb)
            continue;
        if (received == SIGUSR1)
            usb->enterBootLoader();
        else
            usb->leaveBootLoader();
        say(usb->inBootLoader() ? QStringLiteral("boot loader") : QStringLiteral("firmware"));
    }
    say(QStringLiteral("stopping"));
    return 0;
}
