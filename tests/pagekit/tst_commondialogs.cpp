// The command-in-progress dialog, the device-pause dialog, the host entry and the busy indicator.
#include "qprogressindicator.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogurl.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>

// Drives three dialogs and the spinner through their public methods and through simulated keys and
// clicks. The pause slots count the retry and abort signals, since one opening may give only one
// answer. The progress slots use short intervals and wait on the event loop, because the dialog
// closes itself by a timer. The url slots compare the host before and after accept, and the
// indicator slots check bar sizes, rendered pixels and the turning angle.
class TestCommonDialogs : public QObject
{
    Q_OBJECT
private slots:
    void pauseStatusText_data();
    void pauseStatusText();
    void pauseContinueSendsOneRetry();
    void pauseAbortButton();
    void pauseEscapeAbortsOnceAndCloses();
    void pauseCloseButtonAborts();
    void pauseAnswerAgainAfterReopen();

    void progressClosesItselfAfterSilence();
    void progressWithoutTimeoutStaysOpen();
    void progressRestartDelaysClose();
    void progressCloseDialog();
    void progressWindowShape();
    void progressSpinnerOnlyWhileShown();

    void urlStripsScheme_data();
    void urlStripsScheme();
    void urlKeepsGivenHost_data();
    void urlKeepsGivenHost();
    void urlCancelLeavesEmpty();
    void urlAcceptTakesEditedText();

    void indicatorBarGeometry_data();
    void indicatorBarGeometry();
    void indicatorBarsFadeBehindFirst();
    void indicatorDrawsNothingWhenStopped();
    void indicatorTurnsAndStops();
    void indicatorDelayChangeKeepsRunning();
};

void TestCommonDialogs::pauseStatusText_data()
{
    // Bit i of the status decides line i of the text, counting from 0. The printer line reads the
    // other way round: a clear bit 3 gives "да", an error, as in the 0x00 row.
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("0x00") << 0x00 << QStringList{"нет", "замкнут", "технологический", "да", "включен", "нет"};
    QTest::newRow("0x3F") << 0x3F << QStringList{"да", "разомкнут", "основной", "нет", "выключен", "да"};
    // Bit 3 alone: the printer is fine; bits 6 and 7 are not shown.
    QTest::newRow("0xC8") << 0xC8
                          << QStringList{"нет", "замкнут", "технологический", "нет", "включен", "нет"};
    // 0x22 sets bits 1 and 5, so against 0x00 only the cash drawer and the end of paper change.
    QTest::newRow("0x22") << 0x22
                          << QStringList{"нет", "разомкнут", "технологический", "да", "включен", "да"};
}

void TestCommonDialogs::pauseStatusText()
{
    QFETCH(int, status);
    QFETCH(QStringList, values);
    const QStringList prefixes{"Готовность дисплея - ", "Состояние датчика денежного ящика - ",
                               "Режим работы - ",       "Ошибка принтера - ",
                               "Отрезной нож - ",       "Конец бумаги - "};
    QString expected;
    // Each line ends with a line break, the last one too.
    for (int i = 0; i < 6; ++i)
        expected += prefixes[i] + values[i] + "\n";
    QCOMPARE(TDialogErrorCR::statusText(quint8(status)), expected);

    // The dialog must show the same text as the static function, so the wording cannot drift apart
    // between them.
    TDialogErrorCR dialog;
    dialog.setStatus(quint8(status));
    QCOMPARE(dialog.status(), expected);
}

void TestCommonDialogs::pauseContinueSendsOneRetry()
{
    TDialogErrorCR dialog;
    QSignalSpy retry(&dialog, &TDialogErrorCR::sendRetry);
    QSignalSpy abort(&dialog, &TDialogErrorCR::sendAbort);
    dialog.open();
    QVERIFY(dialog.isVisible());
    // As the default button, Continue is also what the Enter key presses.
    QVERIFY(dialog.retryButton()->isDefault());
    QCOMPARE(dialog.retryButton()->text(), QString("Продолжить"));
    QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    QCOMPARE(abort.count(), 0);
    QVERIFY(!dialog.isVisible());
    // Nothing more reaches the register from a closed dialog.
    dialog.slotRetry();
    // Both ways to answer are called directly on the closed dialog. The counts below stay at 1 and
    // 0, so an answer counts only while the dialog is open.
    dialog.reject();
    QCOMPARE(retry.count(), 1);
    QCOMPARE(abort.count(), 0);
}

void TestCommonDialogs::pauseAbortButton()
{
    TDialogErrorCR dialog;
    QSignalSpy retry(&dialog, &TDialogErrorCR::sendRetry);
    QSignalSpy abort(&dialog, &TDialogErrorCR::sendAbort);
    dialog.open();
    QCOMPARE(dialog.abortButton()->text(), QString("Прервать"));
    QTest::mouseClick(dialog.abortButton(), Qt::LeftButton);
    QCOMPARE(abort.count(), 1);
    QCOMPARE(retry.count(), 0);
    QVERIFY(!dialog.isVisible());
}

void TestCommonDialogs::pauseEscapeAbortsOnceAndCloses()
{
    TDialogErrorCR dialog;
    QSignalSpy retry(&dialog, &TDialogErrorCR::sendRetry);
    QSignalSpy abort(&dialog, &TDialogErrorCR::sendAbort);
    dialog.open();
    // QDialog turns Escape into reject, so leaving the dialog this way has to tell the register to
    // abort.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(abort.count(), 1);
    QVERIFY(!dialog.isVisible());
    // The result is Accepted even after Escape. Callers have to learn the answer from the signals
    // and not from the result code.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The second Escape goes to a dialog already closed and must not send another abort.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(abort.count(), 1);
    QCOMPARE(retry.count(), 0);
}

void TestCommonDialogs::pauseCloseButtonAborts()
{
    TDialogErrorCR dialog;
    QSignalSpy abort(&dialog, &TDialogErrorCR::sendAbort);
    dialog.open();
    // close returns true only if the dialog agreed to close, and the abort must have gone out just
    // once on the way.
    QVERIFY(dialog.close());
    QCOMPARE(abort.count(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestCommonDialogs::pauseAnswerAgainAfterReopen()
{
    // Each pause gets its own answer.
    TDialogErrorCR dialog;
    QSignalSpy retry(&dialog, &TDialogErrorCR::sendRetry);
    QSignalSpy abort(&dialog, &TDialogErrorCR::sendAbort);
    dialog.open();
    dialog.slotRetry();
    // Opening again has to lift the block that the first answer left behind, or the Escape below
    // would send nothing.
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(retry.count(), 1);
    QCOMPARE(abort.count(), 1);
}

void TestCommonDialogs::progressClosesItselfAfterSilence()
{
    TDialogCommandIsExecuted dialog;
    // The interval is in milliseconds, kept short so that the test need not wait long.
    dialog.setTimeoutInterval(50);
    dialog.openWithTimeout();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isTimeoutRunning());
    // QTRY_VERIFY runs the event loop while it waits. A plain check would never let the timer
    // fire.
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isTimeoutRunning());
}

void TestCommonDialogs::progressWithoutTimeoutStaysOpen()
{
    TDialogCommandIsExecuted dialog;
    dialog.setTimeoutInterval(20);
    dialog.openWithTimeout();
    // The dialog is already open with 20 ms running, so this call has to stop that countdown and
    // not merely leave a new one out.
    dialog.openWithoutTimeout();
    QVERIFY(!dialog.isTimeoutRunning());
    // Five times the interval: a countdown left running would have closed the dialog by now.
    QTest::qWait(100);
    QVERIFY(dialog.isVisible());
    // Once the frame is written the countdown starts.
    dialog.restartTimeout();
    QTRY_VERIFY(!dialog.isVisible());
}

void TestCommonDialogs::progressRestartDelaysClose()
{
    TDialogCommandIsExecuted dialog;
    dialog.setTimeoutInterval(200);
    dialog.openWithTimeout();
    dialog.stopTimeout();
    QVERIFY(!dialog.isTimeoutRunning());
    // Longer than the 200 ms interval, so the dialog is still open only because the countdown was
    // stopped.
    QTest::qWait(300);
    QVERIFY(dialog.isVisible());
    dialog.openWithTimeout(); // visible: only restarts the countdown
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isTimeoutRunning());
    QTRY_VERIFY(!dialog.isVisible());
}

void TestCommonDialogs::progressCloseDialog()
{
    TDialogCommandIsExecuted dialog;
    dialog.openWithTimeout();
    // Closing by hand has to stop the countdown as well, or a timer left over could close a later
    // opening too early.
    dialog.closeDialog();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isTimeoutRunning());
    dialog.closeDialog(); // closing a hidden dialog changes nothing
    QVERIFY(!dialog.isVisible());
}

void TestCommonDialogs::progressWindowShape()
{
    TDialogCommandIsExecuted dialog;
    QCOMPARE(dialog.windowTitle(), QString("Выполнение"));
    // The flags are compared as one number, so a window hint added or dropped anywhere fails here.
    QCOMPARE(int(dialog.windowFlags()), 0x2001003);
    QVERIFY(dialog.isModal());
}

// The dialog lives as long as the program: its spinner turns only while it is on screen.
void TestCommonDialogs::progressSpinnerOnlyWhileShown()
{
    TDialogCommandIsExecuted dialog;
    QVERIFY(!dialog.indicator()->isAnimated());
    dialog.openWithoutTimeout();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.indicator()->isAnimated());
    dialog.closeDialog();
    QVERIFY(!dialog.indicator()->isAnimated());
    dialog.openWithTimeout();
    QVERIFY(dialog.indicator()->isAnimated());
    // A plain hide goes past closeDialog, so the spinner has to follow the dialog's visibility and
    // not the methods that open and close it.
    dialog.hide();
    QVERIFY(!dialog.indicator()->isAnimated());
}

void TestCommonDialogs::urlStripsScheme_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::newRow("plain") << "mail.example.org"
                           << "mail.example.org";
    QTest::newRow("lower") << "http://ofd.example.org"
                           << "ofd.example.org";
    QTest::newRow("capitals") << "HTTP://ofd.example.org"
                              << "ofd.example.org";
    QTest::newRow("mixed") << "hTtP://ofd.example.org"
                           << "ofd.example.org";
    // The scheme is cut out wherever it stands, not just at the start.
    QTest::newRow("middle") << "a.http://b"
                            << "a.b";
    // Every occurrence goes, not only the first.
    QTest::newRow("twice") << "http://http://x"
                           << "x";
    QTest::newRow("https stays") << "https://x"
                                 << "https://x";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCommonDialogs::urlStripsScheme()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    // The rule is checked alone first, then through the dialog, where accept has to apply it to
    // the edited text.
    QCOMPARE(TDialogURL::stripScheme(text), host);
    TDialogURL dialog(QString(), nullptr);
    dialog.lineEdit()->setText(text);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getURL(), host);
}

void TestCommonDialogs::urlKeepsGivenHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("loopback name") << "localhost";
    QTest::newRow("loopback address") << "127.0.0.1";
    // The colons of an IPv6 address have to survive; they are not taken for a scheme or a port.
    QTest::newRow("v6 loopback") << "::1";
    // Not a valid host name: the lookup fails before asking anyone, and the text must survive.
    QTest::newRow("lookup fails") << "ofd server";
    QTest::newRow("empty") << "";
}

void TestCommonDialogs::urlKeepsGivenHost()
{
    QFETCH(QString, host);
    TDialogURL dialog(host, nullptr);
    QCOMPARE(dialog.lineEdit()->text(), host);
    // Before accept the address is empty although the field already shows the host, so a caller
    // cannot mistake the suggestion for an answer.
    QCOMPARE(dialog.getURL(), QString());
    dialog.accept();
    QCOMPARE(dialog.getURL(), host);
}

void TestCommonDialogs::urlCancelLeavesEmpty()
{
    TDialogURL dialog("localhost", nullptr);
    // The edited text must not leak out after a cancel: an empty address is the sign that nothing
    // was entered.
    dialog.lineEdit()->setText("other.host");
    dialog.reject();
    QCOMPARE(dialog.getURL(), QString());
    QCOMPARE(dialog.windowTitle(), QString("Введите адрес"));
}

void TestCommonDialogs::urlAcceptTakesEditedText()
{
    TDialogURL dialog("127.0.0.1", nullptr);
    dialog.show();
    dialog.lineEdit()->selectAll();
    QTest::keyClicks(dialog.lineEdit(), "Http://smtp.example.org");
    // The button box is found by its object name, so renaming it in the dialog breaks this lookup.
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(box);
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getURL(), QString("smtp.example.org"));
}

void TestCommonDialogs::indicatorBarGeometry_data()
{
    // The length is the outer radius less the inner one, and the corner is half the width rounded
    // down, so a width of 3 gives 1 and a width of 7 gives 3.
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("corner");
    // 20: outer 9, inner int(9.5*0.38)=3, length 6, width int(6*0.35)=2, corner 1.
    QTest::newRow("20 uses 0.35") << 20 << 3 << 6 << 2 << 1;
    // 40: outer 19, inner int(19.5*0.38)=7, length 12, width int(12*0.23)=2, corner 1.
    QTest::newRow("40 uses 0.23") << 40 << 7 << 12 << 2 << 1;
    // 32 is not above 32: still 0.35. outer 15, inner int(15.5*0.38)=5, length 10, width 3.
    QTest::newRow("32 uses 0.35") << 32 << 5 << 10 << 3 << 1;
    // 100: outer 49, inner int(49.5*0.38)=18, length 31, width int(31*0.23)=7, corner 3.
    QTest::newRow("100") << 100 << 18 << 31 << 7 << 3;
}

void TestCommonDialogs::indicatorBarGeometry()
{
    QFETCH(int, side);
    const auto g = QProgressIndicator::barGeometry(side);
    // QTEST compares the value with the column of that name in the current row, so these columns
    // need no QFETCH.
    QTEST(g.innerRadius, "inner");
    QTEST(g.length, "length");
    QTEST(g.width, "width");
    QTEST(g.cornerRadius, "corner");
}

static QImage renderIndicator(QProgressIndicator& indicator)
{
    QImage image(indicator.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Cleared to transparent, the alpha read later comes from
    // the bars alone.
    image.fill(Qt::transparent);
    // DrawChildren without the window background flag keeps the widget's background out of the
    // image, which would make every pixel opaque.
    indicator.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void TestCommonDialogs::indicatorBarsFadeBehindFirst()
{
    QProgressIndicator indicator;
    indicator.resize(100, 100);
    // The indicator is not started, so its angle stays 0 and bar 0 points straight up. This
    // setting lets it be drawn at all.
    indicator.setDisplayedWhenStopped(true);
    const QImage image = renderIndicator(indicator);
    // QRectF gives the true middle, (50, 50). QRect's integer centre would be (49, 49).
    const QPointF centre = QRectF(indicator.rect()).center();
    const auto g = QProgressIndicator::barGeometry(100);
    // The middle of a bar's length, here 18 + 31 / 2.0 = 33.5, well away from its rounded ends.
    const double radius = g.innerRadius + g.length / 2.0;
    // Bar i stands (angle - i*30) degrees clockwise from straight up.
    for (int i = 0; i < 12; ++i)
    {
        // Bar 3 stands at -90 degrees, so its sine is -1 and the point lies 33.5 to the left of
        // the centre. Its expected alpha is 255 * (1 - 3/12), rounded to 191.
        const double a = qDegreesToRadians(-30.0 * i);
        const QPoint p = (centre + QPointF(radius * std::sin(a), -radius * std::cos(a))).toPoint();
        const int alpha = qAlpha(image.pixel(p));
        const int expected = qRound(255 * (1.0 - i / 12.0));
        // Neighbouring bars differ by about 21, so a tolerance of 3 absorbs rounding in the
        // painting but still catches a bar in the wrong order.
        QVERIFY2(qAbs(alpha - expected) <= 3,
                 qPrintable(QString("bar %1 alpha %2, expected %3").arg(i).arg(alpha).arg(expected)));
    }
}

void TestCommonDialogs::indicatorDrawsNothingWhenStopped()
{
    QProgressIndicator indicator;
    indicator.resize(40, 40);
    // Neither started nor set to be displayed when stopped, so not one pixel may be touched.
    const QImage image = renderIndicator(indicator);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    QCOMPARE(indicator.sizeHint(), QSize(25, 25));
    // The height follows the width, which keeps the indicator square in a layout.
    QCOMPARE(indicator.heightForWidth(33), 33);
}

void TestCommonDialogs::indicatorTurnsAndStops()
{
    QProgressIndicator indicator;
    indicator.setAnimationDelay(5);
    indicator.startAnimation();
    QVERIFY(indicator.isAnimated());
    QTRY_VERIFY(indicator.angle() != 0);
    // A turn moves by whole bars: 12 bars on a circle stand 30 degrees apart.
    QVERIFY(indicator.angle() % 30 == 0);
    indicator.stopAnimation();
    QVERIFY(!indicator.isAnimated());
    const int angle = indicator.angle();
    // Six times the delay, enough for a timer still running to move the angle.
    QTest::qWait(30);
    QCOMPARE(indicator.angle(), angle);
    indicator.startAnimation();
    // Starting again begins from the top. The event loop does not run between the two lines, so no
    // step can come in between.
    QCOMPARE(indicator.angle(), 0);
}

void TestCommonDialogs::indicatorDelayChangeKeepsRunning()
{
    QProgressIndicator indicator;
    indicator.setAnimationDelay(1000);
    QVERIFY(!indicator.isAnimated()); // a delay change does not start a stopped indicator
    indicator.startAnimation();
    // Changing the delay while the indicator turns must take effect without stopping it.
    indicator.setAnimationDelay(5);
    QVERIFY(indicator.isAnimated());
    QCOMPARE(indicator.animationDelay(), 5);
    QTRY_VERIFY(indicator.angle() != 0);
    // The delay and the colour are also reached as Qt properties by name, which style sheets and
    // forms rely on, so these names have to stay.
    QCOMPARE(indicator.property("delay").toInt(), 5);
    indicator.setProperty("color", QColor(Qt::red));
    QCOMPARE(indicator.color(), QColor(Qt::red));
}

QTEST_MAIN(TestCommonDialogs)
#include "tst_commondialogs.moc"
