#ifndef MAINSTACKEDWIDGET_H
#define MAINSTACKEDWIDGET_H

// The page stack: the main window's central widget and the owner of the running system - the
// protocol layer, the error table, the command objects and tasks, the popup, the two common
// dialogs and the 41 pages. It turns the layer's progress into the command-in-progress dialog,
// routes every error and information text to the error table, shows pages and notifications,
// opens the documentation address and hands the connected register over to nakopa.
//
// Its other concerns live in their own classes: the links and which one is joined
// (TInterfaceSwitcher, with the USB reconnection TUSBReconnection), the main page's task panel
// (TTaskPanel) and the wiring of pages and tasks to their command objects (TStackWiring).

#include "formprogramsettings.h"
#include "lsrecords.h"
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
#include "tinterfaceswitcher.h"
#include "tlastreportegais.h"
#include "tmailsender.h"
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
#include "twriteticketfromofd.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPointer>
#include <QQueue>
#include <QStackedWidget>
#include <QString>

#include <functional>

class OSDPretty;
class TDialogCommandIsExecuted;
class TDialogErrorCR;
class TTaskPanel;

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
        return static_cast<FormProgramSettings*>(page(ProgramSettingsPage));
    }
    QWidget* page(int index) const
    {
        completeBuild();
        return widget(index);
    }

    // For the program itself: stacks built after this hold only the main page (with its items)
    // until completeBuild(), which the main window calls once it is on screen. Off by default.
    static void setPagesAfterExposure(bool on);
    // Builds the pages not shown at start and makes the wiring, once; nothing when all is built.
    void completeBuild() const
    {
        if (!fnPendingBuild)
            return;
        const std::function<void()> build = std::move(fnPendingBuild);
        fnPendingBuild = nullptr;
        build();
    }
    bool isBuilt() const { return !fnPendingBuild; }

    // Interface state: the links, and which one the layer is joined to. The saved connection,
    // if any, is asked of its link's thread; the join follows its report.
    void initInterface();
    // The saved connection, joined off the GUI thread while the window runs.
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
    TDialogErrorCR* pauseDialog() const
    {
        completeBuild();
        return pDialogErrorCR;
    }
    OSDPretty* popup() const
    {
        completeBuild();
        return pOSDPretty;
    }

    // The e-mail account as last read from the register (parameters 70 to 76).
    using EmailAccount = TMailSender::Account;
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
    // Sends a receipt's text to the buyer's addresses through the account above.
    void slotEmail(QString& qstrEmail, QString& qstrMessage);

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
    // The wiring reaches the command objects and the joins below.
    friend class TStackWiring;

    void createPages();
    // Pages 1 to 40, in stack order.
    void addPages();
    // What follows the pages: the wiring, the main page in front, the update check.
    void finishBuild();
    void createPopup();
    // With its two joins to the stack.
    void createPauseDialog();
    void connectPageSignals(QObject* page);
    // The command triple: requests to the layer, its answers back, errors to the stack; document
    // objects also report the details of a refusal.
    void joinCommand(TProtocol* object);
    void connectCoreCommands();
    // The second row of the wiring: the task panel's boxes and items.
    void buildTaskPanel();
    // The end of a piece of device work: the dialog closes and the controls that wait for it learn so.
    void endOfWork();

    // The main page (stack index 0), owned by the stack as its page.
    TTaskPanel* pTaskPanel = nullptr;
    EmailAccount objEmail;
    OSDPretty* pOSDPretty = nullptr;
    // The connected register, its interface type and the four links; built before the layer,
    // which it only remembers until it joins a link.
    TInterfaceSwitcher objInterfaceSwitcher;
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
    // Set while the pages not shown at start wait to be built.
    mutable std::function<void()> fnPendingBuild;
};

#endif // MAINSTACKEDWIDGET_H
