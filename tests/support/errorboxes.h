#ifndef ERRORBOXES_H
#define ERRORBOXES_H

// Captures the boxes the error table would show, in place of the user, for as long as it lives.
// With holdOpen() the first box stays open (its nested loop running) as if nobody clicked, until
// close(); what the table merges into it meanwhile replaces the recorded box.

#include "terror.h"

#include <QEventLoop>
#include <QList>
#include <QStringList>

struct ErrorBoxes
{
    QList<TError::Box> boxes;

    ErrorBoxes()
    {
        TError::setPresenter(
            [this](const TError::Box& box)
            {
                boxes << box;
                if (!hold)
                    return;
                QEventLoop loop;
                openLoop = &loop;
                loop.exec();
                openLoop = nullptr;
            },
            [this](const TError::Box& box)
            {
                if (!boxes.isEmpty())
                    boxes.last() = box;
            });
    }
    ~ErrorBoxes()
    {
        close();
        TError::setPresenter(nullptr);
    }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    void holdOpen() { hold = true; }
    // The user closes the open box; later boxes are no longer held.
    void close()
    {
        hold = false;
        if (openLoop)
            openLoop->quit();
    }
    bool isOpen() const { return openLoop != nullptr; }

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
    bool hold = false;
    QEventLoop* openLoop = nullptr;
};

#endif // ERRORBOXES_H
