// The notification popup: where it appears, how it fades, what its settings change.
#include "osdpretty.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeLine>

// The offscreen platform warns at every opacity step; those lines drown the real output.
static QtMessageHandler previousHandler = nullptr;
// Passes on everything but the one known warning. previousHandler is filled in when initTestCase()
// installs this handler.
static void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        previousHandler(type, context, message);
}

// A shown popup goes through fade-in, display time, fade-out and hidden, and the tests from
// showsInBottomRightCornerAndFadesIn() on mostly step into that path at one point and check what
// follows. Timers drive the steps, so later states are awaited with the QTRY macros; what is
// checked without waiting has to hold as soon as the call returns.
class TestOSDPretty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void defaultsWithoutSettings();
    void settingsChangeColours();
    void windowShape();
    void showsInBottomRightCornerAndFadesIn();
    void hidesAfterDurationWithFadeOut();
    void secondMessageWhileShownRestartsAndRefits();
    void messageWhileFadingOutStillDisappears();
    void clickStartsFadeOut();
    void pointerDims();
    void withoutFadingShowsAndHidesAtOnce();
    void nullImageHidesIcon();
    void longSummaryWraps();

private:
    QImage icon() const { return QImage(":/main/Kassadesk48.png"); }
    // A member so that the directory lasts for all the tests; it is removed with the test object.
    QTemporaryDir qtmpSettings;
};

void TestOSDPretty::initTestCase()
{
    // Registers the resources explicitly, as is needed when they are linked in from a static
    // library; icon() reads from them.
    Q_INIT_RESOURCE(kassadesk);
    previousHandler = qInstallMessageHandler(quietHandler);
    QVERIFY(qtmpSettings.isValid());
    // setPath() affects only QSettings objects created later, so it comes before the first of
    // them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtmpSettings.path());
    QCoreApplication::setOrganizationName("QuorvaneTest");
    QCoreApplication::setApplicationName("osdpretty");
}

// Runs before each test, so colours saved by one don't reach the next. The temporary QSettings
// writes the change out when it is destroyed at the end of the statement.
void TestOSDPretty::init()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
}

void TestOSDPretty::defaultsWithoutSettings()
{
    OSDPretty popup(0, nullptr);
    QCOMPARE(popup.backgroundColor(), QColor(0x66, 0x96, 0xe3));
    // The colour itself is opaque; the translucency is kept apart in backgroundOpacity().
    QCOMPARE(popup.backgroundColor().alpha(), 255);
    QCOMPARE(popup.foregroundColor(), QColor(Qt::black));
    QCOMPARE(popup.backgroundOpacity(), 0.85f);
    QCOMPARE(popup.popupDuration(), 5000);
    QVERIFY(popup.boolFading);
    QCOMPARE(popup.fader()->duration(), 300);
}

void TestOSDPretty::settingsChangeColours()
{
    {
        // The block destroys this object, and so writes the values out, before the popup is made.
        QSettings s(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        s.beginGroup("OSDPretty");
        s.setValue("foreground_color", int(0x80112233)); // alpha is ignored
        s.setValue("background_color", 0x445566);
        s.setValue("background_opacity", 0.5);
    }
    OSDPretty popup(0, nullptr);
    QCOMPARE(popup.foregroundColor(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(popup.foregroundColor().alpha(), 255);
    QCOMPARE(popup.backgroundColor(), QColor(0x44, 0x55, 0x66));
    QCOMPARE(popup.backgroundOpacity(), 0.5f);
    auto* message = popup.findChild<QLabel*>("message");
    QVERIFY(message);
    QCOMPARE(message->palette().color(QPalette::Active, QPalette::WindowText), QColor(0x11, 0x22, 0x33));

    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("OSDPretty/background_color", 0x010203);
    popup.ReloadSettings();
    QCOMPARE(popup.backgroundColor(), QColor(1, 2, 3));
}

void TestOSDPretty::windowShape()
{
    OSDPretty popup(0, nullptr);
    // Compared as one number, so adding or dropping any window flag fails here.
    QCOMPARE(int(popup.windowFlags()), 0x40C0D);
    QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(popup.objectName(), QString("OSDPretty"));
    QCOMPARE(popup.size(), QSize(410, 94));
}

void TestOSDPretty::showsInBottomRightCornerAndFadesIn()
{
    OSDPretty popup(0, nullptr);
    popup.ShowMessage("Кассадеск", "Сообщения отправлены в ОФД", icon());
    QVERIFY(popup.hasIcon());
    popup.show();
    QVERIFY(popup.isVisible());
    QVERIFY(popup.windowOpacity() < 1.0);
    QVERIFY(!popup.isTimeoutRunning()); // the display time counts from the end of the fade-in
    QTRY_COMPARE(popup.fader()->state(), QTimeLine::NotRunning);
    QCOMPARE(popup.windowOpacity(), 1.0);
    QVERIFY(popup.isTimeoutRunning());

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(popup.size(), popup.sizeHint());
    // QRect::right() is the last column inside, left + width - 1. In an 800 wide area starting at
    // 0, a popup 410 wide goes to x = 799 - 410 = 389 and covers 389 to 798, leaving one column
    // free; the bottom works the same way.
    QCOMPARE(popup.pos(), QPoint(area.right() - popup.width(), area.bottom() - popup.height()));
    QCOMPARE(popup.summaryText(), QString("Кассадеск"));
    QCOMPARE(popup.messageText(), QString("Сообщения отправлены в ОФД"));
}

void TestOSDPretty::hidesAfterDurationWithFadeOut()
{
    OSDPretty popup(0, nullptr);
    popup.SetPopupDuration(50);
    popup.ShowMessage("A", "B", icon());
    popup.show();
    // Both parts are needed: the fade-in is a running fade too, and a finished fade-out keeps its
    // direction. The 300 ms fade leaves the polling time to catch it.
    QTRY_VERIFY(popup.fader()->direction() == QTimeLine::Backward &&
                popup.fader()->state() == QTimeLine::Running);
    QVERIFY(popup.isVisible()); // still fading out
    QTRY_VERIFY(!popup.isVisible());
}

void TestOSDPretty::secondMessageWhileShownRestartsAndRefits()
{
    OSDPretty popup(0, nullptr);
    // Long enough that the display time can't run out during the test.
    popup.SetPopupDuration(60000);
    popup.ShowMessage("A", "short", icon());
    popup.show();
    QTRY_VERIFY(popup.isTimeoutRunning());
    const int before = popup.height();
    popup.ShowMessage("B",
                      "a message long enough to wrap over several lines of the popup so that the box "
                      "grows taller and must be moved up to stay inside the corner of the screen",
                      icon());
    QCOMPARE(popup.summaryText(), QString("B"));
    // Read straight after ShowMessage(), so the new size and position must be set within the call
    // and not at a later event.
    QVERIFY(popup.height() > before);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(popup.pos(), QPoint(area.right() - popup.width(), area.bottom() - popup.height()));
    QVERIFY(popup.isTimeoutRunning());
    QVERIFY(popup.isVisible());
}

void TestOSDPretty::messageWhileFadingOutStillDisappears()
{
    OSDPretty popup(0, nullptr);
    popup.ShowMessage("A", "B", icon());
    popup.show();
    QTRY_VERIFY(popup.isTimeoutRunning());
    // With fading on, hide() only starts the fade-out, so the popup is still visible right after
    // it.
    popup.hide();
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.fader()->direction(), QTimeLine::Backward);
    popup.ShowMessage("C", "D", icon());
    QCOMPARE(popup.messageText(), QString("D"));
    // The new text must not keep the popup up: a full new display time of 5000 ms plus a fade
    // would outlast the five seconds that QTRY_VERIFY waits.
    QTRY_VERIFY(!popup.isVisible());
}

void TestOSDPretty::clickStartsFadeOut()
{
    OSDPretty popup(0, nullptr);
    popup.ShowMessage("A", "B", icon());
    popup.show();
    QTRY_VERIFY(popup.isTimeoutRunning());
    // Clicked just after the display time starts, so the fade-out comes from the click and not
    // from the timeout.
    QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.rect().center());
    QCOMPARE(popup.fader()->direction(), QTimeLine::Backward);
    QTRY_VERIFY(!popup.isVisible());
}

void TestOSDPretty::pointerDims()
{
    OSDPretty popup(0, nullptr);
    popup.SetPopupDuration(60000);
    popup.ShowMessage("A", "B", icon());
    popup.show();
    // The fade-in changes the opacity as well, so it has to be over before the pointer events are
    // sent.
    QTRY_VERIFY(popup.isTimeoutRunning());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&popup, &enter);
    // 0.25 * 255 = 63.75, and both 63 / 255 and 64 / 255 lie within 0.01 of 0.25.
    QVERIFY(qAbs(popup.windowOpacity() - 0.25) < 0.01); // kept as a byte
    QVERIFY(popup.isTimeoutRunning());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    QCOMPARE(popup.windowOpacity(), 1.0);
}

void TestOSDPretty::withoutFadingShowsAndHidesAtOnce()
{
    OSDPretty popup(0, nullptr);
    // With fading off, show() has to give full opacity and start the display time itself, as there
    // is no fade-in whose end could do it.
    popup.boolFading = false;
    popup.SetPopupDuration(30);
    popup.ShowMessage("A", "B", icon());
    popup.show();
    QCOMPARE(popup.windowOpacity(), 1.0);
    QVERIFY(popup.isTimeoutRunning());
    QTRY_VERIFY(!popup.isVisible());
    QCOMPARE(popup.fader()->state(), QTimeLine::NotRunning);
}

void TestOSDPretty::nullImageHidesIcon()
{
    OSDPretty popup(0, nullptr);
    // Nothing exists at this path, so the QImage is null; the next message must bring the icon
    // back on the same popup.
    popup.ShowMessage("A", "B", QImage(":/main/no-such-image.png"));
    QVERIFY(!popup.hasIcon());
    popup.ShowMessage("A", "B", icon());
    QVERIFY(popup.hasIcon());
    auto* label = popup.findChild<QLabel*>("icon");
    // Qt::ReturnByValue picks the overload that returns a QPixmap and not a pointer.
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    QVERIFY(shown.width() <= 50 && shown.height() <= 50);
}

void TestOSDPretty::longSummaryWraps()
{
    OSDPretty popup(0, nullptr);
    popup.ShowMessage("Сводка", "x", QImage());
    popup.show();
    auto* summary = popup.findChild<QLabel*>("summary");
    const int oneLine = summary->height();
    popup.ShowMessage(QString("Длинная сводка ").repeated(10), "x", QImage());
    // The label stays 300 wide, so the longer text can only make it taller.
    QCOMPARE(summary->width(), 300);
    QVERIFY(summary->height() > oneLine);
}

QTEST_MAIN(TestOSDPretty)
#include "tst_osdpretty.moc"
