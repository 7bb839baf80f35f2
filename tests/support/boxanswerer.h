/*
 * Lets a test run code that blocks in a modal message box. A timer keeps firing inside the box's
 * own event loop, finds visible boxes among the top-level widgets, records their content and
 * presses a button. The object must exist before the box opens and outlive it.
 */
#ifndef BOXANSWERER_H
#define BOXANSWERER_H

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers every message box the code under test opens, in order, and records what it showed.
// A box beyond the given answers is closed with its escape button.
class BoxAnswerer
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QString informative;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers) : answers(std::move(answers))
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() { answerOpenBoxes(); });
        timer.start(10);
    }
    QStringList texts() const
    {
        QStringList all;
        for (const Seen& box : seen)
            all << box.text;
        return all;
    }

    // In the order the boxes were found, unanswered extras included.
    QList<Seen> seen;

private:
    void answerOpenBoxes()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            // Marked before the click, so a later tick that still finds the box visible neither
            // records it twice nor spends another answer.
            box->setProperty("answered", true);
            seen << Seen{box->windowTitle(), box->text(), box->informativeText(), box->standardButtons(),
                         box->standardButton(box->defaultButton())};
            // An answer is used up even if the box lacks that button; the null result then leads
            // to reject().
            QAbstractButton* button =
                answers.isEmpty() ? box->escapeButton() : box->button(answers.takeFirst());
            if (button)
                button->click();
            else
                box->reject();
        }
    }

    QList<QMessageBox::StandardButton> answers;
    QTimer timer;
};

#endif // BOXANSWERER_H
