#include "tinterfaceswitcher.h"

#include "errorcodes.h"
#include "linkjoin.h"
#include "settingskeys.h"
#include "shelllogging.h"
#include "tcommonprotocollayer.h"
#include "tcommunicationwizard.h"
#include "tselectcrwizardpage.h"
#include "tsettingssaver.h"

#include <QCoreApplication>

#include <QTimer>
#include <QVariant>

namespace
{
const char* const IconNoInterface = ":/main/plug-disconnect.png";
// The register chosen is being looked for (connected to, tried at start or again after a loss).
const char* const IconLooking = ":/main/updateFind.gif";

// The saved interface key, None when it names no link.
InterfaceType savedType()
{
    const quint8 saved = SettingsKeys::savedInterface();
    return saved <= 4 ? InterfaceType(saved) : InterfaceType::None;
}

// The keys a wizard run may touch, as they were before it opened (an invalid value: absent).
struct ConnectionKeys
{
    QVariant values[5];

    static const QLatin1String* names()
    {
        static const QLatin1String keys[5] = {SettingsKeys::Interface, SettingsKeys::ID,
                                              SettingsKeys::Protocol, SettingsKeys::IP, SettingsKeys::Port};
        return keys;
    }
    static ConnectionKeys read()
    {
        ConnectionKeys keys;
        for (int i = 0; i < 5; ++i)
            keys.values[i] = SettingsKeys::value(names()[i]);
        return keys;
    }
    // From the first key on (0 all five, 2 the Wi-Fi ones only). Empty, or why not.
    QString restore(int first = 0) const
    {
        TSettingsSaver::Values restored;
        for (int i = first; i < 5; ++i)
            restored.append(qMakePair(QString(names()[i]), values[i]));
        return TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                    restored, TSettingsSaver::OnFailure::Wait);
    }
};

// A failed save of the store is told once, until one goes through: the keys wait meanwhile.
bool firstFailure()
{
    return TSettingsSaver::takeTelling(QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}
} // namespace

TInterfaceSwitcher::TInterfaceSwitcher(TCommonProtocolLayer* layer, QObject* parent)
    : QObject(parent), pLayer(layer),
      objUSBReconnection(&objUSBThread, [this]() { return enumType == InterfaceType::None && !pConnecting; }),
      apLinks{nullptr, &objRS232Thread, &objUSBThread, &objEthernetThread, &objWiFiThread},
      qstrInterfaceIcon(QString::fromLatin1(IconNoInterface))
{
    for (TInterfaceThread* each : apLinks)
        if (each)
            watchConnects(each);
    qtimerIdle.setInterval(IdleLookMs);
    connect(&qtimerIdle, &QTimer::timeout, this, &TInterfaceSwitcher::checkLayerIdle);
    connect(&objUSBReconnection, &TUSBReconnection::signalFound, this, &TInterfaceSwitcher::joinFoundUSB);
    connect(&objUSBReconnection, &TUSBReconnection::signalGaveUp, this, &TInterfaceSwitcher::rejoinGaveUp);
    connect(&objUSBReconnection, &TUSBReconnection::signalTryFailed, this, &TInterfaceSwitcher::tryFailed);
    connect(&objUSBThread, &USBThread::sendDevicePresence, this, &TInterfaceSwitcher::usbPresence);
}

TInterfaceSwitcher::~TInterfaceSwitcher()
{
    // The layer may be gone already: only the links are stopped here.
    objUSBReconnection.cancel();
    pConnecting = nullptr;
    for (TInterfaceThread* each : apLinks)
        if (each)
            each->stop();
}

void TInterfaceSwitcher::shutdown()
{
    objUSBReconnection.cancel();
    pConnecting = nullptr;
    // The links stop before the layer and the command objects go; their loops post nothing more.
    for (TInterfaceThread* each : apLinks)
        if (each)
        {
            partLink(*pLayer, *each);
            each->stop();
        }
}

void TInterfaceSwitcher::setLink(InterfaceType type, TInterfaceThread* link)
{
    if (type != InterfaceType::None && link)
    {
        apLinks[int(type)] = link;
        watchConnects(link);
    }
}

QString TInterfaceSwitcher::interfaceName(InterfaceType type)
{
    static const char* const names[] = {"NONE", "RS-232", "USB", "ETHERNET", "WI-FI"};
    return QString::fromLatin1(names[int(type)]);
}

QString TInterfaceSwitcher::displayName(InterfaceType type)
{
    // As the wizard's first page spells them.
    static const char* const names[] = {"", "RS-232", "USB", "Ethernet", "Wi-Fi"};
    return QString::fromLatin1(names[int(type)]);
}

QString TInterfaceSwitcher::lookingIconName()
{
    return QString::fromLatin1(IconLooking);
}

void TInterfaceSwitcher::setInterfaceIcon(const QString& qstrName)
{
    qstrInterfaceIcon = qstrName;
    emit signalIconChanged(qstrName);
}

void TInterfaceSwitcher::startSavedConnection()
{
    abandonConnect();
    setNoInterface();
    if (!SettingsKeys::hasSavedConnection())
        return;
    const QString id = SettingsKeys::savedIdentifier();
    const InterfaceType type = savedType();
    TInterfaceThread* target = link(type);
    if (!target)
        return;
    qCInfo(lcInterface) << "restoring the saved connection in the background" << interfaceName(type) << id;
    if (type == InterfaceType::WiFi)
        objWiFiThread.readSettings();
    qstrIdentifier = id;
    boolStarting = true;
    boolStartTold = false;
    beginRestore(Restore::StartTry, type, id);
    setInterfaceIcon(lookingIconName());
    // A register switched on after the computer is the daily case: it is looked for as a lost
    // one is, until it answers.
    objUSBReconnection.rejoin(target, id);
}

void TInterfaceSwitcher::beginRestore(Restore kind, InterfaceType type, const QString& qstrID)
{
    // The same restore asked for again (a connect deferred behind a try) keeps its number.
    if (objRestore.kind == kind && objRestore.type == type && objRestore.id == qstrID)
        return;
    objRestore = RestoreState();
    objRestore.kind = kind;
    objRestore.type = type;
    objRestore.id = qstrID;
    objUnjoined = UnjoinedState();
    ++quint32RestoreNumber;
}

void TInterfaceSwitcher::setUnjoined(Unjoined why, InterfaceType type, const QString& qstrID)
{
    objUnjoined.why = why;
    objUnjoined.type = type;
    objUnjoined.id = qstrID;
    ++quint32RestoreNumber;
}

void TInterfaceSwitcher::resumeRestore(const RestoreState& paused)
{
    TInterfaceThread* target = link(paused.type);
    if (paused.kind == Restore::None || !target)
        return;
    qCInfo(lcInterface) << "wizard cancelled; restoring" << interfaceName(paused.type) << paused.id
                        << "again";
    objRestore = paused;
    // A scan of the wizard gave the Wi-Fi link the address typed there.
    if (paused.type == InterfaceType::WiFi && target == &objWiFiThread)
        objWiFiThread.setParameters(paused.quint8WiFiProtocol, paused.qstrWiFiHost, paused.quint16WiFiPort);
    switch (paused.kind)
    {
    case Restore::StartTry:
        boolStarting = true;
        setInterfaceIcon(lookingIconName());
        objUSBReconnection.rejoin(target, paused.id);
        break;
    case Restore::Rejoin:
        boolRejoining = true;
        setInterfaceIcon(lookingIconName());
        objUSBReconnection.rejoin(target, paused.id, paused.boolFlooded ? TUSBReconnection::QuietLineMs : 0);
        break;
    case Restore::DeviceChange:
        setInterfaceIcon(lookingIconName());
        objUSBReconnection.start();
        break;
    case Restore::Connect:
        connectByType(paused.type, paused.id);
        break;
    case Restore::None:
        break;
    }
}

int TInterfaceSwitcher::wizardPreselection() const
{
    // The radio button of the interface in use, being restored, last joined or saved:
    // 0 RS-232 (also with none), 1 USB, 2 Ethernet, 3 Wi-Fi.
    InterfaceType shown = enumType;
    if (shown == InterfaceType::None && objRestore.kind != Restore::None)
        shown = objRestore.type;
    if (shown == InterfaceType::None)
        shown = enumLastJoined;
    if (shown == InterfaceType::None)
        shown = savedType();
    return shown == InterfaceType::None ? 0 : int(shown) - 1;
}

void TInterfaceSwitcher::rejoinGaveUp()
{
    if (enumType == InterfaceType::None)
    {
        setInterfaceIcon(QString::fromLatin1(IconNoInterface));
        if (objRestore.kind != Restore::None)
            setUnjoined(objRestore.kind == Restore::StartTry ? Unjoined::NotReachedAtStart
                        : objRestore.kind == Restore::Rejoin ? Unjoined::NotFoundAgain
                                                             : Unjoined::NotReached,
                        objRestore.type, objRestore.id);
    }
    if (boolStarting)
    {
        boolStarting = false;
        emit signalNotice(
            startNotice(QStringLiteral("Сохранённая ККТ %1 (%2) так и не ответила за %3 минут "
                                       "поиска. Проверьте питание и подключение ККТ или выберите "
                                       "другую в «Интерфейс подключения».")));
    }
    boolRejoining = false;
    endRestore();
}

void TInterfaceSwitcher::tryFailed()
{
    // The first try at start failed: the person learns that the program goes on looking.
    if (!boolStarting || boolStartTold)
        return;
    boolStartTold = true;
    emit signalNotice(
        startNotice(QStringLiteral("Сохранённая ККТ %1 (%2) пока не отвечает. Программа ищет её "
                                   "около %3 минут и подключится, как только ККТ ответит; другую "
                                   "можно выбрать в «Интерфейс подключения».")));
}

QString TInterfaceSwitcher::startNotice(const QString& qstrText)
{
    const QString busy = busyPortsText(savedType());
    return !busy.isEmpty() ? busy
                           : qstrText.arg(SettingsKeys::savedIdentifier(), displayName(savedType()))
                                 .arg(TUSBReconnection::RejoinGiveUpMinutes);
}

QString TInterfaceSwitcher::busyPortsText(InterfaceType type)
{
    if (type != InterfaceType::RS232 || link(type) != &objRS232Thread)
        return QString();
    const QStringList busy = objRS232Thread.busyPorts();
    if (busy.isEmpty())
        return QString();
    return QStringLiteral(
               "Порт %1 занят другой программой, и ККТ на нём недоступна. Закройте эту программу и "
               "подключитесь снова.")
        .arg(busy.join(QStringLiteral(", ")));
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
    // A peer that sends without end is no register that answers: the link is let go, and the
    // register looked for again as a lost one is, once its line has been quiet.
    if (enumType == InterfaceType::None)
        return;
    qCWarning(lcInterface) << "flooded" << interfaceName(enumType);
    loseLink(enumType, true);
}

void TInterfaceSwitcher::setNoInterface()
{
    enumType = InterfaceType::None;
    if (!qconnNotConnected)
        qconnNotConnected = connect(pLayer, &TCommonProtocolLayer::sendFullCommand, this,
                                    &TInterfaceSwitcher::signalNotConnected);
    setInterfaceIcon(QString::fromLatin1(IconNoInterface));
}

void TInterfaceSwitcher::joinInterface(InterfaceType type)
{
    TInterfaceThread* joined = link(type);
    if (!joined)
        return;
    enumType = type;
    joinLink(*pLayer, *joined);
    // A peer that floods the link is let go; the connection goes with the link's other joins.
    qconnFlooded =
        connect(joined, &TInterfaceThread::sendFlooded, this, &TInterfaceSwitcher::slotLinkFlooded);
    // The register gone under the loop: told from the link's thread, handled here.
    qconnLost =
        connect(joined, &TInterfaceThread::sendConnectionLost, this, [this, type]() { linkLost(type); });
    if ((joined == &objWiFiThread && objWiFiThread.getProtocol() == 0) || joined == &objRS232Thread)
    {
        // UDP has no connection that could close, and a serial line stays open when its register
        // is switched off (it may come back at another rate): a register that stays silent for
        // the whole answer time-out is taken for gone, and looked for again. Queued, so the
        // layer's write-off ends first; told before the requester's box opens, so the loss does
        // not wait for that box to close.
        qconnSilent = connect(
            pLayer, &TCommonProtocolLayer::signalAnswerTimedOut, this, [this, type]() { linkLost(type); },
            Qt::QueuedConnection);
    }
    endRestore();
    objUnjoined = UnjoinedState();
    enumLastJoined = type;
    static const char* const icons[] = {"", ":/main/rs232.png", ":/main/usb_connection.png",
                                        ":/main/ethernet.png", ":/main/wifi.png"};
    setInterfaceIcon(QString::fromLatin1(icons[int(type)]));
    pLayer->clearQueue();
    qCInfo(lcInterface) << "joined" << interfaceName(type) << joined->getDeviceID();
    emit signalConnectFR();
}

void TInterfaceSwitcher::disconnectInterface(quint16 quint16Error)
{
    // What was queued for the old link would go to the next one unasked; the command with the
    // register gets no answer now, and its requester is told so: not carried out, unless its
    // frame may have reached the register and changed something there.
    if (partInterface())
        pLayer->linkParted(quint16Error, ErrorCode::LostAfterSending);
}

bool TInterfaceSwitcher::partInterface()
{
    TInterfaceThread* parted = link(enumType);
    if (!parted)
    {
        disconnect(qconnNotConnected);
        qconnNotConnected = QMetaObject::Connection();
        return false;
    }
    partLink(*pLayer, *parted);
    disconnect(qconnFlooded);
    disconnect(qconnLost);
    disconnect(qconnSilent);
    // The old link's loop ends and its port closes, so nothing it still reads reaches the layer.
    parted->stop();
    qCInfo(lcInterface) << "parted" << interfaceName(enumType);
    emit signalDisconnectFR();
    emit signalLinkParted();
    return true;
}

void TInterfaceSwitcher::connectByType(InterfaceType type, const QString& qstrID)
{
    // No USB try and no earlier connect may run beside this one.
    objUSBReconnection.cancel();
    abandonConnect();
    boolRejoining = false;
    boolStarting = false;
    if (type == InterfaceType::None || !link(type))
    {
        endRestore();
        objUnjoined = UnjoinedState();
    }
    else
        beginRestore(Restore::Connect, type, qstrID);
    if (!objUSBReconnection.isIdle())
    {
        // A try cancelled just now still works on its link: the connect goes once it has ended,
        // the looking mark showing the wait meanwhile.
        disconnectInterface();
        setNoInterface();
        setInterfaceIcon(lookingIconName());
        qCInfo(lcInterface) << "connect" << interfaceName(type) << qstrID << "waits for the reconnection try";
        objUSBReconnection.whenIdle([this, type, qstrID]() { connectByType(type, qstrID); });
        return;
    }
    TInterfaceThread* target = link(type);
    if (type == InterfaceType::None || !target)
    {
        disconnectInterface();
        setNoInterface();
        if (type != InterfaceType::None)
            emit signalConnectFinished(false);
        return;
    }
    disconnectInterface();
    setNoInterface();
    // The looking mark is the wait: the scan and probes run on the link's thread, which reports
    // back; the window stays live meanwhile.
    setInterfaceIcon(lookingIconName());
    if (type == InterfaceType::WiFi)
        objWiFiThread.readSettings();
    qCInfo(lcInterface) << "connecting" << interfaceName(type) << qstrID;
    pConnecting = target;
    enumConnecting = type;
    qstrConnectingID = qstrID;
    quint32ConnectTicket = target->startConnect(qstrID);
}

void TInterfaceSwitcher::watchConnects(TInterfaceThread* watched)
{
    connect(watched, &TInterfaceThread::signalConnectDone, this,
            [this, watched](quint32 quint32Ticket, int intResult)
            { connectDone(watched, quint32Ticket, intResult); });
}

void TInterfaceSwitcher::abandonConnect()
{
    TInterfaceThread* abandoned = pConnecting;
    pConnecting = nullptr;
    if (!abandoned)
        return;
    qCInfo(lcInterface) << "connect abandoned" << interfaceName(enumConnecting) << qstrConnectingID;
    // Ends after the probe in hand; a register it opened meanwhile is let go when it reports.
    abandoned->requestStop();
}

void TInterfaceSwitcher::connectDone(TInterfaceThread* reporting, quint32 quint32Ticket, int intResult)
{
    if (reporting != pConnecting || quint32Ticket != quint32ConnectTicket)
    {
        // A connect given up meanwhile: a register it opened is let go, unless the link is in use
        // again (joined, connecting or searching for someone else).
        const quint8 mode = reporting->runMode();
        if (intResult == 0 && reporting != link(enumType) && reporting != pConnecting &&
            mode != TInterfaceThread::RunSearch && mode != TInterfaceThread::RunConnect)
            reporting->stop();
        return;
    }
    const InterfaceType type = enumConnecting;
    pConnecting = nullptr;
    if (intResult != 0)
    {
        qCWarning(lcInterface) << "no register" << qstrConnectingID << "on" << interfaceName(type);
        setUnjoined(Unjoined::NotReached, type, qstrConnectingID);
        endRestore();
        setInterfaceIcon(QString::fromLatin1(IconNoInterface));
        const QString busy = busyPortsText(type);
        if (!busy.isEmpty())
            emit signalNotice(busy);
        emit signalConnectFinished(false);
        return;
    }
    // Parts again: the route to signalNotConnected goes, without a signal (the type is None).
    disconnectInterface();
    joinInterface(type);
    emit signalConnectFinished(true);
}

void TInterfaceSwitcher::joinFoundUSB()
{
    InterfaceType type = InterfaceType::USB;
    for (InterfaceType candidate :
         {InterfaceType::RS232, InterfaceType::USB, InterfaceType::Ethernet, InterfaceType::WiFi})
        if (link(candidate) == objUSBReconnection.link())
            type = candidate;
    disconnectInterface();
    joinInterface(type);
    copyDeviceStrings(link(type));
    if (boolRejoining)
        emit signalNotice(
            QStringLiteral("Связь с ККТ %1 восстановлена (%2).").arg(qstrIdentifier, displayName(type)));
    else if (boolStarting && boolStartTold)
        emit signalNotice(QStringLiteral("ККТ %1 подключена (%2).").arg(qstrIdentifier, displayName(type)));
    boolRejoining = false;
    boolStarting = false;
}

void TInterfaceSwitcher::linkLost(InterfaceType type)
{
    if (enumType != type)
        return;
    qCWarning(lcInterface) << "connection lost on" << interfaceName(type) << qstrIdentifier;
    loseLink(type, false);
}

void TInterfaceSwitcher::loseLink(InterfaceType type, bool boolFlooded)
{
    if (boolUSBHeld && type == InterfaceType::USB)
    {
        qCInfo(lcInterface) << "USB register left for its boot loader" << qstrIdentifier;
        disconnectInterface();
        setNoInterface();
        boolLostWhileHeld = true;
        return;
    }
    partInterface();
    setNoInterface();
    // A loss of its own, even of the register lost before.
    endRestore();
    beginRestore(Restore::Rejoin, type, qstrIdentifier);
    objRestore.boolFlooded = boolFlooded;
    setInterfaceIcon(lookingIconName());
    emit signalNotice(
        (boolFlooded
             ? QStringLiteral("Связь с ККТ %1 прервана (%2): она передавала данные без остановки. Идёт "
                              "повторное подключение, как только линия затихнет.")
             : QStringLiteral("Связь с ККТ %1 потеряна (%2). Идёт повторное подключение."))
            .arg(qstrIdentifier, displayName(type)));
    // The register is looked for again off this thread; only a connection accepted in the wizard
    // or a deliberate parting ends it. One that flooded its line is joined only after the line
    // has been quiet for a while: joined at once, it would flood it again.
    boolRejoining = true;
    objUSBReconnection.rejoin(link(type), qstrIdentifier, boolFlooded ? TUSBReconnection::QuietLineMs : 0);
    // The command in flight ends now, told that the connection is being restored; so does every
    // later one until the register is back. One whose frame may have reached the register and
    // changed something there is told that its end is unknown instead.
    pLayer->linkParted(ErrorCode::ConnectionRestoring, ErrorCode::LostAfterSending);
}

void TInterfaceSwitcher::whenLayerIdle(std::function<void()> then)
{
    // The answer in flight arrives or times out within the layer's own time-out. A chain of
    // requests may send its next one a moment after an answer, so the layer must stay idle
    // for a little while before the link is let go. Looked at on a timer while the window
    // runs; a later wait takes the place of an earlier one.
    fnAfterIdle = std::move(then);
    clockIdleLimit.start();
    clockIdleQuiet.start();
    qtimerIdle.start();
    checkLayerIdle();
}

void TInterfaceSwitcher::checkLayerIdle()
{
    if (!fnAfterIdle)
    {
        qtimerIdle.stop();
        return;
    }
    const bool idle = !pLayer->isBusy() && pLayer->queuedFrames() == 0;
    if (!idle)
        clockIdleQuiet.restart();
    const bool settled = idle && clockIdleQuiet.elapsed() >= IdleSettleMs;
    if (!settled && clockIdleLimit.elapsed() <= pLayer->answerTimeout() + 1000)
        return;
    qtimerIdle.stop();
    std::function<void()> then;
    then.swap(fnAfterIdle);
    then();
}

void TInterfaceSwitcher::cancelIdleWait()
{
    qtimerIdle.stop();
    fnAfterIdle = nullptr;
}

void TInterfaceSwitcher::releaseLink(std::function<void()> then)
{
    objUSBReconnection.cancel();
    abandonConnect();
    boolRejoining = false;
    boolStarting = false;
    endRestore();
    whenLayerIdle(
        [this, then]()
        {
            TInterfaceThread* parted = link(enumType);
            disconnectInterface();
            // The port is free once the parted link's loop has ended and no try works any more.
            auto free = [this, then]()
            {
                objUSBReconnection.whenIdle(
                    [then]()
                    {
                        if (then)
                            then();
                    });
            };
            if (parted)
                parted->whenEnded(free);
            else
                free();
        });
}

void TInterfaceSwitcher::slotPrepareScan(InterfaceType type)
{
    objUSBReconnection.cancel();
    abandonConnect();
    boolRejoining = false;
    boolStarting = false;
    if (!objUSBReconnection.isIdle())
    {
        // A try cancelled just now still works on its link: the page shows its busy bar and
        // scans once the try has ended.
        qCInfo(lcInterface) << "scan of" << interfaceName(type) << "waits for the reconnection try";
        if (pWizard)
            pWizard->selectPage()->holdScan();
        objUSBReconnection.whenIdle(
            [this, type]()
            {
                slotPrepareScan(type);
                // Held again when the link in use is let go first; that resumes the scan itself.
                if (pWizard && !fnAfterIdle)
                    pWizard->selectPage()->resumeScan();
            });
        return;
    }
    qCInfo(lcInterface) << "scanning" << interfaceName(type);
    auto prepared = [this, type]()
    {
        // What the wizard's Wi-Fi page has just stored; the link is not connected any more.
        if (type == InterfaceType::WiFi)
            objWiFiThread.readSettings();
    };
    if (enumType == InterfaceType::None)
    {
        prepared();
        return;
    }
    // A scan probes ports and resets the answer parser: the link in use is let go first, once
    // the layer has nothing more in its hands, so no answer is lost. The page shows its busy
    // bar meanwhile and scans when told.
    qCInfo(lcInterface) << "letting go of" << interfaceName(enumType) << "for a scan";
    if (!fnAfterIdle)
        emit signalDisconnectFR();
    if (pWizard)
        pWizard->selectPage()->holdScan();
    whenLayerIdle(
        [this, prepared]()
        {
            if (enumType != InterfaceType::None)
            {
                if (!boolPartedForScan)
                {
                    boolPartedForScan = true;
                    enumTypeBeforeScan = enumType;
                    qstrIdentifierBeforeScan = qstrIdentifier;
                }
                disconnectInterface();
                setNoInterface();
            }
            prepared();
            if (pWizard)
                pWizard->selectPage()->resumeScan();
        });
}

void TInterfaceSwitcher::runWizard()
{
    // The tries pause while the wizard may scan their link; a cancelled wizard resumes them.
    RestoreState paused = objRestore;
    paused.quint8WiFiProtocol = objWiFiThread.getProtocol();
    paused.qstrWiFiHost = objWiFiThread.getHost();
    paused.quint16WiFiPort = objWiFiThread.getPort();
    if (enumType != InterfaceType::None)
        paused.kind = Restore::None;
    objUSBReconnection.cancel();
    abandonConnect();
    boolRejoining = false;
    boolStarting = false;
    auto* wizard = new TCommunicationWizard(wizardPreselection(), pDialogParent);
    for (InterfaceType type :
         {InterfaceType::RS232, InterfaceType::USB, InterfaceType::Ethernet, InterfaceType::WiFi})
        wizard->setLink(type, link(type));
    connect(wizard, &TCommunicationWizard::signalBeforeScan, this, &TInterfaceSwitcher::slotPrepareScan,
            Qt::DirectConnection);
    boolPartedForScan = false;
    pWizard = wizard;
    // The Wi-Fi page stores what it was left with for the scan; only a finished run with the save
    // box ticked keeps that.
    const ConnectionKeys keysBefore = ConnectionKeys::read();
    qCInfo(lcInterface) << "connection wizard opened";
    emit signalWizardCreated(wizard);

    const int outcome = wizard->exec();
    pWizard = nullptr;
    if (fnAfterIdle)
    {
        // Closed before the link in use was let go for a scan: it stays joined and the
        // background exchange, told of a parting, goes on.
        cancelIdleWait();
        if (enumType != InterfaceType::None)
            emit signalConnectFR();
    }
    if (outcome == QDialog::Accepted)
    {
        qstrPort = wizard->getPort();
        qstrDevice = wizard->getDevice();
        qstrIdentifier = wizard->getIdentifier();
        const InterfaceType type = wizard->getTypeInterface();
        const bool save = wizard->getSaveSettings();
        const bool stored = save ? SettingsKeys::saveConnection(quint8(type), qstrIdentifier)
                                 : SettingsKeys::forgetConnection();
        if (!stored && firstFailure())
            emit signalSettingsNotSaved(SettingsKeys::writeFailedText());
        qCInfo(lcInterface) << "wizard chose" << interfaceName(type) << qstrPort << qstrDevice
                            << qstrIdentifier << "saved:" << save;
        // The Wi-Fi link takes the chosen address from the store while connecting.
        connectByType(type, qstrIdentifier);
        if (!save)
        {
            // One box for one failure: a store that refused the keys above is told already.
            const QString notRestored = keysBefore.restore(2);
            if (!notRestored.isEmpty() && firstFailure())
                emit signalSettingsNotSaved(notRestored);
        }
    }
    else
    {
        const QString notRestored = keysBefore.restore();
        if (!notRestored.isEmpty() && firstFailure())
            emit signalSettingsNotSaved(notRestored);
        if (boolPartedForScan)
        {
            // Cancelled after a scan let go of the link: the register in use before is joined
            // again, with the keys it was joined with.
            qCInfo(lcInterface) << "wizard cancelled; joining the register in use before again";
            connectByType(enumTypeBeforeScan, qstrIdentifierBeforeScan);
        }
    }
    const bool resume = outcome != QDialog::Accepted && !boolPartedForScan;
    boolPartedForScan = false;
    delete wizard;
    // A link the wizard searched with and that was not joined after it has nothing to wait for.
    for (InterfaceType type :
         {InterfaceType::RS232, InterfaceType::USB, InterfaceType::Ethernet, InterfaceType::WiFi})
    {
        TInterfaceThread* searched = link(type);
        if (type != enumType && searched != pConnecting && searched->isRunning() && !searched->isOpen())
            searched->stop();
    }
    // Cancelled: the connection stays as it was, a restore under way included (its next try
    // waits for the link the wizard searched with to end).
    if (resume && enumType == InterfaceType::None && !pConnecting)
        resumeRestore(paused);
}

void TInterfaceSwitcher::holdUSBReconnection(bool boolHold)
{
    if (boolHold == boolUSBHeld)
        return;
    boolUSBHeld = boolHold;
    qCInfo(lcInterface) << (boolHold ? "USB reconnection held" : "USB reconnection released");
    if (boolHold)
    {
        if (objUSBReconnection.isRunning() && objUSBReconnection.link() == link(InterfaceType::USB))
        {
            objUSBReconnection.cancel();
            boolLostWhileHeld = true;
        }
        return;
    }
    if (boolLostWhileHeld && enumType == InterfaceType::None && !qstrIdentifier.isEmpty())
    {
        endRestore();
        beginRestore(Restore::Rejoin, InterfaceType::USB, qstrIdentifier);
        boolRejoining = true;
        setInterfaceIcon(lookingIconName());
        objUSBReconnection.rejoin(link(InterfaceType::USB), qstrIdentifier);
    }
    boolLostWhileHeld = false;
}

void TInterfaceSwitcher::usbPresence(int intPresent)
{
    // 1 present, negative: the bus could not be read; only a register surely gone is let go.
    if (intPresent != 0 || enumType != InterfaceType::USB || link(InterfaceType::USB) != &objUSBThread)
        return;
    qCInfo(lcInterface) << "USB register removed";
    // Lost as under its transfers: told, and looked for again (held for the boot loader: only noted).
    linkLost(InterfaceType::USB);
}

void TInterfaceSwitcher::usbDeviceNodesChanged()
{
    switch (enumType)
    {
    case InterfaceType::None:
        if (boolUSBHeld || pConnecting)
            break;
        // The saved USB register plugged in is joined by itself: the keys the wizard writes are
        // enough. A USB chain looked for already goes on as it was (one that flooded its line
        // still waits for the line to be quiet).
        if (SettingsKeys::hasSavedConnection() &&
            SettingsKeys::savedInterface() == quint8(InterfaceType::USB))
        {
            if (!isRestoring())
                beginRestore(Restore::DeviceChange, InterfaceType::USB, SettingsKeys::savedIdentifier());
            setInterfaceIcon(lookingIconName());
            objUSBReconnection.start();
        }
        break;
    case InterfaceType::USB:
        // The link's thread looks on the bus and reports back (usbPresence).
        if (link(InterfaceType::USB) == &objUSBThread)
            objUSBThread.checkPresence();
        break;
    default:
        break;
    }
}
