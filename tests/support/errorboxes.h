#ifndef ERRORBOXES_H
#define ERRORBOXES_H

// Captures the boxes the error table would show, in place of the user, for as long as it lives.

#include "terror.h"

#include <QList>
#include <QStringList>

struct ErrorBoxes
{
    QList<TError::Box> boxes;

    ErrorBoxes()
    {
        TError::setPresenter([this](const TError::Box& box) { boxes << box; });
    }
    ~ErrorBoxes() { TError::setPresenter(nullptr); }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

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
};

#endif // ERRORBOXES_H
