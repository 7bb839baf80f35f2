#ifndef TINTERFACESWITCHER_H
#define TINTERFACESWITCHER_H

// Which link, if any, the protocol layer is joined to: the four links, joining and parting,
// connecting to a register by interface type and identifier, the saved connection at start,
// the connection wizard and its keys, USB devices that come and go, and the interface icon.
// While no link is joined every frame of the layer comes out of signalNotConnected.
//
// Everything here runs on the GUI thread, except the USB reconnection's tries (see
// TUSBReconnection).

#include "errorcodes.h"
#include "ethernetthread.h"
#include "rs232thread.h"
#include "tusbreconnection.h"
#include "usbthread.h"
#include "wifithread.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class TCommonProtocolLayer;
class TCommunicationWizard;
class TInterfaceThread;

class TInterfaceSwitcher : public QObject
{
    Q_OBJECT
public:
    // The layer is only remembered here: the switcher may be built before it.
    explicit TInterfaceSwitcher(TCommonProtocolLayer* layer, QObject* parent = nullptr);
    ~TInterfaceSwitcher() override;

    // The window the connection wizard opens over.
    void setDialogParent(QWidget* parent) { pDialogParent = parent; }

    // At start: unconnected, then the saved connection, if any, joined off the GUI thread while
    // the window runs. A saved register that does not answer is looked for with the back-off of a
    // lost one, for about TUSBReconnection::RejoinGiveUpMinutes; a notice says so after the first
    // try, another one when it has joined or when the search has given up.
    void startSavedConnection();
    // Parts the current link and asks that link's thread to connect to the register with this
    // identifier; the link is joined when it reports success, and signalConnectFinished tells
    // the end either way. None leaves the program unconnected at once (and tells nothing).
    void connectByType(InterfaceType type, const QString& qstrID);
    // A connect asked for by connectByType has not reported yet.
    bool isConnecting() const { return pConnecting != nullptr; }
    // Runs the connection wizard and connects to its choice.
    void runWizard();
    // The system reports a change of device nodes.
    void usbDeviceNodesChanged();
    // Parts the joined link once the layer has nothing in its hands (its port is free after),
    // then calls `then`; the window runs meanwhile.
    void releaseLink(std::function<void()> then);
    // Interface type 0: every frame of the layer ends in signalNotConnected.
    void setNoInterface();
    // Stops the reconnection and every link, for good; while the layer still lives.
    void shutdown();

    // A saved connection is being restored, or a register connected to, while no link is joined:
    // the start-up try, the tries after a loss or a device change, a connect under way. A
    // cancelled wizard leaves it going on.
    bool isRestoring() const { return enumType == InterfaceType::None && objRestore.kind != Restore::None; }
    // The register being restored was joined and lost (not only not yet reached).
    bool restoringLost() const { return objRestore.kind == Restore::Rejoin; }
    // It was let go because it sent without end.
    bool restoringFlooded() const { return restoringLost() && objRestore.boolFlooded; }
    InterfaceType restoringType() const { return objRestore.type; }
    QString restoringIdentifier() const { return objRestore.id; }

    // Why no link is joined though a register was chosen, while nothing restores it.
    enum class Unjoined : quint8
    {
        None,
        // The saved register did not answer at start.
        NotReachedAtStart,
        // The register asked for did not answer (a connect, or the saved USB one after a device change).
        NotReached,
        // Lost and not found again by the whole chain of tries.
        NotFoundAgain
    };
    Unjoined unjoinedReason() const
    {
        return enumType == InterfaceType::None && !isRestoring() ? objUnjoined.why : Unjoined::None;
    }
    InterfaceType unjoinedType() const { return objUnjoined.type; }
    QString unjoinedIdentifier() const { return objUnjoined.id; }
    // Counts the restores begun and the unjoined states entered: each gets a number of its own.
    quint32 restoreNumber() const { return quint32RestoreNumber; }

    InterfaceType interfaceType() const { return enumType; }
    // "NONE", "RS-232", "USB", "ETHERNET", "WI-FI".
    static QString interfaceName(InterfaceType type);
    // The name the person reads in boxes, notices and the wizard: "RS-232", "USB", "Ethernet", "Wi-Fi".
    static QString displayName(InterfaceType type);
    // The interface item's mark while the register chosen is looked for (the grey plug: given up).
    static QString lookingIconName();
    QString connectedPort() const { return qstrPort; }
    QString connectedDevice() const { return qstrDevice; }
    QString connectedIdentifier() const { return qstrIdentifier; }
    // The interface item's icon follows the state; the key names the image.
    QString interfaceIconName() const { return qstrInterfaceIcon; }

    TInterfaceThread* link(InterfaceType type) const { return apLinks[int(type)]; }
    // Puts another link in the place of one type's own (a stand-in link drives the shell in
    // tests); before anything is joined.
    void setLink(InterfaceType type, TInterfaceThread* link);
    USBThread* usbThread() { return &objUSBThread; }
    RS232Thread* rs232Thread() { return &objRS232Thread; }
    EthernetThread* ethernetThread() { return &objEthernetThread; }
    WiFiThread* wifiThread() { return &objWiFiThread; }
    TUSBReconnection* usbReconnection() { return &objUSBReconnection; }

public slots:
    // While the register's firmware is installed its USB device gives way to the boot loader: no
    // reconnection claims the bus. Released, a register lost meanwhile is looked for again.
    void holdUSBReconnection(bool boolHold);
    // Before a scan of the wizard: lets go of the link in use, once the command in flight is
    // answered; for Wi-Fi the link takes the values the wizard's Wi-Fi page has just stored.
    void slotPrepareScan(InterfaceType type);

signals:
    void signalConnectFR();
    void signalDisconnectFR();
    // A connect asked for by connectByType is over: joined, or left unconnected.
    void signalConnectFinished(bool boolJoined);
    // A frame of the layer while no link is joined.
    void signalNotConnected(QByteArray& qba);
    void signalIconChanged(const QString& qstrName);
    // A notice for the user about the connection (shown once, not as a modal box).
    void signalNotice(const QString& qstrText);
    // The connection wizard is about to run (tests and the shell's own helpers hook in here).
    void signalWizardCreated(QWidget* wizard);
    // A joined link was parted: nothing waits on its commands any more.
    void signalLinkParted();
    // The connection keys could not be written; the text says what to do.
    void signalSettingsNotSaved(const QString& qstrText);

private:
    // How a restore goes on (see isRestoring).
    enum class Restore : quint8
    {
        None,
        // The saved register at start, looked for as a lost one is until it answers or the
        // search gives up.
        StartTry,
        // A register lost under its joined link, tried again with a back-off.
        Rejoin,
        // The saved USB register after a device change.
        DeviceChange,
        // A connect asked for by connectByType.
        Connect
    };
    struct RestoreState
    {
        Restore kind = Restore::None;
        InterfaceType type = InterfaceType::None;
        QString id;
        // A Rejoin of a register let go because it sent without end.
        bool boolFlooded = false;
        // The Wi-Fi link's address, which a wizard's scan replaces.
        quint8 quint8WiFiProtocol = 0;
        QString qstrWiFiHost;
        quint16 quint16WiFiPort = 0;
    };
    // A new restore: commands meanwhile are told of it, once for each.
    void beginRestore(Restore kind, InterfaceType type, const QString& qstrID);
    void endRestore() { objRestore.kind = Restore::None; }
    // Nothing restores the register any more: commands are told why it is not joined.
    void setUnjoined(Unjoined why, InterfaceType type, const QString& qstrID);
    // After a cancelled wizard: the restore it paused goes on where it was.
    void resumeRestore(const RestoreState& paused);
    // The interface the wizard shows first.
    int wizardPreselection() const;

    void slotLinkFlooded();
    void joinInterface(InterfaceType type);
    // Parts the joined link: its connections go, its loop stops, the layer writes its commands
    // off with the code given.
    void disconnectInterface(quint16 quint16Error = ErrorCode::InterfaceNotConnected);
    // The same without the write-off, which the caller makes once its own state is set; false
    // when no link was joined.
    bool partInterface();
    void setInterfaceIcon(const QString& qstrName);
    // A register not found over RS-232 where another program holds ports: the text that names
    // them; empty otherwise.
    QString busyPortsText(InterfaceType type);
    // What the start-up search tells the person: the ports other programs hold, or the text with
    // the saved register (%1), its link (%2) and how long the search goes on (%3, minutes).
    QString startNotice(const QString& qstrText);
    // Port, equipment and identifier of the joined register, from the link's device list.
    void copyDeviceStrings(TInterfaceThread* joined);
    // Calls `then` once the layer has been idle for IdleSettleMs, or after its answer time-out
    // and a second more; returns at once. A later call takes the place of an earlier one.
    void whenLayerIdle(std::function<void()> then);
    void checkLayerIdle();
    void cancelIdleWait();
    // Every own or set link's connect reports reach connectDone.
    void watchConnects(TInterfaceThread* watched);
    // GUI thread: what a link's thread reports about a connect asked of it.
    void connectDone(TInterfaceThread* reporting, quint32 quint32Ticket, int intResult);
    // Forgets the connect under way, if any; its link ends it after the probe in hand.
    void abandonConnect();
    void joinFoundUSB();
    // The USB link's answer to a presence check after a device change.
    void usbPresence(int intPresent);
    // The joined link lost its register under it.
    void linkLost(InterfaceType type);
    // Parts the link that lost its register (or met a flood) and looks for the register again;
    // the person is told, and the commands the link held end.
    void loseLink(InterfaceType type, bool boolFlooded);
    // The chain found nothing.
    void rejoinGaveUp();
    // A try of the chain found nothing; more follow.
    void tryFailed();

    TCommonProtocolLayer* pLayer;
    QPointer<QWidget> pDialogParent;
    // The connected register: port, equipment, identifier; and the interface type.
    QString qstrPort;
    QString qstrDevice;
    QString qstrIdentifier;
    InterfaceType enumType = InterfaceType::None;
    USBThread objUSBThread;
    RS232Thread objRS232Thread;
    EthernetThread objEthernetThread;
    WiFiThread objWiFiThread;
    TUSBReconnection objUSBReconnection;
    // The link of each type, the own ones unless set otherwise; none at None.
    TInterfaceThread* apLinks[5] = {};

    QMetaObject::Connection qconnNotConnected;
    QMetaObject::Connection qconnFlooded;
    QMetaObject::Connection qconnLost;
    // The layer's silent time-outs while joined over UDP or RS-232 (see joinInterface).
    QMetaObject::Connection qconnSilent;
    QString qstrInterfaceIcon;

    // The connect under way (GUI thread): its link, type, identifier and ticket.
    TInterfaceThread* pConnecting = nullptr;
    InterfaceType enumConnecting = InterfaceType::None;
    QString qstrConnectingID;
    quint32 quint32ConnectTicket = 0;

    // The idle wait of the layer (GUI thread): what follows it, its clocks and its look timer.
    static constexpr int IdleSettleMs = 100;
    static constexpr int IdleLookMs = 20;
    std::function<void()> fnAfterIdle;
    QElapsedTimer clockIdleLimit;
    QElapsedTimer clockIdleQuiet;
    QTimer qtimerIdle;
    // The wizard while it runs: its device page scans once the link in use is let go.
    QPointer<TCommunicationWizard> pWizard;

    // The link given up for a scan of the wizard, joined again when the wizard is cancelled.
    bool boolPartedForScan = false;
    InterfaceType enumTypeBeforeScan = InterfaceType::None;
    QString qstrIdentifierBeforeScan;
    // A lost register is being looked for again: its return is told once.
    bool boolRejoining = false;
    // The saved register is being looked for since the start; whether its first try's failure was told.
    bool boolStarting = false;
    bool boolStartTold = false;
    // What is being restored (GUI thread), and the number of the restore.
    RestoreState objRestore;
    quint32 quint32RestoreNumber = 0;
    // Why the chosen register is not joined (GUI thread); None once anything is restored or joined.
    struct UnjoinedState
    {
        Unjoined why = Unjoined::None;
        InterfaceType type = InterfaceType::None;
        QString id;
    };
    UnjoinedState objUnjoined;
    // The interface last joined: the wizard opens on it while nothing is joined.
    InterfaceType enumLastJoined = InterfaceType::None;
    // See holdUSBReconnection.
    bool boolUSBHeld = false;
    bool boolLostWhileHeld = false;
};

#endif // TINTERFACESWITCHER_H
