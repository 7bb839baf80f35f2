#ifndef TSTACKWIRING_H
#define TSTACKWIRING_H

// The page stack's wiring: pages, tasks and command objects meet only through the connections
// made here, once, while the stack is being built. One table of rows, walked in its fixed order.
//
// To wire a page: find its row in wire(); put the command objects it brings in into the row (each
// gets its command triple there, once, in the first row that uses it), and its own requests and
// answers into a function named after the page, given as the row's page joins. The page's common
// joins (connectPageSignals) come last by themselves. A task, or a row that fits no pattern, is a
// function of its own.

class MainStackedWidget;
class QWidget;

class TStackWiring
{
public:
    explicit TStackWiring(MainStackedWidget& stack) : s(stack) {}

    // Every row, in calling order.
    void wire();

private:
    // Rows that are a function of their own.
    void connectStatusSignals();
    void buildTaskPanel();
    void connectShiftReport();
    void connectTestCR();
    void connectCalculationReport();
    void connectInitFN();
    void connectReadMessageForOFD();
    void connectPrintLogo();
    void connectSendMessage();

    // Page joins: a page's own requests and answers, before its common joins.
    void joinCompletedTwice(QWidget* page);
    void joinReceiptPage(QWidget* page);
    void joinAgentPage(QWidget* page);
    void joinMultiAgentsPage(QWidget* page);
    void joinShortCorrectionPage(QWidget* page);
    void joinExtCorrectionPage(QWidget* page);
    void joinAgentCorrectionPage(QWidget* page);
    void joinMultiAgentsCorrectionPage(QWidget* page);
    void joinOpenShiftPage(QWidget* page);
    void joinCloseShiftPage(QWidget* page);
    void joinCountersPage(QWidget* page);
    void joinInputCashPage(QWidget* page);
    void joinOutputCashPage(QWidget* page);
    void joinProgramSettingsPage(QWidget* page);
    void joinCustomerDisplayPage(QWidget* page);
    void joinInfoAndResourcePage(QWidget* page);
    void joinCutterPage(QWidget* page);
    void joinCashDrawerPage(QWidget* page);
    void joinSetGraphicClichePage(QWidget* page);
    void joinBackupPage(QWidget* page);
    void joinSetParametersPage(QWidget* page);
    void joinSetDateTimePage(QWidget* page);
    void joinSetAddressOFDPage(QWidget* page);
    void joinEmailPage(QWidget* page);
    void joinSetCRNumberPage(QWidget* page);
    void joinSetKPPPage(QWidget* page);
    void joinUpdateParametersPage(QWidget* page);
    void joinAboutProgrammPage(QWidget* page);
    void joinAboutPage(QWidget* page);
    void joinReadArchiveDocumentPage(QWidget* page);
    void joinPrintCodePage(QWidget* page);
    void joinPrintArchiveRegistrationPage(QWidget* page);
    void joinPrintArchiveDocumentPage(QWidget* page);
    void joinPrintBufferDocumentPage(QWidget* page);
    void joinPrintFilePage(QWidget* page);
    void joinReportEGAISPage(QWidget* page);
    void joinSoftwareUpdatePage(QWidget* page);

    MainStackedWidget& s;
};

#endif // TSTACKWIRING_H
