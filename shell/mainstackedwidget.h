#ifndef MAINSTACKEDWIDGET_H
#define MAINSTACKEDWIDGET_H

// The page stack: the main window's central widget and the owner of the running system - the
// protocol layer, the error table, the command objects and tasks, the popup, the two common
// dialogs and the 41 pages. It turns the layer's progress into the command-in-progress dialog,
// routes every error and information text to the error table, shows pages and notifications,
// opens the documentation address and hands the connected register over to nakopa.
//
// Its other concerns live in their own classes: the links and which one is joined
// (TInterfaceSwitcher, with the USB reconnection TUSBReconnection), what the person is told
// about the connection (TConnectionNotices), the main page's task panel
// (TTaskPanel) and the wiring of pages and tasks to their command objects (TStackWiring).

#include "formprogramsettings.h"
#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tabout.h"
#include "targetcalculationreport.h"
#include "targetinitfn.h"
#include "targetprintlogo.h"
#include "targetreadmessageforofd.h"
#include "targetshiftreport.h"
#include "targettestcr.h"
#include "tcalculationreport.h"
#include "tcashdrawer.h"
#include "tcloseshift.h"
#include "tcommonprotocollayer.h"
#include "tconnectionnotices.h"
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "terror.h"
#include "tfeedandcutreceipt.h"
#include "tgetsettings.h"
#include "tinitfn.h"
#include "tinputcash.h"
#include "tinterfaceswitcher.h"
#include "tlastreportegais.h"
#include "tmailsender.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tprintarchivedocumentfn.h"
#include "tprintarchiveregistration.h"
#include "tprintbarqrcode.h"
#include "tprintbufferdocumentfn.h"
#include "treadarchivedocumentfn.h"
#include "treadmessageforofd.h"
#include "treportegais.h"
#include "tsettings.h"
#include "tshiftreportfn.h"
#include "tshortcorrection.h"
#include "ttestcr.h"
#include "twriteticketfromofd.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <QVector>

#include <functional>
#include <memory>

class OSDPretty;
class TDialogCommandIsExecuted;
class TDialogErrorCR;
class TStackWiring;
class TTaskPanel;

class MainStackedWidget : public TPageStack
{
    Q_OBJECT
public:
    // The pages: those of the page libraries' registries and the main page (TPageStack::PageIndex).
    static const TPageRegistry& pageRegistry();
    // The number of pages, and their object names in stack order.
    static int pageCount() { return pageRegistry().count(); }
    struct Names
    {
        const char* operator[](int index) const;
    };
    static const Names PageNames;

    // Session numbers of the stack's own requests.
    enum Session : quint16
    {
        SessionEmailAccount = SessionNumbers::StackEmailAccount,
        SessionStatusFN = SessionNumbers::StackStatusFN,
        SessionDocumentation = SessionNumbers::StackDocumentation
    };

    explicit MainStackedWidget(QWidget* parent = nullptr);
    ~MainStackedWidget() override;

    FormProgramSettings* getProgramSettingsPage() const
    {
        return static_cast<FormProgramSettings*>(page(ProgramSettingsPage));
    }
    // The page at this index, built (and joined) first when it was not yet.
    QWidget* page(int index) const;

    // For the program itself: stacks built after this hold only the main page (with its items and
    // the connection state) until the window is on screen; the rest follows in pieces between
    // events (buildInTurns), or at once when asked for. Off by default.
    static void setPagesAfterExposure(bool on);
    // Builds what is left, one page (or dialog, or wiring row) per turn of the event loop, so
    // that the window answers meanwhile; then calls whenBuilt (at once when all is built).
    void buildInTurns(std::function<void()> whenBuilt);
    // Builds the pages not built yet and makes the rest of the wiring, at once.
    void completeBuild() const;
    bool isBuilt() const { return !pWiring; }
    // Whether the page at this index has been built (the others hold their place empty).
    bool isPageBuilt(int index) const;

    // Interface state: the links, and which one the layer is joined to. The saved connection,
    // if any, joined off the GUI thread while the window runs (TInterfaceSwitcher).
    void startSavedConnection();
    // 0 none, 1 RS-232, 2 USB, 3 Ethernet, 4 Wi-Fi.
    quint8 getTypeInterface() const { return quint8(objInterfaceSwitcher.interfaceType()); }
    // Parts the current link and connects to the register with this identifier over link type
    // (0 leaves the program unconnected, above 4 does nothing); the link's thread connects and
    // the switcher's signalConnectFinished tells the end.
    void connectByType(quint8 quint8Type, const QString& qstrID);
    QString connectedPort() const { return objInterfaceSwitcher.connectedPort(); }
    QString connectedDevice() const { return objInterfaceSwitcher.connectedDevice(); }
    QString connectedIdentifier() const { return objInterfaceSwitcher.connectedIdentifier(); }
    QString interfaceIconName() const { return objInterfaceSwitcher.interfaceIconName(); }
    TInterfaceSwitcher* interfaceSwitcher() { return &objInterfaceSwitcher; }

    // The document object that cancels a document left open in the ФН (owner id 5).
    TDocument* stackDocument() { return &objDocumentStack; }
    // Empties the layer and tells every command object that what it sent will get no answer.
    void abandonCommands();
    TError* errorTable() { return &objError; }
    TargetTestCR* targetTestCR() { return &objTargetTestCR; }
    TargetInitFN* targetInitFN() { return &objTargetInitFN; }
    TargetPrintLogo* targetPrintLogo() { return &objTargetPrintLogo; }
    TargetShiftReport* targetShiftReport() { return &objTargetShiftReport; }
    TargetCalculationReport* targetCalculationReport() { return &objTargetCalculationReport; }
    TargetReadMessageForOFD* targetReadMessageForOFD() { return &objTargetReadMessageForOFD; }
    // Every command object that the layer answers, in member order.
    const QList<TProtocol*>& commandObjects() const { return qlistCommands; }
    TTaskPanel* taskPanel() const { return pTaskPanel; }

    TCommonProtocolLayer* protocolLayer() { return &objProtocolLayer; }
    TDialogCommandIsExecuted* commandDialog() const { return pDialogCommandIsExecuted; }
    TDialogErrorCR* pauseDialog() const;
    OSDPretty* popup() const;

    // The e-mail account as last read from the register (parameters 70 to 76).
    using EmailAccount = TMailSender::Account;
    const EmailAccount& emailAccount() const { return objEmail; }

    // The four task-panel items whose icons the stack changes; set by the task panel.
    void setTaskPanelItems(QAbstractButton* interfaceItem, QAbstractButton* initFNItem,
                           QAbstractButton* firmwareUpdateItem, QAbstractButton* aboutProgramItem);

signals:
    void signalGetNameInterface(quint16 quint16Session, QString qstrName);
    void signalInformation(QString& qstrInformation);
    void signalError(quint16 quint16Error);
    void signalError(QString qstrError);
    void signalExError(QString qstrText, quint16 quint16Error);
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalConnectFR();
    void signalDisconnectFR();
    void signalCancelReceipt();
    void signalCurrentIndexBaudRate(quint16 quint16Session, int intIndex);

public slots:
    void slotGoToMainPage();
    void slotShowPage(int intIndex);

    void slotStartUpload();
    void slotStopUpload();
    void slotCommandIsExecuted();
    void slotNoEvents() override;
    void slotNoEvents(quint16 quint16Error);

    void slotErrorExecuted(quint8 quint8Status);
    void slotNoErrors();
    void slotAbort();
    void slotRetry();

    void slotError(quint16 quint16Error);
    void slotError(quint16 quint16Error, QByteArray& qbaAnswer);
    void slotError(QString qstr);
    void slotInformation(QString& qstr);
    void slotInterfaceNotConnected(QByteArray& qba);

    void slotOSD(QString& qstrText) override;
    // The background ОФД exchange's ticket was refused by the register: told in the popup.
    void slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer);
    void slotNotificationUpdate() override;
    void slotNotificationNotUpdate() override;
    void slotNotificationUpdateApp() override;
    void slotNotificationNotUpdateApp() override;

    void slotIPSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPortSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotSSLSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotUserSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPasswordSMTP(quint16 quint16Session, QString& qstrValue);
    void slotAddressEmail(quint16 quint16Session, QString& qstrValue);
    void slotSubjectEmail(quint16 quint16Session, QString& qstrValue);
    void slotUpdateSettingsEmail() override;
    // Sends a receipt's text to the buyer's addresses through the account above.
    void slotEmail(QString& qstrEmail, QString& qstrMessage);

    void slotGetDocuments();
    void slotGetDocumentationServer(quint16 quint16Session, QString& qstrValue);

    void slotServiceFN();

    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);

    void slotGoToSelectInterface();
    void slotUSBDeviceNodesChanged();
    void slotReconnectUSB();
    void slotGetTypeInterface(quint16 quint16Session) override;
    void slotGetNameInterface(quint16 quint16Session);
    void slotGetCurrentIndexBaudRate(quint16 quint16Session);
    void slotSetNewBaudRate(int intIndex) override;

    void slotInspectorMode(int intState) override;
    void slotHoldUSBReconnection(bool boolHold) override;

private:
    // The wiring reaches the command objects and the joins below.
    friend class TStackWiring;

    void createPages();
    // The pages after the main page, in stack order.
    void addPages();
    // In place of its placeholder; the page itself when built already.
    QWidget* buildPage(int index);
    // Wiring rows through the page's own (building their pages); all of them for -1.
    void wireThrough(int index);
    // One piece of the build; the next follows in the next turn of the event loop.
    void buildNextPiece();
    // After the last row: the update check, then what waited for the whole stack.
    void finishBuild();
    void createPopup();
    // With its two joins to the stack.
    void createPauseDialog();
    void connectPageSignals(QObject* page);
    // The command triple: requests to the layer, its answers back, errors to the stack; document
    // objects also report the details of a refusal. Once per object.
    void joinCommand(TProtocol* object) override;
    void routeErrors(TDocumentOutcome* outcome, TProtocol* document) override;
    void connectCoreCommands();
    // The second row of the wiring: the task panel's boxes and items.
    void buildTaskPanel();
    // The end of a piece of device work: the dialog closes and the controls that wait for it learn so.
    void endOfWork();
    // A link was parted: the dialogs that wait on its commands close.
    void closeLinkDialogs();

    // The main page (stack index 0), owned by the stack as its page.
    TTaskPanel* pTaskPanel = nullptr;
    EmailAccount objEmail;
    OSDPretty* pOSDPretty = nullptr;
    // The connected register, its interface type and the four links; built before the layer,
    // which it only remembers until it joins a link.
    TInterfaceSwitcher objInterfaceSwitcher;
    TCommonProtocolLayer objProtocolLayer;
    TError objError;
    TConnectionNotices objConnectionNotices;
    QPointer<QAbstractButton> pItemInterface;
    QPointer<QAbstractButton> pItemInitFN;
    QPointer<QAbstractButton> pItemFirmwareUpdate;
    QPointer<QAbstractButton> pItemAboutProgram;

    // Device command objects: plain members, created with the stack.
    TAbout objAbout;
    TOpenShift objOpenShift;
    TCloseShift objCloseShift;
    TDocument objDocumentStack;
    TDocument objDocumentReceipt;
    TDocumentAllAgent objDocumentAgent;
    TDocument objDocumentMultiAgents;
    TDocument objDocumentCorrection;
    TDocumentAllAgent objDocumentAgentCorrection;
    TDocument objDocumentMultiAgentsCorrection;
    TShortCorrection objShortCorrection;
    TGetSettings objGetSettings;
    TSettings objSettings;
    TTestCR objTestCR;
    TFeedAndCutReceipt objFeedAndCutReceipt;
    TCashDrawer objCashDrawer;
    TPrintArchiveRegistration objPrintArchiveRegistration;
    TReadMessageForOFD objReadMessageForOFD;
    // For the background ОФД task, the text-file printing page and the customer display page.
    TWriteTicketFromOFD objWriteTicketOFD;
    TWriteTicketFromOFD objWriteTicketPrintFile;
    TWriteTicketFromOFD objWriteTicketDisplay;
    TCalculationReport objCalculationReport;
    TargetCalculationReport objTargetCalculationReport;
    TInitFN objInitFN;
    TReportEGAIS objReportEGAIS;
    TLastReportEGAIS objLastReportEGAIS;
    TPrintArchiveDocumentFN objPrintArchiveDocumentFN;
    TReadArchiveDocumentFN objReadArchiveDocumentFN;
    TPrintBufferDocumentFN objPrintBufferDocumentFN;
    TPrintBarQRCode objPrintBarQRCode;
    TargetReadMessageForOFD objTargetReadMessageForOFD;
    TargetTestCR objTargetTestCR;
    TargetPrintLogo objTargetPrintLogo;
    TargetShiftReport objTargetShiftReport;
    TargetInitFN objTargetInitFN;
    TShiftReportFN objShiftReportFN;

    TDialogCommandIsExecuted* pDialogCommandIsExecuted = nullptr;
    TDialogErrorCR* pDialogErrorCR = nullptr;

    TInputCash objInputCash;
    TOutputCash objOutputCash;

    QList<TProtocol*> qlistCommands;

    static bool boolPagesAfterExposure;
    // The wiring still to be made while the stack is built in pieces; null once all is built.
    // Its rows run in their fixed order, each building its page first.
    std::unique_ptr<TStackWiring> pWiring;
    // The empty widgets that hold the places of pages not yet built.
    QVector<QWidget*> qvecPlaceholders;
    // Set while a piece of the build runs: a page asked for meanwhile is built alone.
    bool boolBuilding = false;
    bool boolTurnsStarted = false;
    // A register joined before the stack was whole, not yet told to the background exchange.
    bool boolJoinedWhileBuilding = false;
    std::function<void()> fnWhenBuilt;
};

#endif // MAINSTACKEDWIDGET_H
