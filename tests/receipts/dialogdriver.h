#ifndef DIALOGDRIVER_H
#define DIALOGDRIVER_H

// Drives the receipt dialogs as a cashier would: keys typed into their fields, their buttons
// pressed, a nested modal dialog answered while it runs.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Replaces the field's text by typing, so that validators and input masks act on every key.
inline void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text)
    {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else // a key of a Russian layout: no ASCII key code, only its text
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types the amount as the box itself writes it; the box takes it key by key (Enter would also
// press the dialog's default button).
inline void typeAmount(QDoubleSpinBox* box, double value)
{
    typeInto(box, box->textFromValue(value));
}

inline void press(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Runs the action on the modal dialog of type T as soon as it is up, from inside its exec().
template <class T> void whenModal(const std::function<void(T*)>& action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, action]
                     {
                         if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
                         {
                             poll->stop();
                             poll->deleteLater();
                             action(dialog);
                         }
                     });
    poll->start();
}

#endif // DIALOGDRIVER_H
