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
#include <QVector>

class OSDPretty;
class QAbstractButton;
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

    TCommonProtocolLayer* protocolLayer() { return &objProtocolLayer; }
    TError* errorTable() { return &objError; }
    RS232Thread* rs232Link() { return &objRS232; }
    USBThread* usbLink() { return &objUSB; }
    EthernetThread* ethernetLink() { return &objEthernet; }
    WiFiThread* wifiLink() { return &objWiFi; }
    // The document object that cancels a document left open in the ФН (owner id 5).
    TDocument* stackDocument() { return &objDocumentStack; }
    TargetTestCR* targetTestCR() { return &objTargetTestCR; }
    TargetInitFN* targetInitFN() { return &objTargetInitFN; }
    TargetPrintLogo* targetPrintLogo() { return &objTargetPrintLogo; }
    TargetShiftReport* targetShiftReport() { return &objTargetShiftReport; }
    TargetCalculationReport* targetCalculationReport() { return &objTargetCalculationReport; }
    TargetReadMessageForOFD* targetReadMessageForOFD() { return &objTargetReadMessageForOFD; }
    QString connectedPort() const { return qstrPort; }
    QString connectedDevice() const { return qstrDevice; }
    QString connectedIdentifier() const { return qstrIdentifier; }

    // Connects to the register with that identifier over link type (0 none, 1 RS-232, 2 USB,
    // 3 Ethernet, 4 Wi-Fi); 0 when joined, else the link's failure (the program stays unconnected).
    int connectByType(quint8 quint8Type, const QString& qstrID);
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
    void signalCurrentIndexBaudRate(quint16 quint16Session, int intIndex);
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

    void slotUSBDeviceNodesChanged();
    void slotReconnectUSB();
    void slotGetTypeInterface(quint16 quint16Session);
    void slotGetNameInterface(quint16 quint16Session);
    void slotGetCurrentIndexBaudRate(quint16 quint16Session);
    void slotSetNewBaudRate(int intIndex);

private:
    void createPages();
    void connectPageSignals(QObject* page);
    void connectCommandTriple(TProtocol* object);
    // Empties the layer and tells every command object that what it sent will get no answer.
    void abandonCommands();
    void connectShiftReport();
    void connectTestCR();
    void connectCalculationReport();
    void connectInitFN();
    void connectPrintLogo();
    void connectReadMessageForOFD();
    // The end of a piece of device work: the dialog closes and the controls that wait for it learn so.
    void endOfWork();
    void setNoInterface();
    void disconnectInterface();
    void joinLink(quint8 quint8Type);
    TInterfaceThread* linkOf(quint8 quint8Type);
    void setInterfaceIcon(const QIcon& icon);

    EmailAccount objEmail;
    OSDPretty* pOSDPretty = nullptr;
    QString qstrPort;
    QString qstrDevice;
    QString qstrIdentifier;
    quint8 quint8TypeInterface = 0;
    int intUSBRetries = 0;
    USBThread objUSB;
    RS232Thread objRS232;
    EthernetThread objEthernet;
    WiFiThread objWiFi;
    TCommonProtocolLayer objProtocolLayer;
    TError objError;
    QPointer<QAbstractButton> pItemInterface;
    QPointer<QAbstractButton> pItemInitFN;
    QPointer<QAbstractButton> pItemFirmwareUpdate;
    QPointer<QAbstractButton> pItemAboutProgram;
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
    TWriteTicketFromOFD objWriteTicketFromOFD;         // the background ОФД exchange
    TWriteTicketFromOFD objWriteTicketPrintFile;       // the text-file printing page
    TWriteTicketFromOFD objWriteTicketCustomerDisplay; // the customer-display page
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
    QMetaObject::Connection qconnNotConnected;
    QList<QMetaObject::Connection> qlistLinkConnections;
    QList<TProtocol*> qlistCommandObjects;
};

#endif // MAINSTACKEDWIDGET_H
