#ifndef TPAGESTACK_H
#define TPAGESTACK_H

// What a page's join reaches of the page stack: the stack's indexes, its command objects and
// error table, and the few signals and slots of its own that pages are joined to. The page
// libraries see this, never the stack itself; kassadesk's stack fills it in and overrides the
// slots. A stack without a popup, a task panel or links (a page test's) keeps the empty slots.

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

class TAbout;
class TCashDrawer;
class TCloseShift;
class TDocument;
class TDocumentOutcome;
class TDocumentAllAgent;
class TError;
class TFeedAndCutReceipt;
class TGetSettings;
class TInputCash;
class TLastReportEGAIS;
class TOpenShift;
class TOutputCash;
class TPrintArchiveDocumentFN;
class TPrintArchiveRegistration;
class TPrintBarQRCode;
class TPrintBufferDocumentFN;
class TProtocol;
class TReadArchiveDocumentFN;
class TReportEGAIS;
class TSettings;
class TShortCorrection;
class TTestCR;
class TWriteTicketFromOFD;

// The command objects the pages use, owned by the stack.
struct TStackCommands
{
    TAbout* about = nullptr;
    TOpenShift* openShift = nullptr;
    TCloseShift* closeShift = nullptr;
    TDocument* documentReceipt = nullptr;
    TDocumentAllAgent* documentAgent = nullptr;
    TDocument* documentMultiAgents = nullptr;
    TDocument* documentCorrection = nullptr;
    TDocumentAllAgent* documentAgentCorrection = nullptr;
    TDocument* documentMultiAgentsCorrection = nullptr;
    TShortCorrection* shortCorrection = nullptr;
    TGetSettings* getSettings = nullptr;
    TSettings* settings = nullptr;
    TTestCR* testCR = nullptr;
    TFeedAndCutReceipt* feedAndCutReceipt = nullptr;
    TCashDrawer* cashDrawer = nullptr;
    TPrintArchiveRegistration* printArchiveRegistration = nullptr;
    TWriteTicketFromOFD* writeTicketPrintFile = nullptr;
    TWriteTicketFromOFD* writeTicketDisplay = nullptr;
    TInputCash* inputCash = nullptr;
    TOutputCash* outputCash = nullptr;
    TReportEGAIS* reportEGAIS = nullptr;
    TLastReportEGAIS* lastReportEGAIS = nullptr;
    TPrintArchiveDocumentFN* printArchiveDocumentFN = nullptr;
    TReadArchiveDocumentFN* readArchiveDocumentFN = nullptr;
    TPrintBufferDocumentFN* printBufferDocumentFN = nullptr;
    TPrintBarQRCode* printBarQRCode = nullptr;
    TError* error = nullptr;
};

class TPageStack : public QStackedWidget
{
    Q_OBJECT
public:
    // The stack indexes of the pages: other code and the settings keep them. A page added
    // later takes the next free index from the registry and needs no name here.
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
        AgentCorrectionPage = 40
    };

    explicit TPageStack(QWidget* parent = nullptr);
    ~TPageStack() override;

    TStackCommands& commands() { return objCommands; }

    // Gives a command object its layer and the stack's error box, once: a page join names the
    // objects it uses and the first join of each wins.
    virtual void joinCommand(TProtocol* object);
    // The page closes the progress dialog once more on its completion, besides its common joins.
    void joinCompletedTwice(QWidget* page);
    // A fiscal document's outcome, to the document's command object and the parameter reads:
    // the one join of every page and task that sends a fiscal document. The document's errors
    // then reach the program's box through the outcome, once it has asked the ФН.
    void joinOutcome(TDocumentOutcome* outcome, TProtocol* document);
    // Whether one of the joined outcomes tells the failure of this read in its own words.
    bool outcomeTellsReadFailure(quint16 quint16Session) const;

signals:
    void signalGetTypeInterface(quint16 quint16Session, quint8 quint8Type);
    void signalECRStatus(quint16 quint16ECRStatus);
    void signalPrinterStatus(quint8 quint8PrinterStatus);
    void signalUpdateSettingsOFD();
    void signalFindAppUpdate();

public slots:
    virtual void slotNoEvents();
    virtual void slotOSD(QString& qstrText);
    virtual void slotInspectorMode(int intState);
    virtual void slotSetNewBaudRate(int intIndex);
    virtual void slotGetTypeInterface(quint16 quint16Session);
    virtual void slotUpdateSettingsEmail();
    virtual void slotNotificationUpdate();
    virtual void slotNotificationNotUpdate();
    virtual void slotNotificationUpdateApp();
    virtual void slotNotificationNotUpdateApp();
    // The register leaves the bus for its boot loader: no reconnection may claim it meanwhile.
    virtual void slotHoldUSBReconnection(bool boolHold);

protected:
    // The stack's box hears the document's errors from its outcome instead of from the document.
    virtual void routeErrors(TDocumentOutcome* outcome, TProtocol* document);

private:
    TStackCommands objCommands;
    QList<QPointer<TDocumentOutcome>> qlistOutcomes;
};

#endif // TPAGESTACK_H
