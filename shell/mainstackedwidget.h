#ifndef MAINSTACKEDWIDGET_H
#define MAINSTACKEDWIDGET_H

// The page stack: the main window's central widget and the owner of the running system - the
// protocol layer, the error table, the command objects and tasks, the popup, the two common
// dialogs and the 41 pages. It turns the layer's progress into the command-in-progress dialog,
// routes every error and information text to the error table, shows pages and notifications,
// opens the documentation address and hands the connected register over to nakopa.

#include "ethernetthread.h"
#include "formprogramsettings.h"
#include "lsrecords.h"
#include "rs232thread.h"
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
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "terror.h"
#include "tfeedandcutreceipt.h"
#include "tgetsettings.h"
#include "tinitfn.h"
#include "tinputcash.h"
#include "tlastreportegais.h"
#include "topenshift.h"
#include "toutputcash.h"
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
#include "tunused.h"
#include "twriteticketfromofd.h"
#include "usbthread.h"
#include "wifithread.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPointer>
#include <QQueue>
#include <QStackedWidget>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>

class OSDPretty;
class QThread;
class QAbstractButton;
class TActionBox;
class TActionLabel;
class TDialogCommandIsExecuted;
class TDialogErrorCR;

class MainStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    enum PageIndex
    {
        MainPage = 0,
        OpenShiftPage = 1,
        CloseShiftPage = 2,
        ReceiptPage = 3,
        MultiAgentsPage = 4,
        SetDateTimePage = 5,
        EmailPage = 6,
        PrintFilePage = 7,
        CustomerDisplayPage = 8,
        InfoAndResourcePage = 9,
        SetCRNumberPage = 10,
        SetParametersPage = 11,
        CutterPage = 12,
        CashDrawerPage = 13,
        PrintArchiveRegistrationPage = 14,
        PrintShiftEKLZPage = 15,
        ProgramSettingsPage = 16,
        AboutPage = 17,
        PrintBarCodePageEAN13 = 18,
        PrintBarCodePageEAN8 = 19,
        PrintBarCodePageUPCA = 20,
        AgentPage = 21,
        PrintBarCode39Page = 22,
        SetKPPPage = 23,
        ReportEGAISPage = 24,
        ShortCorrectionPage = 25,
        SetAddressOFDPage = 26,
        PrintQRCodePage = 27,
        ExtCorrectionPage = 28,
        PrintBufferDocumentFNPage = 29,
        ReadArchiveDocumentPage = 30,
        SetGraphicClichePage = 31,
        InputCashPage = 32,
        OutputCashPage = 33,
        CountersPage = 34,
        SoftwareUpdatePage = 35,
        UpdateParametersPage = 36,
        BackupPage = 37,
        AboutProgrammPage = 38,
        MultiAgentsCorrectionPage = 39,
        AgentCorrectionPage = 40,
        PageCount = 41
    };
    // The object names of the pages in stack order.
    static const char* const PageNames[PageCount];

    // Session numbers of the stack's own requests.
    enum Session : quint16
    {
        SessionEmailAccount = 26,
        SessionStatusFN = 38,
        SessionDocumentation = 79
    };

    explicit MainStackedWidget(QWidget* parent = nullptr);
    ~MainStackedWidget() override;

    // Inline, so that pages and document objects can use it without linking the shell.
    FormProgramSettings* getProgramSettingsPage() const
    {
        return static_cast<FormProgramSettings*>(widget(ProgramSettingsPage));
    }
    QWidget* page(int index) const { return widget(index); }

    // Interface state (the links join and part the layer here).
    void initInterface();
    quint8 getTypeInterface() const { return quint8TypeInterface; }
    // Parts the current link and connects to the register with this identifier over link type
    // (1 RS-232, 2 USB, 3 Ethernet, 4 Wi-Fi; 0 leaves the program unconnected); true when joined.
    bool connectByType(quint8 quint8Type, const QString& qstrID);
    QString connectedPort() const { return qstrPort; }
    QString connectedDevice() const { return qstrDevice; }
    QString connectedIdentifier() const { return qstrIdentifier; }
    // The interface item's icon follows the state; the key names the image (empty while connecting).
    QString interfaceIconName() const { return qstrInterfaceIcon; }

    USBThread* usbThread() { return &objUSBThread; }
    RS232Thread* rs232Thread() { return &objRS232Thread; }
    USBThread* usbLink() { return &objUSBThread; }
    RS232Thread* rs232Link() { return &objRS232Thread; }
    EthernetThread* ethernetLink() { return &objEthernetThread; }
    WiFiThread* wifiLink() { return &objWiFiThread; }
    // The document object that cancels a document left open in the ФН (owner id 5).
    TDocument* stackDocument() { return &objDocumentStack; }
    // Empties the layer and tells every command object that what it sent will get no answer.
    void abandonCommands();
    EthernetThread* ethernetThread() { return &objEthernetThread; }
    WiFiThread* wifiThread() { return &objWiFiThread; }
    TError* errorTable() { return &objError; }
    TargetTestCR* targetTestCR() { return &objTargetTestCR; }
    TargetInitFN* targetInitFN() { return &objTargetInitFN; }
    TargetPrintLogo* targetPrintLogo() { return &objTargetPrintLogo; }
    TargetShiftReport* targetShiftReport() { return &objTargetShiftReport; }
    TargetCalculationReport* targetCalculationReport() { return &objTargetCalculationReport; }
    TargetReadMessageForOFD* targetReadMessageForOFD() { return &objTargetReadMessageForOFD; }
    // Every command object that the layer answers, in member order.
    const QList<TProtocol*>& commandObjects() const { return qlistCommands; }
    // Whether the USB reconnection is waiting for its next try or trying now.
    bool isUSBReconnectRunning() const { return boolUSBChain; }
    // Whether a try is under way on its own thread right now.
    bool isUSBAttemptInProgress() const;
    void setUSBRetryInterval(int milliseconds) { qtimerUSBRetry.setInterval(milliseconds); }

    TCommonProtocolLayer* protocolLayer() { return &objProtocolLayer; }
    TDialogCommandIsExecuted* commandDialog() const { return pDialogCommandIsExecuted; }
    TDialogErrorCR* pauseDialog() const { return pDialogErrorCR; }
    OSDPretty* popup() const { return pOSDPretty; }

    // The e-mail account as last read from the register (parameters 70 to 76).
    struct EmailAccount
    {
        QString host;
        quint16 port = 0;
        bool ssl = false;
        QString user;
        QString password;
        QString sender;
        QString subject;
    };
    const EmailAccount& emailAccount() const { return objEmail; }

    // The four task-panel items whose icons the stack changes; set by the task panel.
    void setTaskPanelItems(QAbstractButton* interfaceItem, QAbstractButton* initFNItem,
                           QAbstractButton* firmwareUpdateItem, QAbstractButton* aboutProgramItem);

signals:
    void signalGetTypeInterface(quint16 quint16Session, quint8 quint8Type);
    void signalGetNameInterface(quint16 quint16Session, QString qstrName);
    void signalECRStatus(quint16 quint16ECRStatus);
    void signalPrinterStatus(quint8 quint8PrinterStatus);
    void signalInformation(QString& qstrInformation);
    void signalError(quint16 quint16Error);
    void signalError(QString qstrError);
    void signalExError(QString qstrText, quint16 quint16Error);
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalConnectFR();
    void signalDisconnectFR();
    void signalUpdateSettingsOFD();
    void signalFindAppUpdate();
    void signalCancelReceipt();
    void signalCurrentIndexBaudRate(quint16 quint16Session, int intIndex);
    // The connection wizard is about to run (tests and the shell's own helpers hook in here).
    void signalWizardCreated(QWidget* wizard);

public slots:
    void slotGoToMainPage();
    void slotShowPage(int intIndex);

    void slotStartUpload();
    void slotStopUpload();
    void slotCommandIsExecuted();
    void slotNoEvents();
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

    void slotOSD(QString& qstrText);
    // The joined link met a peer that floods it.
    void slotLinkFlooded();
    // The background ОФД exchange's ticket was refused by the register: told in the popup.
    void slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer);
    void slotNotificationUpdate();
    void slotNotificationNotUpdate();
    void slotNotificationUpdateApp();
    void slotNotificationNotUpdateApp();

    void slotIPSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPortSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotSSLSMTP(quint16 quint16Session, quint16 quint16Value);
    void slotUserSMTP(quint16 quint16Session, QString& qstrValue);
    void slotPasswordSMTP(quint16 quint16Session, QString& qstrValue);
    void slotAddressEmail(quint16 quint16Session, QString& qstrValue);
    void slotSubjectEmail(quint16 quint16Session, QString& qstrValue);
    void slotUpdateSettingsEmail();

    void slotGetDocuments();
    void slotGetDocumentationServer(quint16 quint16Session, QString& qstrValue);

    void slotServiceFN();

    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);

    void slotGoToSelectInterface();
    void slotUSBDeviceNodesChanged();
    void slotReconnectUSB();
    void slotGetTypeInterface(quint16 quint16Session);
    void slotGetNameInterface(quint16 quint16Session);
    void slotGetCurrentIndexBaudRate(quint16 quint16Session);
    void slotSetNewBaudRate(int intIndex);

    void slotInspectorMode(int intState);

private:
    void createPages();
    void connectPageSignals(QObject* page);
    // The command triple: requests to the layer, its answers back, errors to the stack.
    void joinCommand(TProtocol* object);
    void joinDocument(TDocumentFN* object);
    void connectCoreCommands();

    // Wiring, called once by the constructor in this order.
    void connectStatusSignals();
    void buildTaskPanel();
    void connectAboutPage();
    void connectOpenShiftPage();
    void connectCloseShiftPage();
    void connectShiftReport();
    void connectCountersPage();
    void connectReceiptPage();
    void connectMultiAgentsPage();
    void connectAgentPage();
    void connectShortCorrectionPage();
    void connectExtCorrectionPage();
    void connectInputCashPage();
    void connectOutputCashPage();
    void connectSetDateTimePage();
    void connectEmailPage();
    void connectPrintFilePage();
    void connectCustomerDisplayPage();
    void connectInfoAndResourcePage();
    void connectSetCRNumberPage();
    void connectSetParametersPage();
    void connectTestCR();
    void connectCutterPage();
    void connectCashDrawerPage();
    void connectPrintArchiveRegistrationPage();
    void connectCalculationReport();
    void connectPrintArchiveDocumentPage();
    void connectPrintBufferDocumentPage();
    void connectReadArchiveDocumentPage();
    void connectInitFN();
    void connectReadMessageForOFD();
    void connectProgramSettingsPage();
    void connectPrintBarCodeEAN13Page();
    void connectPrintBarCodeEAN8Page();
    void connectPrintBarCodeUPCAPage();
    void connectPrintBarCode39Page();
    void connectPrintQRCodePage();
    void connectPrintLogo();
    void connectSetKPPPage();
    void connectReportEGAISPage();
    void connectSetAddressOFDPage();
    void connectSetGraphicClichePage();
    void connectSoftwareUpdatePage();
    void connectUpdateParametersPage();
    void connectBackupPage();
    void connectAboutProgrammPage();
    void connectMultiAgentsCorrectionPage();
    void connectAgentCorrectionPage();

    // Task panel.
    TActionBox* actionBox(const char* name) const;
    void applyInspectorMode(int intState);
    // An item that opens a page through the page's own slotGoToPage(); disabled while the page
    // at that index is not built yet.
    void joinPageItem(TActionLabel* item, int intIndex);

    // Interface switching.
    TInterfaceThread* link(quint8 quint8Type);
    void joinInterface(quint8 quint8Type);
    void setInterfaceIcon(const QString& qstrName);
    // Port, equipment and identifier of the joined register, from the link's device list.
    void copyDeviceStrings(TInterfaceThread* joined);
    // Lets go of the link before the wizard scans: the command in flight is answered first.
    void slotPrepareScan();
    void waitForIdleLayer();
    // USB reconnection: one chain of tries at a time, each try off the GUI thread.
    void startUSBChain();
    void cancelUSBChain();
    void finishUSBAttempt();
    // The end of a piece of device work: the dialog closes and the controls that wait for it learn so.
    void endOfWork();
    void setNoInterface();
    // Parts the joined link: its connections go, its loop stops, the layer forgets its frames.
    void disconnectInterface();

    EmailAccount objEmail;
    OSDPretty* pOSDPretty = nullptr;
    QString qstrPort;
    QString qstrDevice;
    QString qstrIdentifier;
    quint8 quint8TypeInterface = 0;
    USBThread objUSBThread;
    RS232Thread objRS232Thread;
    EthernetThread objEthernetThread;
    WiFiThread objWiFiThread;
    TCommonProtocolLayer objProtocolLayer;
    TError objError;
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
    TUnused objUnused;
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
    QMetaObject::Connection qconnNotConnected;
    QVector<QMetaObject::Connection> qvecLinkConnections;
    QString qstrInterfaceIcon;

    // The link given up for a scan of the wizard, joined again when the wizard is cancelled.
    bool boolPartedForScan = false;
    quint8 quint8TypeBeforeScan = 0;
    QString qstrIdentifierBeforeScan;

    int intUSBRetryCount = 0;
    bool boolUSBChain = false;
    QTimer qtimerUSBRetry;
    QThread* pUSBAttempt = nullptr;
    std::atomic<int> atomicUSBResult{-1};
};

#endif // MAINSTACKEDWIDGET_H
