/*
 * Joins the signals and slots of the stack's commands, tasks and pages by working through one list
 * of rows sorted by order number. A row carries either a member function of this class or a
 * registered page, and run carries out whichever it is. wire, wireNext and wireThrough share the
 * cursor next, which they only move forward, so they can be mixed freely without a row being
 * joined twice. The functions for a task typically send its request signal to a command, bring the
 * command's result back to the task and pass the task's completion on to the stack.
 */
#include "tstackwiring.h"

#include "mainstackedwidget.h"
#include "tdialogserialnumber.h"

#include <algorithm>

TStackWiring::TStackWiring(MainStackedWidget& stack) : s(stack)
{
    // The shell's own rows, placed among the pages' by their order.
    rows = {
        {0, &TStackWiring::connectStatusSignals}, {10, &TStackWiring::buildTaskPanel},
        {50, &TStackWiring::connectShiftReport},  {160, &TStackWiring::connectSendMessage},
        {220, &TStackWiring::connectTestCR},      {260, &TStackWiring::connectCalculationReport},
        {300, &TStackWiring::connectInitFN},      {310, &TStackWiring::connectReadMessageForOFD},
        {380, &TStackWiring::connectPrintLogo},
    };
    // A row keeps the address of the registry's entry, not a copy, so the entries must stay in
    // place until the last row has run. The main page gets no row: neither run nor wireThrough
    // builds it.
    for (const TPageEntry& entry : MainStackedWidget::pageRegistry().entries())
        if (entry.index != MainStackedWidget::MainPage)
            rows.push_back({entry.order, nullptr, &entry});
    // A page of order 100 lands between connectShiftReport (50) and connectSendMessage (160). The
    // sort is stable, so on equal orders the shell's row stays ahead of the page's, and pages keep
    // the order of the registry.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
}

// Runs whatever is left, so it may also finish a wiring begun with wireNext or wireThrough.
void TStackWiring::wire()
{
    while (wireNext())
    {
    }
}

// One row a call, which lets a caller spread the work over several steps. True means a row was
// run, even the last one; the call after that returns false.
bool TStackWiring::wireNext()
{
    if (isDone())
        return false;
    // Counted as run before it runs: a row that asks for a page does not run itself again.
    run(rows[next++]);
    return true;
}

// Runs the rows before the page as well as its own, so the order holds even when a page is wanted
// early. With next at 3 and the page's row at 5, rows 3, 4 and 5 run and next ends at 6. The
// search starts at next: for a page already run, or one without a row, nothing happens.
void TStackWiring::wireThrough(int intPageIndex)
{
    const auto own =
        std::find_if(rows.begin() + std::ptrdiff_t(next), rows.end(),
                     [intPageIndex](const Row& row) { return row.page && row.page->index == intPageIndex; });
    if (own == rows.end())
        return;
    // next is compared anew on every turn because a row may itself call wireThrough. The inner
    // call moves next on, and this loop then continues from there or stops, instead of running
    // those rows again.
    const std::size_t last = std::size_t(own - rows.begin());
    while (next <= last)
        run(rows[next++]);
}

void TStackWiring::run(const Row& row)
{
    if (row.function)
    {
        (this->*row.function)();
        return;
    }
    // The page's own joins (with the command triples of the objects it brings in), then its common ones.
    QWidget* page = s.buildPage(row.page->index);
    // join is optional for a page; connectPageSignals is called for every page row.
    if (row.page->join)
        row.page->join(page, s);
    s.connectPageSignals(page);
}

// The rows hold pointers to members of this class, so the stack's own method needs this forwarder
// to get a place in the order.
void TStackWiring::buildTaskPanel()
{
    s.buildTaskPanel();
}

void TStackWiring::connectStatusSignals()
{
    // Status words of every good answer, for the resources page.
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendECRStatus, &s,
                     &MainStackedWidget::signalECRStatus);
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendPrinterStatus, &s,
                     &MainStackedWidget::signalPrinterStatus);
}

void TStackWiring::connectShiftReport()
{
    s.joinCommand(&s.objShiftReportFN);
    QObject::connect(&s.objTargetShiftReport, &TargetShiftReport::signalShiftReport, &s.objShiftReportFN,
                     &TShiftReportFN::slotSiftReport);
    joinReport(&s.objTargetShiftReport, &s.objShiftReportFN);
}

// The task hears of the command's end, may then ask for settings through signalGetSettings, and
// gets the answers in its status and shift slots, with slotSessionCompleted after the session.
void TStackWiring::joinReport(TargetReport* task, TProtocol* command)
{
    // Printed on request like the shift and cash documents, and told like them once the number
    // that names it has been read.
    QObject::connect(command, &TProtocol::signalCompleted, task, &TargetReport::slotCompleted);
    // The same reader serves the report, test and OFD tasks. Its signals go to every task joined
    // to it, not just to the one that asked.
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(task, &TargetReport::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, task, &TargetReport::slotGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetCurrentShiftParametersFN, task,
                     &TargetReport::slotGetCurrentShiftParametersFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, task, &TargetReport::slotSessionCompleted);
    // The signal carries only the error code, so the lambda drops it and fetches the written-off
    // session from the reader. With the task as context object, the connection ends when the task
    // is destroyed.
    QObject::connect(get, qOverload<quint16>(&TProtocol::signalError), task,
                     [task, get]() { task->slotReadWrittenOff(get->writtenOffSession()); });
    QObject::connect(task, &TargetReport::signalOSD, &s, &MainStackedWidget::slotOSD);
    QObject::connect(task, &TargetReport::signalCompleted, &s, qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectTestCR()
{
    s.joinCommand(&s.objTestCR);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalTest, &s.objTestCR, &TTestCR::slotTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalExTest, &s.objTestCR, &TTestCR::slotExTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objTestCR, &TTestCR::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, &s.objTargetTestCR,
                     &TargetTestCR::slotGetStatusFN);
    // The task's slotSessionCompleted is reached from two senders, the test command above and the
    // settings reader here, so a change to that slot has to suit both.
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    // Identification of a ФН not yet in fiscal mode asks the user for the factory number.
    TargetTestCR::setSerialNumberAsker(
        [](QString* qstrNumber)
        {
            // exec blocks until the dialog is closed. On a refusal false is returned and the
            // caller's string is left untouched. The lambda captures nothing, so it does not
            // depend on the life of this object or the stack.
            TDialogSerialNumber dialog(nullptr);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            *qstrNumber = dialog.getSerialNumber();
            return true;
        });
}

void TStackWiring::connectCalculationReport()
{
    // The command is handed over together with the task's outcome through joinOutcome, with no
    // joinCommand here; the remaining joins are the request and what the task tells the stack.
    TargetCalculationReport* task = &s.objTargetCalculationReport;
    // Told like the shift and cash documents: the number that names it, or after a lost answer
    // what the ФН holds.
    s.joinOutcome(task->outcome(), &s.objCalculationReport);
    QObject::connect(task, &TargetCalculationReport::signalPrintCalculationReport, &s.objCalculationReport,
                     &TCalculationReport::slotPrintTCalculationReport);
    QObject::connect(task, &TargetCalculationReport::signalOSD, &s, &MainStackedWidget::slotOSD);
    QObject::connect(task, &TargetCalculationReport::signalInformation, &s,
                     &MainStackedWidget::slotInformation);
    QObject::connect(task, &TargetCalculationReport::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectInitFN()
{
    s.joinCommand(&s.objInitFN);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalInitFN, &s.objInitFN,
                     qOverload<>(&TInitFN::slotRequest));
    // A signal joined to a signal: the command's end is emitted again as the task's own
    // completion, which the next join turns into slotNoEvents.
    QObject::connect(&s.objInitFN, &TProtocol::signalCompleted, &s.objTargetInitFN,
                     &TargetInitFN::signalCompleted);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

// These two commands do not go through joinCommand, so attaching them, joining their errors and
// listing them in qlistCommands is done here step by step. In the exchange,
// signalReadMessageForOFD asks for a message, signalMessageForOFD brings it to the task,
// signalWriteTicketFromOFD sends a ticket to be written, and slotWriteTicketCompleted hears of the
// end of that session.
void TStackWiring::connectReadMessageForOFD()
{
    TargetReadMessageForOFD* task = &s.objTargetReadMessageForOFD;
    // Errors of the background reading are not shown: they only close the progress dialog.
    s.objReadMessageForOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objReadMessageForOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objReadMessageForOFD);
    // A background ticket's refusal goes to the task, which tells it once in the popup; a modal
    // box at every poll would stack up while nobody is at the desk.
    s.objWriteTicketOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objWriteTicketOFD);
    // signalError has two overloads, and both are used: the one with the code alone goes to
    // slotNoEvents above, the one that also carries bytes goes to the task.
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16, QByteArray&>(&TProtocol::signalError), task,
                     &TargetReadMessageForOFD::slotTicketRefused);
    QObject::connect(task, &TargetReadMessageForOFD::signalTicketRefused, &s,
                     &MainStackedWidget::slotTicketRefused);

    QObject::connect(task, &TargetReadMessageForOFD::signalReadMessageForOFD, &s.objReadMessageForOFD,
                     &TReadMessageForOFD::slotReadMessageForOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &s.objWriteTicketOFD,
                     &TWriteTicketFromOFD::slotWriteDateOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));

    QObject::connect(&s.objReadMessageForOFD, &TReadMessageForOFD::signalMessageForOFD, task,
                     &TargetReadMessageForOFD::slotMessageForOFD);
    QObject::connect(&s.objReadMessageForOFD, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);
    QObject::connect(&s.objWriteTicketOFD, &TProtocol::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotWriteTicketCompleted);
    // Each setting comes back by a signal of its own, so the task collects timers, address, port
    // and ФН data piece by piece; slotSessionCompleted follows the session as a whole.
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerFN, task,
                     &TargetReadMessageForOFD::slotTimerFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerServer, task,
                     &TargetReadMessageForOFD::slotTimerServer);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalIPOFD, task,
                     &TargetReadMessageForOFD::slotIPOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalPortOFD, task,
                     &TargetReadMessageForOFD::slotPortOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, task,
                     &TargetReadMessageForOFD::slotGetGetStatusFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetFiscalizationResultFN, task,
                     &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);

    QObject::connect(task, &TargetReadMessageForOFD::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    QObject::connect(&s, &MainStackedWidget::signalConnectFR, task, &TargetReadMessageForOFD::slotConnectFR);
    // Changed OFD settings enter by the same slot as a new connection, so slotConnectFR must cope
    // with being called again without a disconnect in between.
    QObject::connect(&s, &MainStackedWidget::signalUpdateSettingsOFD, task,
                     &TargetReadMessageForOFD::slotConnectFR);
    QObject::connect(&s, &MainStackedWidget::signalDisconnectFR, task,
                     &TargetReadMessageForOFD::slotDisconnectFR);
    QObject::connect(task, &TargetReadMessageForOFD::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::connectPrintLogo()
{
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalPrintLogo, &s.objPrintBarQRCode,
                     &TPrintBarQRCode::slotPrintLogo);
    // The completion belongs to the command, not to the logo request: whatever objPrintBarQRCode
    // has completed is passed on as this task's completion.
    QObject::connect(&s.objPrintBarQRCode, &TProtocol::signalCompleted, &s.objTargetPrintLogo,
                     &TargetPrintLogo::signalCompleted);
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

// The braced list must have a single element type, hence the casts of the two agent documents to
// TDocument*. A document object added to the stack needs an entry here for this function to join
// its signalSendMessage.
void TStackWiring::connectSendMessage()
{
    // The buyer's e-mail of every receipt and correction page's document goes out from the stack.
    for (TDocument* document :
         {&s.objDocumentReceipt, &s.objDocumentMultiAgents, &s.objDocumentCorrection,
          &s.objDocumentMultiAgentsCorrection, static_cast<TDocument*>(&s.objDocumentAgent),
          static_cast<TDocument*>(&s.objDocumentAgentCorrection)})
        QObject::connect(document, &TDocument::signalSendMessage, &s, &MainStackedWidget::slotEmail);
}
