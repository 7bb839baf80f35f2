#ifndef TSTACKWIRING_H
#define TSTACKWIRING_H

// The page stack's wiring: pages, tasks and command objects meet only through the connections
// made here, once, while the stack is being built. The pages' rows come from the page registry
// (each page's join, then its common joins); the shell's tasks have rows of their own here,
// placed among the pages' by their order, which keeps the order of the slots of shared signals.

class MainStackedWidget;
class TargetReport;
class TProtocol;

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
    // A report of the task panel: its command's completion, the read of its number, the popup.
    void joinReport(TargetReport* task, TProtocol* command);

    MainStackedWidget& s;
};

#endif // TSTACKWIRING_H
