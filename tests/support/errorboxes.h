#ifndef ERRORBOXES_H
#define ERRORBOXES_H

// Captures the boxes the error table would show, in place of the user, for as long as it lives.
// With holdOpen() each box stays open (its nested loop running) as if nobody clicked, until the
// given condition holds, or until the program closes it; what the table merges into it meanwhile
// replaces the recorded box. The test's own code waits beneath the box meanwhile, so the
// condition is what ends it.

#include "terror.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QStringList>

#include <functional>

struct ErrorBoxes
{
    QList<TError::Box> boxes;

    ErrorBoxes()
    {
        TError::setPresenter(
            [this](const TError::Box& box)
            {
                boxes << box;
                if (!until)
                    return;
                // The box's own event loop, as a modal box runs it, until the condition holds.
                open = true;
                closedNow = false;
                while (!until() && !closedNow)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                open = false;
            },
            [this](const TError::Box& box)
            {
                if (!boxes.isEmpty())
                    boxes.last() = box;
            },
            [this]()
            {
                closedNow = true;
                ++closed;
            });
    }
    ~ErrorBoxes() { TError::setPresenter(nullptr); }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    void holdOpen(std::function<bool()> closeWhen) { until = std::move(closeWhen); }
    bool isOpen() const { return open; }
    // How many boxes the program closed itself.
    int closedByProgram() const { return closed; }

    int count() const { return boxes.size(); }
    int countOf(quint16 code) const
    {
        int n = 0;
        for (const TError::Box& box : boxes)
            if (box.text.contains(TError::codeLine(code)))
                ++n;
        return n;
    }
    // Every text, for a failure message.
    QString texts() const
    {
        QStringList all;
        for (const TError::Box& box : boxes)
            all << box.text;
        return all.join(QStringLiteral(" | "));
    }

private:
    std::function<bool()> until;
    bool open = false;
    bool closedNow = false;
    int closed = 0;
};

#endif // ERRORBOXES_H
