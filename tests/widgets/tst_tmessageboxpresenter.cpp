/*
 * Opens real message boxes to check how a TError::Box becomes a QMessageBox and how TError drives
 * that box once the presenter is installed. Two tests hand a Box straight to TMessageBoxPresenter;
 * the other three call install, raise codes through slotError and finish with
 * setPresenter(nullptr). Both present and slotError block while the box is open, so a zero timer
 * is queued before the call and fires inside the box's own event loop. The timer's lambda inspects
 * and closes the box, leaving its findings in captured locals that are compared after the call
 * returns.
 */
#include "terror.h"
#include "tmessageboxpresenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// Qt Test runs the private slots as tests and takes a test's rows from the slot of the same name
// ending in _data, so the two must be renamed together.
class TestTMessageBoxPresenter : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheBox_data()
    {
        // Both enums travel as int, so BoxIcon needs no meta-type of its own; the test casts the
        // value back.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        QTest::newRow("critical") << int(TError::BoxIcon::Critical) << int(QMessageBox::Critical);
        QTest::newRow("information") << int(TError::BoxIcon::Information) << int(QMessageBox::Information);
    }

    void buildsTheBox()
    {
        QFETCH(int, icon);
        QFETCH(int, expected);
        QWidget stack;
        TError::Box box;
        box.icon = TError::BoxIcon(icon);
        box.title = QString::fromUtf8("Ошибка");
        box.text = QString::fromUtf8("<h3>ККМ не отвечает.</h3>\nКод ошибки 1011H");
        box.owner = &stack;
        // The scoped pointer owns the box although stack is its parent. It must stay declared
        // after stack: locals are destroyed in reverse order, so the box leaves its parent before
        // stack would delete it a second time.
        QScopedPointer<QMessageBox> messageBox(TMessageBoxPresenter::createMessageBox(box));
        QCOMPARE(int(messageBox->icon()), expected);
        QCOMPARE(messageBox->windowTitle(), box.title);
        QCOMPARE(messageBox->text(), box.text);
        // Compares the whole set, so any standard button besides OK fails the row.
        QCOMPARE(messageBox->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(messageBox->parentWidget(), &stack);
    }

    // A box with a way on names its two choices: the button that only closes it, and the way on,
    // which runs once the box has gone only when chosen. Escape is the button that only closes it.
    void namesBothChoices_data()
    {
        QTest::addColumn<int>("answer"); // 0: that button, 1: the way on, 2: Escape
        QTest::newRow("wait") << 0;
        QTest::newRow("open the wizard") << 1;
        QTest::newRow("Escape") << 2;
    }
    void namesBothChoices()
    {
        QFETCH(int, answer);
        TError::Box box;
        box.text = QString::fromUtf8("<h3>Связь с ККТ потеряна.</h3>");
        box.closeText = QString::fromUtf8("Ждать");
        box.actionText = QString::fromUtf8("Открыть мастер подключения");
        int runs = 0;
        box.action = [&runs]() { ++runs; };
        QScopedPointer<QMessageBox> built(TMessageBoxPresenter::createMessageBox(box));
        // The closing button gets a new label but stays the standard OK button, so it can be found
        // whatever its text.
        QCOMPARE(built->button(QMessageBox::Ok)->text(), box.closeText);
        QCOMPARE(built->buttons().size(), 2);
        QStringList texts;
        bool closedByEscape = false;
        QTimer::singleShot(0,
                           [&texts, &closedByEscape, answer]
                           {
                               auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                               // With no message box open, texts stays empty and the check after
                               // present fails, instead of a null pointer being used here.
                               if (!shown)
                                   return;
                               for (QAbstractButton* button : shown->buttons())
                                   texts << button->text();
                               if (answer == 2)
                               {
                                   QTest::keyClick(shown, Qt::Key_Escape);
                                   closedByEscape = !shown->isVisible();
                                   // If Escape left the box open, control falls through to the
                                   // loop below, which clicks OK. present can then return and the
                                   // row fails on closedByEscape rather than hanging.
                                   if (closedByEscape)
                                       return;
                               }
                               // Clicks OK for answers 0 and 2, and the other button for 1: with
                               // answer 1, OK gives true != true and is skipped, while the way on
                               // gives false != true and is clicked.
                               for (QAbstractButton* button : shown->buttons())
                                   if ((button == shown->button(QMessageBox::Ok)) != (answer == 1))
                                       button->click();
                           });
        TMessageBoxPresenter::present(box);
        QVERIFY2(texts.contains(QString::fromUtf8("Ждать")), qPrintable(texts.join(", ")));
        QCOMPARE(runs, answer == 1 ? 1 : 0);
        QCOMPARE(closedByEscape, answer == 2);
    }

    // The installed presenter shows the error modally and returns once the user pressed OK.
    void showsTErrorBoxesModally()
    {
        TMessageBoxPresenter::install();
        QWidget stack;
        TError error(&stack);
        QString seen;
        QTimer::singleShot(0,
                           [&seen]
                           {
                               auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                               if (!box)
                                   return;
                               seen = box->text();
                               box->button(QMessageBox::Ok)->click();
                           });
        error.slotError(quint16(0x1011));
        QCOMPARE(seen, QString::fromUtf8("<h3>ККМ не отвечает.</h3>\nКод ошибки 1011H"));
        // The presenter is static state of TError, so it is cleared before the next test.
        TError::setPresenter(nullptr);
    }

    // A box about a state that has ended is closed by the program: only a box of that code with
    // nothing merged into it, and without running its way on.
    void closesTheBoxOfAnEndedState_data()
    {
        QTest::addColumn<quint16>("closedCode");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<bool>("closes");
        QTest::newRow("its code") << quint16(0x1030) << false << true;
        QTest::newRow("another code") << quint16(0x1032) << false << false;
        QTest::newRow("another message merged") << quint16(0x1030) << true << false;
    }
    void closesTheBoxOfAnEndedState()
    {
        QFETCH(quint16, closedCode);
        QFETCH(bool, merged);
        QFETCH(bool, closes);
        TMessageBoxPresenter::install();
        QWidget stack;
        TError error(&stack);
        int runs = 0;
        // Counts runs of the way on, to show that neither closing by the program nor the OK button
        // starts it.
        error.setAction(0x1030, QString::fromUtf8("Открыть мастер подключения"), [&runs]() { ++runs; });
        bool closedByProgram = false;
        bool clicked = false;
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                               if (!box)
                                   return;
                               // The merge has to come while the box is open and before
                               // closeOpenBox, which must then refuse even the matching code
                               // 0x1030.
                               if (merged)
                                   error.slotError(quint16(0x0006));
                               closedByProgram = TError::closeOpenBox(closedCode);
                               // Ends the rows where the box stays open, as slotError would
                               // otherwise never return. Having box as context cancels the timer
                               // once the box is destroyed, so the lambda never uses a dead
                               // pointer.
                               QTimer::singleShot(200, box,
                                                  [box, &clicked]()
                                                  {
                                                      clicked = true;
                                                      box->button(QMessageBox::Ok)->click();
                                                  });
                           });
        error.slotError(quint16(0x1030));
        QCOMPARE(closedByProgram, closes);
        // Closed at once, not by the person's click that would have come later.
        QCOMPARE(clicked, !closes);
        QVERIFY(!TError::isBoxOpen());
        QCOMPARE(runs, 0);
        TError::setPresenter(nullptr);
    }

    // Errors that come while the box is open change its text; no second box opens.
    void mergesIntoTheOpenBox()
    {
        TMessageBoxPresenter::install();
        QWidget stack;
        TError error(&stack);
        QString seen;
        int boxesSeen = 0;
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                               if (!box)
                                   return;
                               // Fifty repeats of the code already shown must add nothing, while
                               // 0x0006 counts as one more message: the text ends up with «ещё
                               // сообщений: 1», not 51.
                               for (int i = 0; i < 50; ++i)
                                   error.slotError(quint16(0x1011));
                               error.slotError(quint16(0x0006));
                               // The count includes the open box itself, hence the expected 1.
                               for (QWidget* widget : QApplication::topLevelWidgets())
                                   if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                                       ++boxesSeen;
                               seen = box->text();
                               box->button(QMessageBox::Ok)->click();
                           });
        error.slotError(quint16(0x1011));
        QCOMPARE(boxesSeen, 1);
        QVERIFY(seen.startsWith(QString::fromUtf8("<h3>ККМ не отвечает.</h3>")));
        QCOMPARE(seen.count(QString::fromUtf8("ККМ не отвечает.")), 1);
        QVERIFY(seen.contains(TError::codeLine(0x0006)));
        QVERIFY(seen.contains(QString::fromUtf8("ещё сообщений: 1")));
        TError::setPresenter(nullptr);
    }
};

// Creates the QApplication that widgets need; the .moc is included below because the Q_OBJECT
// class is declared in a .cpp.
QTEST_MAIN(TestTMessageBoxPresenter)
#include "tst_tmessageboxpresenter.moc"
