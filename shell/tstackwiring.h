#ifndef TSTACKWIRING_H
#define TSTACKWIRING_H

// The page stack's wiring: pages, tasks and command objects meet only through the connections
// made here, once, while the stack is being built. The pages' rows come from the page registry
// (each page's join, then its common joins); the shell's tasks have rows of their own here,
// placed among the pages' by their order, which keeps the order of the slots of shared signals.
// The rows may run all at once or a few at a time, always in that order; a page's row builds
// its page first.

#include <cstddef>
#include <vector>

class MainStackedWidget;
class TargetReport;
struct TPageEntry;
class TProtocol;

class TStackWiring
{
public:
    explicit TStackWiring(MainStackedWidget& stack);

    // Every row left, in calling order.
    void wire();
    // The next row; false when none was left.
    bool wireNext();
    // The rows left up to and including the row of the page at this index (none when it has
    // no row or its row has run).
    void wireThrough(int intPageIndex);
    bool isDone() const { return next >= rows.size(); }

private:
    using Function = void (TStackWiring::*)();
    struct Row
    {
        int order;
        // A task's row, or else the page's.
        Function function = nullptr;
        const TPageEntry* page = nullptr;
    };
    void run(const Row& row);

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
    std::vector<Row> rows;
    std::size_t next = 0;
};

#endif // TSTACKWIRING_H
