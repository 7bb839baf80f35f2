#ifndef CONNECTIONFIXTURE_H
#define CONNECTIONFIXTURE_H

// The page stack's links aimed at a simulated register (regsimrig.h) behind the interface under
// test, and the steps that drive the stack's connection wizard against it.

#include "../stackconnect.h"
#include "loopbacklocator.h"
#include "mainstackedwidget.h"
#include "registerplug.h"
#include "regsimrig.h"
#include "tcommonprotocollayer.h"
#include "tcommunicationwizard.h"
#include "tselectcrwizardpage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSettings>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

// The radio button of the wizard's first page for a wire.
inline int wizardButton(Wire wire)
{
    return interfaceType(wire) - 1;
}

// Short probe windows and loopback addresses on the stack's links. Without exchange the
// background ОФД task stays off, so only the test's own commands reach the register.
inline void aim(MainStackedWidget& stack, const SimulatedRegister& reg, bool exchange = false)
{
    if (!exchange)
        QObject::disconnect(&stack, &MainStackedWidget::signalConnectFR, stack.targetReadMessageForOFD(),
                            nullptr);
    stack.interfaceSwitcher()->rs232Thread()->setProbeWaits(50, 400);
    stack.interfaceSwitcher()->usbThread()->setProbeWaits(20, 600);
    if (reg.locator)
    {
        stack.interfaceSwitcher()->ethernetThread()->finder().setLocator(QHostAddress::LocalHost,
                                                                         reg.locator->port(), 0);
        stack.interfaceSwitcher()->ethernetThread()->finder().setCollectTime(LoopbackLocatorCollectMs);
        stack.interfaceSwitcher()->ethernetThread()->setModulePort(reg.module->port());
    }
    stack.interfaceSwitcher()->ethernetThread()->setProbeWaits(1000, 50, 1500);
    stack.interfaceSwitcher()->wifiThread()->setProbeWaits(1000, 50, 1500);
    if (reg.wifiPort() != 0)
    {
        // What the wizard's Wi-Fi page stores; also read at a reconnection.
        WiFiThread::writeSettings(quint8(reg.wifiProtocol()), QStringLiteral("127.0.0.1"), reg.wifiPort());
    }
}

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
