#ifndef CONNECTIONFIXTURE_H
#define CONNECTIONFIXTURE_H

// One simulated register behind the interface under test, and the page stack's links aimed at
// it: a pseudo-terminal for RS-232, the stand-in libusb-0.1 (with a register of its own, or the
// simulator's USB side on a Unix socket, as the regsim program serves it), the loopback locator
// and module port for Ethernet, a loopback TCP or UDP port for Wi-Fi. Nothing leaves the machine.

#include "../stackconnect.h"
#include "locatorresponder.h"
#include "mainstackedwidget.h"
#include "moduleport.h"
#include "ptytransport.h"
#include "registersimulator.h"
#include "tcommonprotocollayer.h"
#include "tcommunicationwizard.h"
#include "tcptransport.h"
#include "tselectcrwizardpage.h"
#include "udptransport.h"
#include "usbsocketserver.h"

#ifdef KD_HAVE_USBSTUB
#include "regsimusb.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

enum class Wire
{
    RS232 = 1,
    USB = 2,
    Ethernet = 3,
    WiFiTcp = 4,
    WiFiUdp = 5,
    // USB to the simulator's USB side on a Unix socket.
    USBSocket = 6
};
Q_DECLARE_METATYPE(Wire)

inline quint8 interfaceType(Wire wire)
{
    return wire == Wire::WiFiUdp ? 4 : wire == Wire::USBSocket ? 2 : quint8(wire);
}

// The radio button of the wizard's first page for a wire.
inline int wizardButton(Wire wire)
{
    return interfaceType(wire) - 1;
}

class SimulatedRegister
{
public:
    explicit SimulatedRegister(Wire wire, const QString& number = QStringLiteral("00000042")) : wire(wire)
    {
        QString error;
        switch (wire)
        {
        case Wire::RS232:
            core.setFactoryNumber(number);
            pty = std::make_unique<regsim::PtyTransport>(&core);
            ok = pty->start(115200, &error);
            ports = QStringList{pty->slavePath()};
            RS232Thread::setPortListProvider([this]() { return ports; });
            break;
        case Wire::USB:
#ifdef KD_HAVE_USBSTUB
            regsim_usb_reset();
            usbIndex = regsim_usb_add_device(number.toLatin1().constData());
            ok = usbIndex >= 0;
#endif
            break;
        case Wire::USBSocket:
#ifdef KD_HAVE_USBSTUB
            regsim_usb_reset();
            core.setFactoryNumber(number);
            ok = usbFolder.isValid() && startUsbSide(&error);
            // The stand-in libusb lists the register there while its USB side answers.
            qputenv("REGSIM_USB_SOCKET", QFile::encodeName(usbSocketPath()));
#endif
            break;
        case Wire::Ethernet:
            core.setFactoryNumber(number);
            locator = std::make_unique<regsim::LocatorResponder>();
            module = std::make_unique<regsim::ModulePort>(&core);
            ok = locator->start(QStringLiteral("127.0.0.1"), 0, &error) &&
                 module->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        case Wire::WiFiTcp:
            core.setFactoryNumber(number);
            tcp = std::make_unique<regsim::TcpTransport>(&core);
            ok = tcp->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        case Wire::WiFiUdp:
            core.setFactoryNumber(number);
            udp = std::make_unique<regsim::UdpTransport>(&core);
            ok = udp->start(QStringLiteral("127.0.0.1"), 0, &error);
            break;
        }
    }
    ~SimulatedRegister()
    {
        if (wire == Wire::RS232)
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

    quint16 wifiPort() const
    {
        return tcp ? tcp->port() : udp ? udp->port() : 0;
    }
    int wifiProtocol() const
    {
        return tcp ? 1 : 0;
    }

    // Short probe windows and loopback addresses on the stack's links. Without exchange the
    // background ОФД task stays off, so only the test's own commands reach the register.
    void aim(MainStackedWidget& stack, bool exchange = false)
    {
        if (!exchange)
            QObject::disconnect(&stack, &MainStackedWidget::signalConnectFR, stack.targetReadMessageForOFD(),
                                nullptr);
        stack.interfaceSwitcher()->rs232Thread()->setProbeWaits(50, 400);
        stack.interfaceSwitcher()->usbThread()->setProbeWaits(20, 600);
        if (locator)
        {
            stack.interfaceSwitcher()->ethernetThread()->finder().setLocator(QHostAddress::LocalHost,
                                                                             locator->port(), 0);
            stack.interfaceSwitcher()->ethernetThread()->finder().setCollectTime(150);
            stack.interfaceSwitcher()->ethernetThread()->setModulePort(module->port());
        }
        stack.interfaceSwitcher()->ethernetThread()->setProbeWaits(1000, 50, 1500);
        stack.interfaceSwitcher()->wifiThread()->setProbeWaits(1000, 50, 1500);
        if (wifiPort() != 0)
        {
            // What the wizard's Wi-Fi page stores; also read at a reconnection.
            WiFiThread::writeSettings(quint8(wifiProtocol()), QStringLiteral("127.0.0.1"), wifiPort());
        }
    }

    Wire wire;
    bool ok = false;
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
};

// Reads parameter 10 through the layer: true when the joined link carries the answer.
inline bool readsFactoryNumber(MainStackedWidget& stack, const QString& expected)
{
    QList<QByteArray> answers;
    QMetaObject::Connection connection =
        QObject::connect(stack.protocolLayer(), &TCommonProtocolLayer::sendResponseToCommand,
                         [&answers](quint8 command, quint16, quint16 result, quint8, QByteArray& data)
                         {
                             if (command == 0x5C && result == 0)
                                 answers << data;
                         });
    QByteArray request(2, '\0');
    qToLittleEndian<quint16>(10, reinterpret_cast<uchar*>(request.data()));
    stack.protocolLayer()->slotCommand(0x5C, request, 0);
    QElapsedTimer clock;
    clock.start();
    auto found = [&answers, &expected]()
    {
        for (const QByteArray& answer : qAsConst(answers))
            if (answer.contains(expected.toLatin1()))
                return true;
        return false;
    };
    while (!found() && clock.elapsed() < 8000)
        QTest::qWait(10);
    QObject::disconnect(connection);
    for (const QByteArray& answer : qAsConst(answers))
        if (answer.contains(expected.toLatin1()))
            return true;
    return false;
}

// The device page scans on the link's thread: true once the list of this entry is shown.
inline bool waitForList(TCommunicationWizard* wizard, int timeoutMs = 30000)
{
    return QTest::qWaitFor([wizard]() { return !wizard->selectPage()->isSearching(); }, timeoutMs);
}

// Runs the stack's wizard and lets drive work it from inside its modal loop; a wizard that
// drive leaves open is cancelled, so a failed step cannot hang the test. Returns once the
// connect that follows the wizard, if any, has reported.
inline void runWizard(MainStackedWidget& stack, std::function<void(TCommunicationWizard*)> drive)
{
    QMetaObject::Connection connection =
        QObject::connect(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalWizardCreated,
                         [drive](QWidget* widget)
                         {
                             auto* wizard = static_cast<TCommunicationWizard*>(widget);
                             QTimer::singleShot(0, wizard,
                                                [wizard, drive]()
                                                {
                                                    drive(wizard);
                                                    if (wizard->isVisible())
                                                        wizard->reject();
                                                });
                         });
    stack.slotGoToSelectInterface();
    QObject::disconnect(connection);
    // The choice (or the register in use before a cancelled scan) is joined when its link reports.
    connectionSettled(stack);
}

#endif // CONNECTIONFIXTURE_H
