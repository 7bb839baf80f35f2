// The page stack against a protocol layer with a fake link behind it: progress, pauses, errors,
// notifications, the documentation address and the hand-over to nakopa.
#include "brokenprograms.h"
#include "fakelink.h"
#include "formprogramsettings.h"
#include "lsrecords.h"
#include "mainstackedwidget.h"
#include "mainwindow.h"
#include "osdpretty.h"
#include "programstore.h"
#include "stackconnect.h"
#include "tbasewidget.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogserialnumber.h"
#include "tdocumentrequisites.h"
#include "terror.h"
#include "tprocesslauncher.h"
#include "trequestlock.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeLine>
#include <QTimer>

// Set in initTestCase to whatever qInstallMessageHandler returns, so quietHandler can pass
// messages on instead of swallowing them.
static QtMessageHandler previousHandler = nullptr;
// Messages that begin with "This plugin does not support" are dropped; Qt's platform plugins print
// them for window operations they lack. Everything else goes on unchanged to the handler that was
// installed before.
static void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        previousHandler(type, context, message);
}

// Every box the error table would show.
static QList<TError::Box> boxes;
// Counts boxes, not occurrences: a box that has the text twice still adds one. Tests compare the
// result with 0 as well, to show that a message did not appear.
static int boxesContaining(const QString& text)
{
    int n = 0;
    for (const TError::Box& b : boxes)
        if (b.text.contains(text))
            ++n;
    return n;
}

// QDesktopServices finds the handler by the slot's name, so the class needs Q_OBJECT and "handle"
// must stay a slot taking a QUrl. With it registered for a scheme, opening such an address ends in
// this list and not in a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

// The stack joined to a fake link through its own switching, as to a register over RS-232. The
// background ОФД exchange stays off, so only the test's own commands reach the link.
struct JoinedStack
{
    // Outlives the stack, which stops its links last.
    FakeLink link;
    MainStackedWidget stack;
    JoinedStack()
    {
        // A null slot cuts every connection from this signal to that object. It has to happen
        // before the join below, because joining emits signalConnectFR and the object would then
        // put its own question on the link, upsetting the frame counts.
        QObject::disconnect(&stack, &MainStackedWidget::signalConnectFR, stack.targetReadMessageForOFD(),
                            nullptr);
        // The third entry is the identifier that connectAndWait asks for below; change one and the
        // other must follow.
        link.setDeviceList(
            {QStringLiteral("fake"), QStringLiteral("Fake register"), QStringLiteral("00000001")});
        // The fake takes the place of the RS-232 link before the join, so the ordinary switching
        // code runs but no serial port is touched.
        stack.interfaceSwitcher()->setLink(InterfaceType::RS232, &link);
        joined = connectAndWait(stack, quint8(InterfaceType::RS232), QStringLiteral("00000001"));
    }
    // QVERIFY only returns from the function it stands in, so a failed join in the constructor
    // could not stop the test. The result is kept here and each test checks it first.
    bool joined = false;
    // Sends one command through the layer as the program's own objects do. The length 2 is given
    // because the data holds a zero byte, at which a plain C string would end. With progress 1 the
    // command shows the progress dialog; with 0 it runs as a background command.
    void command(quint8 code, quint8 progress = 1)
    {
        QByteArray data("\x01\x00", 2);
        stack.protocolLayer()->slotCommand(code, data, progress);
    }
};

// QtTest runs the slots in the order they are declared, with init before each test and again
// before each data row. Every test builds its own stack or window, so what carries over between
// them is process-wide: the settings files, the recorded boxes and addresses, and the program path
// set for nakopa.
class TestMainStackedWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pagesAtTheirIndexes();
    void pageShowsItself();
    void unconnectedCommandGivesInterfaceError();

    void progressDialogFollowsTheLayer();
    void progressDialogClosesOnCompletion();
    void pauseOpensDialogWithStatus();
    void pauseContinueSendsContinue();
    void pauseEscapeAbortsOnce();
    void secondPauseKeepsText();
    void pauseOverHidesDialog();

    void errorsCloseProgressDialog();
    void backgroundQuestionsRaiseNoBoxForAnAbsentRegister();
    void notificationPopup();
    void emailAccountFollowsEveryReading();
    void leavingReceiptPageReadsStatus_data();
    void leavingReceiptPageReadsStatus();
    void documentationAddress_data();
    void documentationAddress();

    // Before the hand-over tests: once the program has been told to quit, Qt's modal loops
    // return at once for the rest of the process.
    void identificationAsksFactoryNumber();
    void documentsReadSettingsPageRequisites();
    void handOverUnconnected();
    void handOverFailureKeepsRoute_data();
    void handOverFailureKeepsRoute();

    void lockHeldUntilWorkEnds();
    void lockOutlivesProgressDialogSilence();

    void interfaceQueries();
    void tasksReachTheRegister();
    void unconnectedCommandObjectsDoNotHang();
    void documentLeftOpenIsCancelled_data();
    void documentLeftOpenIsCancelled();

private:
    // Holds the settings files and what the hand-over tests write, and is removed with the test
    // object.
    QTemporaryDir qtmp;
    UrlRecorder recorder;
};

// Replaces everything that would reach outside the process: the settings store, the browser and
// the message boxes. The store is redirected before any stack is built, since a stack reads its
// settings from there.
void TestMainStackedWidget::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    previousHandler = qInstallMessageHandler(quietHandler);
    QVERIFY(qtmp.isValid());
    useTemporaryProgramStore(qtmp.path());
    QDesktopServices::setUrlHandler("http", &recorder, "handle");
    QDesktopServices::setUrlHandler("https", &recorder, "handle");
    QDesktopServices::setUrlHandler("file", &recorder, "handle");
    // Boxes are only recorded, so no modal box waits for a click. Their actions are not run
    // either; a test that needs one calls it itself.
    TError::setPresenter([](const TError::Box& box) { boxes << box; });
}

// Gives every test and data row an unconfigured program. Update is written after the clear, which
// would otherwise remove it, and it keeps the update check from running at start. The boxes are a
// static list, so without clearing them the counts of one test would include those of the last.
void TestMainStackedWidget::init()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
    QSettings("Quorvane", "nakopa").clear();
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("Update", 1);
    recorder.urls.clear();
    boxes.clear();
}

// Pages are addressed by number, so adding or moving one shifts those after it. The spot checks
// take in both ends, 0 and 40, which with a count of 41 are the first and last valid indexes. A
// new page means changing the count here.
void TestMainStackedWidget::pagesAtTheirIndexes()
{
    MainStackedWidget stack;
    QCOMPARE(stack.count(), 41);
    QCOMPARE(stack.currentIndex(), 0);
    QCOMPARE(stack.objectName(), QString("MainStackedWidget"));
    QCOMPARE(stack.page(0)->objectName(), QString("mainPage"));
    QCOMPARE(stack.page(3)->objectName(), QString("receiptPage"));
    QCOMPARE(stack.page(16)->objectName(), QString("programSettingsPage"));
    QCOMPARE(stack.page(35)->objectName(), QString("softwareUpdatePage"));
    QCOMPARE(stack.page(40)->objectName(), QString("agentCorrectionPage"));
    QCOMPARE(static_cast<QWidget*>(stack.getProgramSettingsPage()), stack.page(16));
    // Being a child of the stack, each page is deleted with it.
    for (int i = 0; i < stack.count(); ++i)
        QCOMPARE(stack.page(i)->parentWidget(), static_cast<QWidget*>(&stack));
}

// The page asks to be shown and the stack does the switching. The progress dialog is opened first
// so that its closing on a page change can be seen.
void TestMainStackedWidget::pageShowsItself()
{
    MainStackedWidget stack;
    auto* page = qobject_cast<TBaseWidget*>(stack.page(MainStackedWidget::ProgramSettingsPage));
    stack.commandDialog()->openWithoutTimeout();
    page->slotGoToPage();
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::ProgramSettingsPage));
    QVERIFY(!stack.commandDialog()->isVisible());
}

// Sends a command with no interface chosen. The box is checked straight after slotCommand, with no
// event loop in between, so the error must be raised inside the call. The layer must also be left
// idle with an empty queue, or later commands would wait behind one that cannot be answered.
void TestMainStackedWidget::unconnectedCommandGivesInterfaceError()
{
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QByteArray data("\x0A\x00", 2);
    stack.protocolLayer()->slotCommand(0x10, data, 1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QString("Ошибка"));
    QVERIFY(boxes.first().text.contains("Не настроен интерфейс подключения ККМ."));
    QVERIFY(boxes.first().text.contains("Код ошибки 1000H"));
    QCOMPARE(boxes.first().owner, static_cast<QObject*>(&stack));
    QVERIFY(!stack.protocolLayer()->isBusy());
    QCOMPARE(stack.protocolLayer()->queuedFrames(), 0);
    QVERIFY(!stack.commandDialog()->isVisible());
    // The next command is not stuck behind the first.
    stack.protocolLayer()->slotCommand(0x11, data, 1);
    QCOMPARE(boxesContaining("Код ошибки 1000H"), 2);
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    // The box offers the way on: its button opens the connection wizard once the box is gone.
    QCOMPARE(boxes.first().actionText, QStringLiteral("Открыть мастер подключения"));
    QVERIFY(bool(boxes.first().action));
    bool opened = false;
    connect(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalWizardCreated, this,
            [&opened](QWidget* wizard)
            {
                opened = true;
                // The signal comes while the wizard is being created, so the rejection is queued
                // and reaches it from the event loop. Without it the wizard would stay open
                // waiting for a person.
                QMetaObject::invokeMethod(wizard, "reject", Qt::QueuedConnection);
            });
    boxes.first().action();
    // After the box's own handling, from the event loop.
    QVERIFY(!opened);
    QTRY_VERIFY(opened);
}

// The dialog's visibility is tied to the layer's wait and not to its own countdown. The fake link
// gives no answer here, so the layer stays busy for as long as the test needs.
void TestMainStackedWidget::progressDialogFollowsTheLayer()
{
    JoinedStack s;
    QVERIFY(s.joined);
    // Shortened to 100 ms so that the 400 ms wait below covers four whole spells of silence.
    s.stack.commandDialog()->setTimeoutInterval(100);
    s.command(0x10);
    // The link reports the frame sent: the dialog opens and counts down.
    QTRY_VERIFY(s.stack.commandDialog()->isVisible());
    QVERIFY(s.stack.commandDialog()->isTimeoutRunning());
    QCOMPARE(s.stack.commandDialog()->windowTitle(), QString("Выполнение"));
    // Silence far past its own spell: it stays while the layer still waits for the answer, so
    // the wait shown is the wait kept.
    QTest::qWait(400);
    QVERIFY(s.stack.protocolLayer()->isBusy());
    QVERIFY(s.stack.commandDialog()->isVisible());
    // The register says it is still working: still shown.
    s.link.inject({QByteArray(1, '\x06')});
    QTest::qWait(200);
    QVERIFY(s.stack.commandDialog()->isVisible());
    // A background command stays silent.
    s.stack.commandDialog()->closeDialog();
    // Command 0x10 is still unanswered, so the dialog is closed by hand and the queue cleared. If
    // the dialog then appears, it can only be because of 0x11, sent with progress 0.
    s.stack.protocolLayer()->clearQueue();
    s.command(0x11, 0);
    // Something that must not happen cannot be polled for, so the test gives a wrongly opened
    // dialog a short while to appear and then looks.
    QTest::qWait(50);
    QVERIFY(!s.stack.commandDialog()->isVisible());
}

// Calls the stack's slots directly, in the order a frame's upload and completion bring them.
// Between start and stop of an upload the dialog is open without a countdown, so a long upload
// cannot run it out; the countdown starts again once the frame has gone.
void TestMainStackedWidget::progressDialogClosesOnCompletion()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.command(0x10);
    QTRY_VERIFY(s.stack.commandDialog()->isVisible());
    s.stack.slotNoEvents();
    QVERIFY(!s.stack.commandDialog()->isVisible());
    s.stack.slotStartUpload(); // a frame starts: open, no countdown
    QVERIFY(s.stack.commandDialog()->isVisible());
    QVERIFY(!s.stack.commandDialog()->isTimeoutRunning());
    s.stack.slotStopUpload();
    QVERIFY(s.stack.commandDialog()->isTimeoutRunning());
    s.stack.slotNoEvents(quint16(0x0102)); // the background reading's errors only close it
    QVERIFY(!s.stack.commandDialog()->isVisible());
}

// A pause arrives as 0x05 followed by a status byte. The pause dialog takes the progress dialog's
// place, so the two are not on screen together. Status 0x3F has the six low bits set, and the text
// made from it must report the end of paper.
void TestMainStackedWidget::pauseOpensDialogWithStatus()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.command(0x53);
    QTRY_VERIFY(s.stack.commandDialog()->isVisible());
    s.link.inject({QByteArray("\x05\x3F", 2)});
    QTRY_VERIFY(s.stack.pauseDialog()->isVisible());
    QVERIFY(!s.stack.commandDialog()->isVisible());
    QCOMPARE(s.stack.pauseDialog()->status(), TDialogErrorCR::statusText(0x3F));
    QVERIFY(s.stack.pauseDialog()->status().contains("Конец бумаги - да"));
}

// Pressing the button must send exactly one confirmation, 0x04, and close the dialog. Both are
// checked right after the click, so the confirmation has to leave within the click's own handling.
void TestMainStackedWidget::pauseContinueSendsContinue()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.command(0x53);
    s.link.inject({QByteArray("\x05\x08", 2)});
    QTRY_VERIFY(s.stack.pauseDialog()->isVisible());
    QTest::mouseClick(s.stack.pauseDialog()->retryButton(), Qt::LeftButton);
    QCOMPARE(s.link.confirmations(), QList<quint8>{0x04});
    QVERIFY(!s.stack.pauseDialog()->isVisible());
}

// Escape counts as an abort and sends 0x01, where the continue button sends 0x04. The second key
// press reaches a dialog that is already closed and must not send another. Status 0x00 also shows
// that the dialog opens when no status bit is set.
void TestMainStackedWidget::pauseEscapeAbortsOnce()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.command(0x53);
    s.link.inject({QByteArray("\x05\x00", 2)});
    QTRY_VERIFY(s.stack.pauseDialog()->isVisible());
    QTest::keyClick(s.stack.pauseDialog(), Qt::Key_Escape);
    QTest::keyClick(s.stack.pauseDialog(), Qt::Key_Escape);
    QCOMPARE(s.link.confirmations(), QList<quint8>{0x01});
    QVERIFY(!s.stack.pauseDialog()->isVisible());
}

// While the dialog is open, a further pause must not overwrite the reason on screen. The second
// one carries 0x00, so if it were taken the text would differ from that of 0x3F.
void TestMainStackedWidget::secondPauseKeepsText()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.command(0x53);
    s.link.inject({QByteArray("\x05\x3F", 2)});
    QTRY_VERIFY(s.stack.pauseDialog()->isVisible());
    s.link.inject({QByteArray("\x05\x00", 2)});
    QTest::qWait(50);
    QCOMPARE(s.stack.pauseDialog()->status(), TDialogErrorCR::statusText(0x3F));
}

// Here the pause ends without the person deciding. Hiding the dialog must not pass for an abort,
// which is checked twice: the dialog emits no sendAbort, and no confirmation reaches the link.
void TestMainStackedWidget::pauseOverHidesDialog()
{
    JoinedStack s;
    QVERIFY(s.joined);
    QSignalSpy aborts(s.stack.pauseDialog(), &TDialogErrorCR::sendAbort);
    s.stack.slotErrorExecuted(0x20);
    QVERIFY(s.stack.pauseDialog()->isVisible());
    emit s.stack.protocolLayer()->sendNoEvents(); // USB: the register has no pending event any more
    QVERIFY(!s.stack.pauseDialog()->isVisible());
    QCOMPARE(aborts.count(), 0);
    QVERIFY(s.link.confirmations().isEmpty());
}

// Four ways for work to end with a message: the layer's timeout, an error text, an error code and
// an information text. The dialog is opened again before each of the last three, so every closing
// is seen separately. Each adds one box, which gives the 4 at the end.
void TestMainStackedWidget::errorsCloseProgressDialog()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.stack.protocolLayer()->setAnswerTimeout(150);
    s.command(0x10);
    QTRY_VERIFY(s.stack.commandDialog()->isVisible());
    QTRY_COMPARE(boxes.size(), 1); // the layer gives up on the silent register
    QVERIFY(boxes.first().text.contains("Код ошибки 1011H"));
    QVERIFY(!s.stack.commandDialog()->isVisible());

    s.stack.commandDialog()->openWithoutTimeout();
    // slotError is overloaded, and the explicit types choose the version: QString for a ready
    // text, quint16 with the answer for a code. Code 0x0123 is shown as four hexadecimal digits,
    // 0123H.
    s.stack.slotError(QString("текст"));
    QVERIFY(!s.stack.commandDialog()->isVisible());
    QCOMPARE(boxesContaining("<h3>текст</h3>"), 1);
    s.stack.commandDialog()->openWithoutTimeout();
    QByteArray answer("\x01", 1);
    s.stack.slotError(quint16(0x0123), answer);
    QVERIFY(!s.stack.commandDialog()->isVisible());
    QCOMPARE(boxesContaining("Код ошибки 0123H"), 1);
    QString info("Смена открыта");
    s.stack.commandDialog()->openWithoutTimeout();
    s.stack.slotInformation(info);
    QVERIFY(!s.stack.commandDialog()->isVisible());
    QCOMPARE(boxes.last().title, QString("Ответ ККМ"));
    QCOMPARE(boxes.size(), 4);
}

void TestMainStackedWidget::backgroundQuestionsRaiseNoBoxForAnAbsentRegister()
{
    // The register behind the link stays silent: the ОФД task's questions, asked at a join
    // and at its poll, end quietly; the same question asked by a page is told in a box.
    JoinedStack s;
    QVERIFY(s.joined);
    TCommonProtocolLayer* layer = s.stack.protocolLayer();
    // The silent register is given up after 150 ms, so each question ends quickly.
    layer->setAnswerTimeout(150);
    // The layer is also idle before a question has gone out, so idleness alone proves nothing.
    // Requiring the number of frames as well shows the question was really asked and given up, and
    // keeps the empty box list from passing for the wrong reason.
    auto idleAfter = [&s, layer](int frames)
    { return s.link.frames().size() >= frames && !layer->isBusy() && layer->queuedFrames() == 0; };

    // Called by hand because JoinedStack cut the signal that would do this at a join.
    s.stack.targetReadMessageForOFD()->slotConnectFR();
    QTRY_VERIFY(idleAfter(1));
    s.stack.targetReadMessageForOFD()->slotReadMessageForOFD();
    QTRY_VERIFY(idleAfter(2));
    QTest::qWait(50);
    // QVERIFY2 can evaluate its message even when the check passes, and first() must not be called
    // on an empty list, hence the condition inside the message.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes.first().text));

    // The signal takes the queue by non-const reference, so it needs a named variable. This is the
    // way pages ask, and unlike the background questions it must end in a box.
    QQueue<quint16> numbers;
    numbers << 200;
    emit s.stack.signalGetSettings(1, numbers);
    QTRY_COMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().text.contains("Код ошибки 1011H"));
}

// Checks content, place and life of the popup. The place is read only after the fade-in has
// finished, when the popup has reached its final position.
void TestMainStackedWidget::notificationPopup()
{
    MainStackedWidget stack;
    OSDPretty* popup = stack.popup();
    QCOMPARE(popup->popupDuration(), 5000);
    QVERIFY(popup->boolFading);
    QString text("Сообщения ОФД отправлены");
    stack.slotOSD(text);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->summaryText(), QString("Кассадеск"));
    QCOMPARE(popup->messageText(), text);
    QVERIFY(popup->hasIcon());
    QTRY_COMPARE(popup->fader()->state(), QTimeLine::NotRunning);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's right() and bottom() are the last pixel inside, one less than the size. On an area
    // of 1920 by 1080 at the origin, a popup of 300 by 100 stands at 1919 - 300 = 1619 and 1079 -
    // 100 = 979.
    QCOMPARE(popup->pos(), QPoint(area.right() - popup->width(), area.bottom() - popup->height()));
    // With 20 ms in place of 5000 the popup goes well within the time QTRY_VERIFY waits.
    popup->SetPopupDuration(20);
    stack.slotOSD(text);
    QTRY_VERIFY(!popup->isVisible()); // fades out and goes
}

// The account is filled one value at a time, and the session numbers differ on purpose (24, 99, 1,
// 26): values are taken whichever reading brought them. The subject is the last of the seven, so
// it closes the progress dialog, which is still open after the first six.
void TestMainStackedWidget::emailAccountFollowsEveryReading()
{
    MainStackedWidget stack;
    stack.commandDialog()->openWithoutTimeout();
    QString host("smtp.example.org"), user("user"), password("secret"), sender("a@b.c"), subject("Чек");
    stack.slotIPSMTP(24, host);
    stack.slotPortSMTP(99, 465);
    // The first argument is the session, the second the value; 2 must count as SSL switched on.
    stack.slotSSLSMTP(1, 2);
    stack.slotUserSMTP(26, user);
    stack.slotPasswordSMTP(26, password);
    stack.slotAddressEmail(26, sender);
    QVERIFY(stack.commandDialog()->isVisible());
    stack.slotSubjectEmail(26, subject);
    QVERIFY(!stack.commandDialog()->isVisible());
    const auto& account = stack.emailAccount();
    QCOMPARE(account.host, host);
    QCOMPARE(account.port, quint16(465));
    QVERIFY(account.ssl);
    QCOMPARE(account.user, user);
    QCOMPARE(account.password, password);
    QCOMPARE(account.sender, sender);
    QCOMPARE(account.subject, subject);

    QList<quint16> sessions;
    QList<QList<quint16>> queues;
    // The signal arrives within the call that emits it, so the lists can be checked on the next
    // line. QQueue derives from QList, so the queue is stored as a plain list that can be compared
    // with a literal.
    connect(&stack, &MainStackedWidget::signalGetSettings, this,
            [&](quint16 s, QQueue<quint16>& q)
            {
                sessions << s;
                queues << q;
            });
    stack.slotUpdateSettingsEmail();
    QCOMPARE(sessions, QList<quint16>{26});
    QCOMPARE(queues.first(), (QList<quint16>{70, 71, 72, 73, 74, 75, 76}));
}

// Rows with true are the pages on which a document may be left half made, so leaving them reads
// the status. The short correction, the counters and the main page itself must ask nothing.
void TestMainStackedWidget::leavingReceiptPageReadsStatus_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("reads");
    QTest::newRow("receipt") << int(MainStackedWidget::ReceiptPage) << true;
    QTest::newRow("multi agents") << int(MainStackedWidget::MultiAgentsPage) << true;
    QTest::newRow("agent") << int(MainStackedWidget::AgentPage) << true;
    QTest::newRow("ext correction") << int(MainStackedWidget::ExtCorrectionPage) << true;
    QTest::newRow("multi agents correction") << int(MainStackedWidget::MultiAgentsCorrectionPage) << true;
    QTest::newRow("agent correction") << int(MainStackedWidget::AgentCorrectionPage) << true;
    QTest::newRow("short correction") << int(MainStackedWidget::ShortCorrectionPage) << false;
    QTest::newRow("counters") << int(MainStackedWidget::CountersPage) << false;
    QTest::newRow("main") << int(MainStackedWidget::MainPage) << false;
}

// Shows the page, goes back to the main page and records what is asked. Number 200 in session 38
// is the first half of a pair: the answer to that session is what documentLeftOpenIsCancelled
// feeds to the stack.
void TestMainStackedWidget::leavingReceiptPageReadsStatus()
{
    QFETCH(int, page);
    QFETCH(bool, reads);
    MainStackedWidget stack;
    QList<quint16> sessions;
    QList<QList<quint16>> queues;
    connect(&stack, &MainStackedWidget::signalGetSettings, this,
            [&](quint16 s, QQueue<quint16>& q)
            {
                sessions << s;
                queues << q;
            });
    stack.slotShowPage(page);
    stack.slotGoToMainPage();
    QCOMPARE(stack.currentIndex(), 0);
    if (reads)
    {
        QCOMPARE(sessions, QList<quint16>{38});
        QCOMPARE(queues.first(), QList<quint16>{200});
    }
    else
    {
        QVERIFY(sessions.isEmpty());
    }
}

// Three outcomes are told apart. A web address in session 79 is opened; an answer for another
// session is ignored without a word; a local file, a program path or an empty address is refused
// with a box.
void TestMainStackedWidget::documentationAddress_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("error");
    QTest::newRow("web page") << 79 << "http://127.0.0.1/docs" << true << false;
    QTest::newRow("secure") << 79 << "https://localhost/manual.pdf" << true << false;
    QTest::newRow("other session") << 78 << "http://127.0.0.1/docs" << false << false;
    QTest::newRow("local file") << 79 << "file:///etc/passwd" << false << true;
    QTest::newRow("program") << 79 << "/usr/bin/xterm" << false << true;
    QTest::newRow("empty") << 79 << "" << false << true;
}

void TestMainStackedWidget::documentationAddress()
{
    QFETCH(int, session);
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(bool, error);
    MainStackedWidget stack;
    QList<quint16> sessions;
    QList<QList<quint16>> queues;
    connect(&stack, &MainStackedWidget::signalGetSettings, this,
            [&](quint16 s, QQueue<quint16>& q)
            {
                sessions << s;
                queues << q;
            });
    // Asks for number 86 in session 79. No link is joined, so the test then plays the register and
    // hands the answer to the slot itself.
    stack.slotGetDocuments();
    QCOMPARE(sessions, QList<quint16>{79});
    QCOMPARE(queues.first(), QList<quint16>{86});

    stack.slotGetDocumentationServer(quint16(session), address);
    QCOMPARE(recorder.urls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(recorder.urls.first(), QUrl(address));
    QCOMPARE(boxesContaining("Адрес документации"), error ? 1 : 0);
    // The address tried is in the box, to be copied.
    if (error)
        QCOMPARE(boxesContaining(QStringLiteral("Адрес, полученный от ККТ: ") + address.toHtmlEscaped()), 1);
}

// The program started in nakopa's place writes its arguments to a file, each ended by a zero byte.
// Without a connection there is a single argument, the name of the program to return to; port,
// device and identifier are passed only with a register joined.
void TestMainStackedWidget::handOverUnconnected()
{
    const QString record = qtmp.filePath("handover-args");
    // A started program inherits the environment, so the variable is set before the hand-over.
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    TProcessLauncher::setProgramPath("nakopa", KD_RECORDARGS);
    MainWindow window;
    window.show();
    // A size chosen by the test, so that the saved "size" value below can only come from this
    // window.
    window.resize(520, 410);
    window.stack()->slotServiceFN();
    QTRY_VERIFY(QFile::exists(record));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), TProcessLauncher::executableName("kassadesk").toUtf8() + '\0');
    QVERIFY(boxes.isEmpty());
    // Nothing is written for nakopa without an interface; the window's keys are saved.
    QVERIFY(!QSettings("Quorvane", "nakopa").contains("interface"));
    QCOMPARE(QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                 .value("size")
                 .toSize(),
             QSize(520, 410));
    // The path is static and outlives this stack, so it is put back for the tests that follow.
    TProcessLauncher::setProgramPath("nakopa", QString());
}

void TestMainStackedWidget::handOverFailureKeepsRoute_data()
{
    addBrokenProgramRows();
}

// Each row makes a differently broken program in the temporary directory, together with the reason
// the system should give for it. The box text is HTML, so the reason is escaped before comparing.
void TestMainStackedWidget::handOverFailureKeepsRoute()
{
    QFETCH(QString, kind);
    const BrokenProgram nakopa = makeBrokenProgram(qtmp.path(), "nakopa", kind);
    TProcessLauncher::setProgramPath("nakopa", nakopa.path);
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    // The hand-over goes on once the layer is idle, from the window's own loop.
    stack.slotServiceFN();
    QTRY_COMPARE(boxes.size(), 1);
    // The system's reason under the heading.
    QCOMPARE(boxes.first().text, "<h3>Ошибка запуска сервисной программы</h3>Не удалось запустить nakopa: " +
                                     nakopa.reason.toHtmlEscaped());
    // Still the program as it was: a command gives exactly one "not connected".
    QByteArray data("\x0A\x00", 2);
    // One more box, with code 1000H, shows that the failed hand-over left the layer taking
    // commands.
    stack.protocolLayer()->slotCommand(0x10, data, 1);
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes.last().text.contains("Код ошибки 1000H"));
    TProcessLauncher::setProgramPath("nakopa", QString());
}

// The test does not unlock anything itself: the lock must notice that the layer's work is over,
// even when it ends in an error, and enable the button again. The release comes through the event
// loop, hence QTRY. The button is declared before the lock and so outlives it.
void TestMainStackedWidget::lockHeldUntilWorkEnds()
{
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QPushButton print("Печать");
    TRequestLock lock;
    lock.addWidget(&print);
    QVERIFY(lock.tryLock());
    QVERIFY(!print.isEnabled());
    QVERIFY(!lock.tryLock()); // a second press sends nothing
    QByteArray data("\x0A\x00", 2);
    stack.protocolLayer()->slotCommand(0x53, data, 1); // unconnected: ends in an error at once
    QTRY_VERIFY(!lock.isLocked());
    QVERIFY(print.isEnabled());
}

// The lock follows the layer's work, not the dialog. With a spell of 30 ms, the 200 ms wait covers
// more than six of them; if the dialog's countdown ended the work, the button would be enabled
// while the register is still printing and a second press could send the document again.
void TestMainStackedWidget::lockOutlivesProgressDialogSilence()
{
    JoinedStack s;
    QVERIFY(s.joined);
    s.stack.commandDialog()->setTimeoutInterval(30);
    QSignalSpy closedItself(s.stack.commandDialog(), &QDialog::accepted);
    QPushButton print("Печать");
    TRequestLock lock;
    lock.addWidget(&print);
    lock.lock();
    s.command(0x53);
    QTRY_VERIFY(s.stack.commandDialog()->isVisible());
    // Five quiet seconds (here 30 ms) do not close it while the layer waits for the answer.
    QTest::qWait(200);
    QCOMPARE(closedItself.count(), 0);
    QVERIFY(lock.isLocked());
    QVERIFY(!print.isEnabled());
    // The register answers: completion ends the work.
    s.link.inject({FakeLink::answerFrame(0x53, 0, 0, 0)});
    QTRY_VERIFY(!s.stack.protocolLayer()->isBusy());
    s.stack.slotNoEvents();
    QTRY_VERIFY(!lock.isLocked());
    QVERIFY(print.isEnabled());
}

// The caller's session number comes back with the answer, so an asker can pick out its own. Both
// signals are read straight after the calls. Type 0, no connection, has the name "NONE".
void TestMainStackedWidget::interfaceQueries()
{
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QSignalSpy types(&stack, &MainStackedWidget::signalGetTypeInterface);
    QSignalSpy names(&stack, &MainStackedWidget::signalGetNameInterface);
    stack.slotGetTypeInterface(12);
    stack.slotGetNameInterface(13);
    QCOMPARE(types.at(0).at(0).value<quint16>(), quint16(12));
    QCOMPARE(types.at(0).at(1).value<quint8>(), quint8(0));
    QCOMPARE(names.at(0).at(1).toString(), QString("NONE"));
}

void TestMainStackedWidget::tasksReachTheRegister()
{
    JoinedStack s;
    QVERIFY(s.joined);
    // The register accepts every command at once.
    s.link.setResponder([](const QByteArray& frame)
                        { return QList<QByteArray>{FakeLink::answerFrame(quint8(frame.at(3)), 0, 0, 0)}; });
    TargetTestCR* test = s.stack.targetTestCR();
    test->slotTest();
    QVERIFY(test->requestLock()->isLocked());
    // The lock is taken inside the first call, so this one is dropped and not queued: the frame
    // count stays 1 after the lock is released.
    test->slotTest(); // a second click while the first test runs
    QTRY_VERIFY(!test->requestLock()->isLocked());
    QCOMPARE(s.link.frames().size(), 1);
    const QByteArray frame = s.link.frames().first();
    QCOMPARE(quint8(frame.at(3)), quint8(0x65));
    // The data starts at byte 4, right after the command code. The first two bytes are zero for
    // this test; identificationAsksFactoryNumber sends the same command with the digits.
    QCOMPARE(frame.mid(4, 2), QByteArray("\x00\x00", 2));
    QVERIFY(!s.stack.commandDialog()->isVisible());

    TargetPrintLogo* logo = s.stack.targetPrintLogo();
    logo->slotPrintLogo();
    QTRY_VERIFY(!logo->requestLock()->isLocked());
    // Counted over the whole test: one frame for the test print and one for the logo.
    QCOMPARE(s.link.frames().size(), 2);
    QVERIFY(boxes.isEmpty());
}

// A ФН before fiscal mode cannot identify the register: the factory-number dialog opens and
// test 2 goes out with the eight digits entered.
void TestMainStackedWidget::identificationAsksFactoryNumber()
{
    JoinedStack s;
    QVERIFY(s.joined);
    // Only 0x5C gets data in its answer, a status with phase 1, which leads to the factory-number
    // dialog. Other commands are simply accepted.
    s.link.setResponder(
        [](const QByteArray& frame)
        {
            const quint8 command = quint8(frame.at(3));
            QByteArray data;
            if (command == 0x5C)
            {
                LS::TStatusFN status{};
                status.quint8Phase = 1;
                const QByteArray value(reinterpret_cast<const char*>(&status), int(sizeof status));
                // The answer repeats the two bytes the question began with, then gives the value's
                // size, low byte first, then the value. A value of 300 bytes, 0x012C, would have
                // the size bytes 2C 01.
                data = frame.mid(4, 2);
                data.append(char(value.size() & 0xFF)).append(char(value.size() >> 8)).append(value);
            }
            return QList<QByteArray>{FakeLink::answerFrame(command, 0, 0, 0, data)};
        });
    bool dialogSeen = false;
    // The dialog runs modally and may keep control while it is open, so it cannot be filled in
    // from the lines that follow. The timer also fires inside the dialog's own loop, finds it
    // among the top-level windows, enters the number and accepts it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this,
            [&dialogSeen]
            {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<TDialogSerialNumber*>(w); dialog && dialog->isVisible())
                    {
                        dialogSeen = true;
                        dialog->spinBox()->setValue(1234);
                        dialog->accept();
                    }
            });
    poll.start(20);
    s.stack.targetTestCR()->slotIdentificator();
    QTRY_VERIFY2(dialogSeen, qPrintable(QString("frames: %1, locked: %2")
                                            .arg(s.link.frames().size())
                                            .arg(s.stack.targetTestCR()->requestLock()->isLocked())));
    // The first frame is the status question, the second the test command, sent only after the
    // dialog is accepted. The number 1234 must be padded with zeros to eight digits, 00001234.
    QTRY_COMPARE(s.link.frames().size(), 2);
    const QByteArray test = s.link.frames().at(1);
    QCOMPARE(quint8(test.at(3)), quint8(0x65));
    QVERIFY2(test.contains("00001234"), test.toHex(' ').constData());
    QTRY_VERIFY(!s.stack.targetTestCR()->requestLock()->isLocked());
}

// The document objects take the settlement requisites from the settings page's current fields.
void TestMainStackedWidget::documentsReadSettingsPageRequisites()
{
    // The fields are changed after the stack is built, so the values must be read at the time of
    // asking and not copied at the start. The check for the street guards the comparison before
    // it, which two empty texts would also pass.
    MainStackedWidget stack;
    FormProgramSettings* page = stack.getProgramSettingsPage();
    auto* line1 = page->findChild<QLineEdit*>("lineEditAddress1");
    QVERIFY(line1);
    line1->setText("ул. Ленина, 1");
    QCOMPARE(TDocumentRequisites::read(documentRequisites().getAddressBlock), page->getAddressBlock());
    QVERIFY(TDocumentRequisites::read(documentRequisites().getAddressBlock).contains("ул. Ленина, 1"));
    auto* place = page->findChild<QLineEdit*>("lineEditPlace1");
    QVERIFY(place);
    place->setText("Магазин");
    QCOMPARE(TDocumentRequisites::read(documentRequisites().getPlaceText), QString("Магазин"));
}

void TestMainStackedWidget::unconnectedCommandObjectsDoNotHang()
{
    // Each click while unconnected gives its own "not connected": the command object gives up the
    // lost command instead of holding the next request behind it.
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    TargetTestCR* test = stack.targetTestCR();
    // Waiting for the lock matters: a click made while it is held is dropped, and the count would
    // fall behind. The boxes go 1, 2, 3, and the total afterwards shows that no other message came
    // with them.
    for (int click = 1; click <= 3; ++click)
    {
        test->slotTest();
        QTRY_VERIFY(!test->requestLock()->isLocked());
        QCOMPARE(boxesContaining("Код ошибки 1000H"), click);
    }
    QCOMPARE(boxes.size(), 3);
}

// Session 38 is the reading made on leaving a document page. An open document seen by another
// reader may still be in work, so the row with session 50 must cancel nothing.
void TestMainStackedWidget::documentLeftOpenIsCancelled_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("openDocument");
    QTest::addColumn<bool>("cancels");
    QTest::newRow("receipt left open") << 38 << 1 << true;
    QTest::newRow("nothing open") << 38 << 0 << false;
    QTest::newRow("another reader's status") << 50 << 1 << false;
}

// Hands a status straight to the stack. Session 38 with a document open sends one 0x53 frame, and
// its completion closes the dialog. Session 38 with nothing open sends none and closes the dialog
// at once. Session 50 sends none and leaves the dialog to whoever opened it.
void TestMainStackedWidget::documentLeftOpenIsCancelled()
{
    QFETCH(int, session);
    QFETCH(int, openDocument);
    QFETCH(bool, cancels);
    JoinedStack s;
    QVERIFY(s.joined);
    // The cancelling command must be accepted, or it would not complete and the dialog would stay
    // open.
    s.link.setResponder([](const QByteArray& frame)
                        { return QList<QByteArray>{FakeLink::answerFrame(quint8(frame.at(3)), 0, 0, 0)}; });
    s.stack.commandDialog()->openWithoutTimeout();
    LS::TStatusFN status{};
    status.quint8Phase = 3;
    status.quint8OpenDocument = quint8(openDocument);
    s.stack.slotGetGetStatusFN(quint16(session), status);
    if (cancels)
    {
        QCOMPARE(s.link.frames().size(), 1);
        QCOMPARE(quint8(s.link.frames().first().at(3)), quint8(0x53)); // a document command
        // Its completion closes the progress dialog.
        QTRY_VERIFY(!s.stack.commandDialog()->isVisible());
    }
    else
    {
        QVERIFY(s.link.frames().isEmpty());
        QCOMPARE(s.stack.commandDialog()->isVisible(), session != 38);
    }
    QVERIFY(boxes.isEmpty());
}

// The classes with Q_OBJECT are declared in this source file, so their generated code has to be
// included at its end.
QTEST_MAIN(TestMainStackedWidget)
#include "tst_mainstackedwidget.moc"
