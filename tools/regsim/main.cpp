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

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

using namespace regsim;

namespace
{

// The options' texts; --help adds the usage line and --version before them.
const char* const kDescription =
    "Plays one register on the transports given (every address is explicit).\n"
    "Port 0 picks a free port; the line \"regsim: <transport> <address>\" tells which.";

// One command line option. main() turns each row into a QCommandLineOption, and a row with a value
// name becomes an option that needs a value.
struct Option
{
    const char* name;
    const char* value; // null: a switch
    const char* text;
};

// main() reads the options back by these names as plain strings, through text(), number() and
// isSet(), so a name changed here has to be changed there too.
const Option kOptions[] = {
    {"tcp", "HOST:PORT", "Wi-Fi module, TCP mode."},
    {"udp", "HOST:PORT", "Wi-Fi module, UDP mode."},
    {"pty", nullptr, "Serial line on a pseudo-terminal (its path is printed)."},
    {"baud", "RATE", "The register's serial rate (default 115200)."},
    {"locator", "HOST:PORT", "Ethernet module locator (UDP)."},
    {"module", "HOST:PORT", "Ethernet module TCP port (six greeting bytes first)."},
    {"usb-socket", "PATH",
     "The register's USB side on a Unix socket: programs whose stand-in libusb has "
     "REGSIM_USB_SOCKET=PATH share it; test 3 or SIGUSR1 starts its boot loader, which their "
     "stand-in libusb-1.0 offers (SIGUSR2: back to the firmware)."},
    {"control", "PATH", "JSON control channel on a Unix socket."},
    {"state", "FILE",
     "Load the state at start, save it on every change (a fresh register is an agent of all seven "
     "kinds)."},
    {"tape", "FILE",
     "Append what the register prints to this text file (default with --state: tape.txt beside "
     "the state file)."},
    {"factory-number", "N", "The register's factory number."},
    {"stored-number", "N", "What parameter 10 reads, when not the factory number."},
    {"firmware", "V.B", "The firmware version and build it identifies with."},
    {"keepalive", "MS", "Interval of the 0x06 bytes while a command works."},
    {"work", "MS", "How long every command works before its answer."},
    {"line-pace", "BYTES",
     "A paced line: the bytes take their time at 115,200 baud each way, and answers come in pieces "
     "of BYTES, each once the line has carried it, as a serial driver hands them over."},
};

void say(const QString& line)
{
    // The flush matters when stdout is a pipe or a file: the line would otherwise sit in the
    // buffer, and a program waiting to learn the chosen port would not see it while the simulator
    // runs.
    std::printf("regsim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int fail(const QString& message)
{
    // The result is the process's exit status, so that main() can report and leave with a single
    // return; help and version leave with 0 instead.
    std::fprintf(stderr, "regsim: %s\n", message.toLocal8Bit().constData());
    return 2;
}

// QCommandLineParser asks the application object for the program's name in its texts; the
// simulator has none otherwise, so one lives just for the text.
QString usageText(const QCommandLineParser& parser, int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return parser.helpText();
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments are collected by hand because no QCoreApplication lives in main() to supply
    // them.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    for (const Option& o : kOptions)
    {
        QCommandLineOption option(QString::fromLatin1(o.name), QString::fromLatin1(o.text));
        if (o.value)
            option.setValueName(QString::fromLatin1(o.value));
        parser.addOption(option);
    }
    // parse() only records what it found, where process() would need an application object and
    // would exit by itself. Errors, help, version and stray arguments are therefore handled here,
    // in that order.
    if (!parser.parse(args))
    {
        std::fputs(usageText(parser, argc, argv).toLocal8Bit().constData(), stderr);
        return fail(parser.errorText());
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
    {
        std::fputs(usageText(parser, argc, argv).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(versionOption))
    {
        std::printf("regsim %s\n", KD_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
    {
        std::fputs(usageText(parser, argc, argv).toLocal8Bit().constData(), stderr);
        return fail(QStringLiteral("unknown argument %1").arg(parser.positionalArguments().constFirst()));
    }

    auto text = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };
    // A number option given with something else is refused, as a missing value is.
    auto number = [&parser](const char* name, int* out)
    {
        // An option that was not given counts as success and leaves the caller's default in place.
        // With "--baud fast" the conversion fails, and main() stops with "--baud wants a number".
        if (!parser.isSet(QString::fromLatin1(name)))
            return true;
        bool ok = false;
        *out = parser.value(QString::fromLatin1(name)).toInt(&ok);
        return ok;
    };
    const QString tcpAddress = text("tcp"), udpAddress = text("udp"), locatorAddress = text("locator"),
                  moduleAddress = text("module"), controlPath = text("control"),
                  usbSocketPath = text("usb-socket"), factoryNumber = text("factory-number"),
                  storedNumber = text("stored-number"), firmware = text("firmware"),
                  stateFile = text("state");
    QString tapeFile = text("tape");
    const bool pty = parser.isSet(QStringLiteral("pty"));
    // The -1 defaults mean "not given" and are tested further down, so the simulator keeps its own
    // values then; a pace of 0 is handed on as it is.
    int baud = 115200, keepAlive = -1, work = -1, linePace = 0;
    const std::pair<const char*, int*> numbers[] = {
        {"baud", &baud}, {"keepalive", &keepAlive}, {"work", &work}, {"line-pace", &linePace}};
    for (const auto& [name, out] : numbers)
    {
        if (!number(name, out))
            return fail(QStringLiteral("--%1 wants a number").arg(QString::fromLatin1(name)));
    }

    // Signals are taken by sigwait below; the transport threads must not get them.
    sigset_t stopSignals;
    // The mask has to be set before the first transport starts, since a new thread inherits it
    // from its creator. With a signal left unblocked in some thread, its default action would end
    // the process instead of reaching sigwait.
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
        // The order protects the file: a path that may not be written, or a state that does not
        // load, ends the run before anything is saved over it. The save that follows shows at once
        // whether writing works and creates the file for a fresh register. Automatic saving is set
        // up only after that.
        if (!RegisterSimulator::mayWriteStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        if (QFile::exists(stateFile) && !simulator.loadStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        if (!simulator.saveStateFile(stateFile, &error))
            return fail(QStringLiteral("%1: %2").arg(stateFile, error));
        simulator.setAutoSaveFile(stateFile);
        // Without --tape, a state file /tmp/a/state.json puts the tape at /tmp/a/tape.txt. An
        // explicit --tape wins, and with neither option no tape is set.
        if (tapeFile.isEmpty())
            tapeFile = QFileInfo(stateFile).absoluteDir().filePath(QStringLiteral("tape.txt"));
    }
    if (!tapeFile.isEmpty())
    {
        simulator.setTapeFile(tapeFile);
        say(QStringLiteral("tape %1").arg(tapeFile));
    }
    // The identity options are applied after the state is loaded, so that they override what the
    // file holds.
    if (!factoryNumber.isEmpty())
        simulator.setFactoryNumber(factoryNumber);
    if (!storedNumber.isEmpty())
        simulator.modifyState([&storedNumber](regsim::RegisterState& s) { s.storedNumber = storedNumber; });
    if (!firmware.isEmpty())
    {
        const QStringList parts = firmware.split(QLatin1Char('.'));
        bool versionOk = false, buildOk = false;
        // toUShort refuses anything outside 0 to 65535, so the casts to quint16 below lose
        // nothing. "2.5" gives version 2 and build 5; "2" fails because the missing second part
        // reads as an empty string, and "2.5.1" fails on the number of parts.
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
    // Zero or a negative interval leaves the simulator's own setting, whereas a work time of 0
    // below is a real value and is passed on.
    if (keepAlive > 0)
        simulator.setKeepAliveIntervalMs(keepAlive);
    simulator.setLinePieceBytes(linePace);
    if (work >= 0)
        simulator.setWorkTimeMs(-1, work);

    // Declared after the simulator, so they are destroyed before it, also when a later start fails
    // and main() returns early. Each of them but the locator was given a pointer to the simulator
    // and must not outlive it.
    std::unique_ptr<TcpTransport> tcp;
    std::unique_ptr<UdpTransport> udp;
    std::unique_ptr<PtyTransport> serial;
    std::unique_ptr<LocatorResponder> locator;
    std::unique_ptr<ModulePort> module;
    std::unique_ptr<ControlChannel> control;
    std::unique_ptr<UsbSocketServer> usb;
    // Shared by the address blocks below: each successful parseHostPort overwrites both, and the
    // locator block relies on what the module block left in host.
    QString host;
    quint16 port = 0;

    if (!tcpAddress.isEmpty())
    {
        if (!parseHostPort(tcpAddress, &host, &port))
            return fail(QStringLiteral("--tcp wants HOST:PORT"));
        tcp = std::make_unique<TcpTransport>(&simulator);
        if (!tcp->start(host, port, &error))
            return fail(error);
        // The port is asked from the transport rather than taken from the option, because port 0
        // lets the system choose one.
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
        // Kept before the parse below replaces host. When --module was given, this is still the
        // module's host, as its block is the last to parse an address before this one; another
        // address block put in between would break that.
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
        // The serial rate is used here alone; --baud without --pty is still checked as a number
        // but changes nothing.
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
    // The locator and the control channel count as transports here. With only options such as
    // --state or --tape the run ends at this point, although the state file has already been
    // written.
    if (!tcp && !udp && !serial && !locator && !module && !control && !usb)
    {
        std::fputs(usageText(parser, argc, argv).toLocal8Bit().constData(), stderr);
        return fail(QStringLiteral("no transport given"));
    }
    // Printed once everything asked for has started, so a script can wait for this line before it
    // connects.
    say(QStringLiteral("ready, factory number %1").arg(simulator.factoryNumber()));

    int received = 0;
    // SIGUSR1 and SIGUSR2 keep the loop going; SIGINT, SIGTERM, SIGHUP or an error from sigwait
    // ends it. The handling runs as ordinary code in the main thread, not in a signal handler, so
    // it may take locks and print.
    while (sigwait(&stopSignals, &received) == 0 && (received == SIGUSR1 || received == SIGUSR2))
    {
        // Without a USB side there is no boot loader to switch, and the signal is taken without
        // effect.
        if (!usb)
            continue;
        if (received == SIGUSR1)
            usb->enterBootLoader();
        else
            usb->leaveBootLoader();
        // The line reports the mode the server is in afterwards, not the one the signal asked for.
        say(usb->inBootLoader() ? QStringLiteral("boot loader") : QStringLiteral("firmware"));
    }
    say(QStringLiteral("stopping"));
    return 0;
}
