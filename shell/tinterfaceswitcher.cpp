#include "tinterfaceswitcher.h"

#include "settingskeys.h"
#include "shelllogging.h"
#include "tcommonprotocollayer.h"
#include "tcommunicationwizard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace
{
const char* const IconNoInterface = ":/main/plug-disconnect.png";
} // namespace

TInterfaceSwitcher::TInterfaceSwitcher(TCommonProtocolLayer* layer, QObject* parent)
    : QObject(parent), pLayer(layer),
      objUSBReconnection(&objUSBThread, [this]() { return quint8TypeInterface == 0; }),
      qstrInterfaceIcon(QString::fromLatin1(IconNoInterface))
{
    connect(&objUSBReconnection, &TUSBReconnection::signalFound, this, &TInterfaceSwitcher::joinFoundUSB);
}

TInterfaceSwitcher::~TInterfaceSwitcher()
{
    shutdown();
}

void TInterfaceSwitcher::shutdown()
{
    objUSBReconnection.cancel();
    // The links stop before the layer and the command objects go; their loops post nothing more.
    for (const QMetaObject::Connection& connection : qAsConst(qvecLinkConnections))
        disconnect(connection);
    qvecLinkConnections.clear();
    for (quint8 type = 1; type <= 4; ++type)
        link(type)->stop();
}

TInterfaceThread* TInterfaceSwitcher::link(quint8 quint8Type)
{
    switch (quint8Type)
    {
    case 1:
        return &objRS232Thread;
    case 2:
        return &objUSBThread;
    case 3:
        return &objEthernetThread;
    case 4:
        return &objWiFiThread;
    default:
        return nullptr;
    }
}

QString TInterfaceSwitcher::interfaceName(quint8 quint8Type)
{
    static const char* const names[] = {"NONE", "RS-232", "USB", "ETHERNET", "WI-FI"};
    return quint8Type <= 4 ? QString::fromLatin1(names[quint8Type]) : QString();
}

void TInterfaceSwitcher::setInterfaceIcon(const QString& qstrName)
{
    qstrInterfaceIcon = qstrName;
    emit signalIconChanged(qstrName);
}

void TInterfaceSwitcher::initInterface()
{
    setNoInterface();
    if (SettingsKeys::hasSavedConnection())
    {
        const QString id = SettingsKeys::savedIdentifier();
        const quint8 type = SettingsKeys::savedInterface();
        qCInfo(lcInterface) << "restoring the saved connection" << interfaceName(type) << id;
        connectByType(type, id);
    }
    if (TInterfaceThread* joined = link(quint8TypeInterface))
        copyDeviceStrings(joined);
}

void TInterfaceSwitcher::copyDeviceStrings(TInterfaceThread* joined)
{
    // The serial and USB links list the register they opened; the network links keep the list
    // of their last scan, if any, so the entry is looked up by the identifier connected to.
    const QString id = joined->getDeviceID();
    qstrPort.clear();
    qstrDevice.clear();
    qstrIdentifier = id;
    for (int i = 0; i + 2 < joined->getDeviceCount(); i += 3)
    {
        if (id.isEmpty() || joined->getDeviceInfo(i + 2) == id)
        {
            qstrPort = joined->getDeviceInfo(i);
            qstrDevice = joined->getDeviceInfo(i + 1);
            qstrIdentifier = joined->getDeviceInfo(i + 2);
            break;
        }
    }
}

void TInterfaceSwitcher::slotLinkFlooded()
{
    // A peer that sends without end is no register that answers: the link is let go, once.
    if (quint8TypeInterface == 0)
        return;
    qCWarning(lcInterface) << "flooded" << interfaceName(quint8TypeInterface);
    connectByType(0, QString());
    emit signalLinkFlooded();
}

void TInterfaceSwitcher::setNoInterface()
{
    quint8TypeInterface = 0;
    if (!qconnNotConnected)
        qconnNotConnected = connect(pLayer, &TCommonProtocolLayer::sendFullCommand, this,
                                    &TInterfaceSwitcher::signalNotConnected);
    setInterfaceIcon(QString::fromLatin1(IconNoInterface));
}

void TInterfaceSwitcher::joinInterface(quint8 quint8Type)
{
    TInterfaceThread* joined = link(quint8Type);
    if (!joined)
        return;
    quint8TypeInterface = quint8Type;
    TCommonProtocolLayer* layer = pLayer;
    qvecLinkConnections
        << connect(layer, &TCommonProtocolLayer::sendFullCommand, joined, &TInterfaceThread::slotFullCommand)
        << connect(layer, &TCommonProtocolLayer::sendSetConfirmation, joined,
                   &TInterfaceThread::slotSetConfirmation)
        << connect(joined, &TInterfaceThread::sendGetAnswer, layer, &TCommonProtocolLayer::slotGetAnswer)
        << connect(joined, &TInterfaceThread::sendCommandIsSend, layer,
                   &TCommonProtocolLayer::slotCommandIsSend)
        << connect(joined, &TInterfaceThread::sendFlooded, this, &TInterfaceSwitcher::slotLinkFlooded);
    if (quint8Type == 2)
    {
        // The USB link reports the register's state by its status request instead of the writes.
        qvecLinkConnections << connect(&objUSBThread, &USBThread::sendNoEvents, layer,
                                       &TCommonProtocolLayer::sendNoEvents)
                            << connect(&objUSBThread, &USBThread::sendCommandIsExecuted, layer,
                                       &TCommonProtocolLayer::slotCommandIsExecuted)
                            << connect(&objUSBThread, &USBThread::sendErrorExecuted, layer,
                                       &TCommonProtocolLayer::slotErrorExecuted);
    }
    else
    {
        qvecLinkConnections << connect(joined, &TInterfaceThread::sendStartCommunication, layer,
                                       &TCommonProtocolLayer::slotSendStartCommunication)
                            << connect(joined, &TInterfaceThread::sendWrittenToPort, layer,
                                       &TCommonProtocolLayer::slotSendWrittenToPort);
    }
    static const char* const icons[] = {"", ":/main/rs232.png", ":/main/usb_connection.png",
                                        ":/main/ethernet.png", ":/main/wifi.png"};
    setInterfaceIcon(QString::fromLatin1(icons[quint8Type]));
    pLayer->clearQueue();
    qCInfo(lcInterface) << "joined" << interfaceName(quint8Type) << joined->getDeviceID();
    emit signalConnectFR();
}

void TInterfaceSwitcher::disconnectInterface()
{
    if (quint8TypeInterface == 0)
    {
        disconnect(qconnNotConnected);
        qconnNotConnected = QMetaObject::Connection();
        return;
    }
    for (const QMetaObject::Connection& connection : qAsConst(qvecLinkConnections))
        disconnect(connection);
    qvecLinkConnections.clear();
    // The old link's loop ends and its port closes, so nothing it still reads reaches the layer.
    if (TInterfaceThread* parted = link(quint8TypeInterface))
        parted->stop();
    qCInfo(lcInterface) << "parted" << interfaceName(quint8TypeInterface);
    emit signalDisconnectFR();
    // What was queued for the old link would go to the next one unasked; the command with the
    // register gets no answer now, and its requester is told so.
    pLayer->linkParted();
}

bool TInterfaceSwitcher::connectByType(quint8 quint8Type, const QString& qstrID)
{
    if (quint8Type == 0)
    {
        objUSBReconnection.cancel();
        disconnectInterface();
        setNoInterface();
        return false;
    }
    TInterfaceThread* target = link(quint8Type);
    if (!target)
    {
        qCWarning(lcInterface) << "no link of type" << quint8Type;
        return false;
    }
    // No USB try may run beside this connection.
    objUSBReconnection.cancel();
    disconnectInterface();
    setNoInterface();
    setInterfaceIcon(QString());
    if (quint8Type == 4)
        objWiFiThread.readSettings();
    qCInfo(lcInterface) << "connecting" << interfaceName(quint8Type) << qstrID;
    if (target->connectToDevice(qstrID) != 0)
    {
        qCWarning(lcInterface) << "no register" << qstrID << "on" << interfaceName(quint8Type);
        setInterfaceIcon(QString::fromLatin1(IconNoInterface));
        return false;
    }
    disconnectInterface();
    joinInterface(quint8Type);
    return true;
}

void TInterfaceSwitcher::joinFoundUSB()
{
    disconnectInterface();
    joinInterface(2);
    copyDeviceStrings(&objUSBThread);
}

void TInterfaceSwitcher::waitForIdleLayer()
{
    // The answer in flight arrives or times out within the layer's own time-out. A chain of
    // requests may send its next one a moment after an answer, so the layer must stay idle
    // for a little while before the link is let go.
    auto idle = [this]() { return !pLayer->isBusy() && pLayer->queuedFrames() == 0; };
    const int settleMs = 100;
    const int limit = pLayer->answerTimeout() + 1000;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    // Events are processed by hand: a nested event loop would not run once the application
    // has been told to quit.
    while (quiet.elapsed() < settleMs && clock.elapsed() <= limit)
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(2);
        if (!idle())
            quiet.restart();
    }
}

void TInterfaceSwitcher::partLink()
{
    waitForIdleLayer();
    disconnectInterface();
}

void TInterfaceSwitcher::prepareScan()
{
    objUSBReconnection.cancel();
    if (quint8TypeInterface == 0)
        return;
    // A scan probes ports and resets the answer parser: the link in use is let go first, once
    // the layer has nothing more in its hands, so no answer is lost.
    qCInfo(lcInterface) << "letting go of" << interfaceName(quint8TypeInterface) << "for a scan";
    emit signalDisconnectFR();
    waitForIdleLayer();
    if (!boolPartedForScan)
    {
        boolPartedForScan = true;
        quint8TypeBeforeScan = quint8TypeInterface;
        qstrIdentifierBeforeScan = qstrIdentifier;
    }
    disconnectInterface();
    setNoInterface();
}

void TInterfaceSwitcher::runWizard()
{
    objUSBReconnection.cancel();
    // The radio button of the current interface: 0 RS-232 (also with none), 1 USB, 2 Ethernet, 3 Wi-Fi.
    const int preselect = quint8TypeInterface >= 2 && quint8TypeInterface <= 4 ? quint8TypeInterface - 1 : 0;
    auto* wizard = new TCommunicationWizard(preselect, pDialogParent);
    wizard->setUSBThread(&objUSBThread);
    wizard->setRS232Thread(&objRS232Thread);
    wizard->setEthernetThread(&objEthernetThread);
    wizard->setWiFiThread(&objWiFiThread);
    connect(wizard, &TCommunicationWizard::signalBeforeScan, this, &TInterfaceSwitcher::prepareScan,
            Qt::DirectConnection);
    boolPartedForScan = false;
    qCInfo(lcInterface) << "connection wizard opened";
    emit signalWizardCreated(wizard);

    if (wizard->exec() == QDialog::Accepted)
    {
        qstrPort = wizard->getPort();
        qstrDevice = wizard->getDevice();
        qstrIdentifier = wizard->getIdentifier();
        const quint8 type = wizard->getTypeInterface();
        if (wizard->getSaveSettings())
            SettingsKeys::saveConnection(type, qstrIdentifier);
        else
            SettingsKeys::forgetConnection();
        qCInfo(lcInterface) << "wizard chose" << interfaceName(type) << qstrPort << qstrDevice
                            << qstrIdentifier << "saved:" << wizard->getSaveSettings();
        connectByType(type, qstrIdentifier);
    }
    else if (boolPartedForScan)
    {
        // Cancelled after a scan let go of the link: the register in use before is joined again.
        qCInfo(lcInterface) << "wizard cancelled; joining the register in use before again";
        connectByType(quint8TypeBeforeScan, qstrIdentifierBeforeScan);
    }
    boolPartedForScan = false;
    delete wizard;
}

void TInterfaceSwitcher::usbDeviceNodesChanged()
{
    switch (quint8TypeInterface)
    {
    case 0:
        if (SettingsKeys::hasSavedConnection() && SettingsKeys::hasReconnectKey() &&
            SettingsKeys::savedInterface() == 2)
            objUSBReconnection.start();
        break;
    case 2:
        // 1 present, negative: the bus could not be read; only a register surely gone is let go.
        if (objUSBThread.isDevicePresent() == 0)
        {
            qCInfo(lcInterface) << "USB register removed";
            disconnectInterface();
            setNoInterface();
        }
        break;
    default:
        break;
    }
}
