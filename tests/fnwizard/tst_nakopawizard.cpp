// The wizard frame offscreen: its pages and buttons, the reports it passes to the current page
// or to a box, the window menu, and the program's start and end with and without a hand-over.
#include "../shell/signalcount.h"
#include "brokenprograms.h"
#include "errorboxes.h"
#include "nakopastartup.h"
#include "nakopavariants.h"
#include "nakopawizard.h"
#include "recordingpage.h"
#include "tnakopahandover.h"
#include "tprocesslauncher.h"
#include "tprogramstart.h"
#include "twindowmenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// The one expected window title: frame() and startsAt() compare the title with it, and aboutBox()
// expects the box's text to begin with it.
const QString Title = QString::fromUtf8("Сервисная программа для ФР Тальвир версия ФФД 1.05");

// Puts a recording page in place of the placeholder at `id`.
RecordingPage* replacePage(nakopaWizard& wizard, int id, bool connectOnEntry, bool answersPause)
{
    // The wizard is the parent, so it owns the page and the returned pointer is good only as long
    // as the wizard lives.
    auto* page = new RecordingPage(&wizard, connectOnEntry, answersPause);
    // builtPage() is asked before the removal, while the id still leads to a page.
    // QWizard::removePage() does not delete what it removes, hence the delete, and
    // QWizard::setPage() ignores an id that is still taken, so the old page has to go first.
    QWizardPage* old = wizard.builtPage(id);
    wizard.removePage(id);
    delete old;
    wizard.setPage(id, page);
    return page;
}

// Finds the wizard that runNakopa() made for itself and that a test has no pointer to. With no
// visible one it gives nullptr; the callers then leave the event loop with code 7, so that the run
// ends and does not hang.
nakopaWizard* shownWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* wizard = qobject_cast<nakopaWizard*>(widget))
            if (wizard->isVisible())
                return wizard;
    return nullptr;
}

// Reads back the arguments the recording program was started with, each ended by a zero byte:
// "a\0b\0" gives {a, b}. A missing file gives the single entry "<no file>", so that a program that
// did not run is told from one that ran without arguments.
QStringList readArguments(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QByteArray data = file.readAll();
    // An empty file means no arguments. It has to be caught here, because splitting empty data
    // gives one empty part, which would read as one empty argument.
    if (data.isEmpty())
        return {};
    // Drops the last terminator; left in, it would make split() add an empty argument at the end.
    data.chop(1);
    QStringList args;
    for (const QByteArray& part : data.split('\0'))
        args << QString::fromUtf8(part);
    return args;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, a test once for each row of its
// _data() slot. Most tests build a wizard of their own; those of the program's start call
// runNakopa() and reach its window from a timer. What outlasts a test is the temporary directory,
// the settings kept in it, the path given to TProcessLauncher and the variable KD_RECORDARGS_FILE.
class TestNakopaWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void frame();
    void buildsPagesWhenReached();
    void wiringAudit();
    void escapeLeavesItOpen();
    void unboundCommand_data();
    void unboundCommand();
    void layerReports_data();
    void layerReports();
    void pauseReachesOnlyPagesThatAnswer_data();
    void pauseReachesOnlyPagesThatAnswer();
    void windowMenu();
    void aboutBox();
    void refreshRunsThePageAgain();
    void backToStart();

    void startsAt_data();
    void startsAt();
    void buttonsInRussianUnderC();
    void startsCompanionOnly_data();
    void startsCompanionOnly();
    void closingTellsWhenKassadeskCannotStart_data();
    void closingTellsWhenKassadeskCannotStart();

private:
    // Holds the settings, the argument records and the broken programs, and is removed with the
    // test object.
    QTemporaryDir tmp;
};

void TestNakopaWizard::initTestCase()
{
    // Registers the resources by hand, which Qt needs when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    // Sends the user's settings to the temporary directory, so that the clear() in init() does not
    // wipe those of whoever runs the tests. It has to come before the first QSettings object,
    // since existing ones keep their path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    installNakopaVariants();
}

void TestNakopaWizard::cleanupTestCase()
{
    // The path belongs to the process, not to a test: startsAt(), buttonsInRussianUnderC() and
    // startsCompanionOnly() leave theirs set until here.
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), QString());
}

void TestNakopaWizard::init()
{
    // Runs before every test and every data row, so that nothing one row stored can steer the
    // next.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).clear();
}

// Checks the wizard as constructed first and shows it only at the end, so that the options and the
// size are those set by the constructor, not by a page being entered.
void TestNakopaWizard::frame()
{
    nakopaWizard wizard;
    QList<int> ids;
    // The ids 0 to 20 without a gap. pageIds() gives them in ascending order, so a page too many,
    // too few or misnumbered fails the comparison.
    for (int id = 0; id < 21; ++id)
        ids << id;
    QCOMPARE(wizard.pageIds(), ids);
    QCOMPARE(wizard.startId(), 0);
    QCOMPARE(wizard.windowTitle(), Title);
    QCOMPARE(wizard.objectName(), QStringLiteral("nakopaWizard"));
    QCOMPARE(wizard.size(), QSize(600, 700));
    QCOMPARE(wizard.wizardStyle(), QWizard::ClassicStyle);
    QVERIFY(wizard.testOption(QWizard::NoCancelButton));
    QVERIFY(wizard.testOption(QWizard::NoBackButtonOnStartPage));
    // The two custom buttons are off at first although their texts, checked below, are already
    // set.
    QVERIFY(!wizard.testOption(QWizard::HaveCustomButton1));
    QVERIFY(!wizard.testOption(QWizard::HaveCustomButton2));
    QCOMPARE(wizard.buttonText(QWizard::CustomButton1), QString::fromUtf8("Обновить"));
    QCOMPARE(wizard.buttonText(QWizard::CustomButton2), QString::fromUtf8("В начало"));
    QCOMPARE(wizard.builtPage(0)->title(), QString::fromUtf8("Информация о программе"));
    QCOMPARE(wizard.builtPage(3)->title(), QString::fromUtf8("Выбор действий"));
    QCOMPARE(wizard.builtPage(20)->title(), QString::fromUtf8("Документы из архива ФН"));
    // Every command object of nakopa, each met by the layer once.
    QStringList names;
    // Names are gathered in a list and sorted, not put in a set: the order of creation does not
    // matter, but a second object of the same class would show as a second entry.
    for (TProtocol* object : wizard.commandObjects())
        names << QString::fromLatin1(object->metaObject()->className());
    names.sort();
    QCOMPARE(names, (QStringList{"TAbout", "TCloseFN", "TFindByDate", "TGetSettings",
                                 "TPrintArchiveDocumentFN", "TReadArchiveDocumentFN", "TReadMessageForOFD",
                                 "TRegistrationFNReport", "TSettings", "TWriteTicketFromOFD"}));
    wizard.show();
    QCOMPARE(wizard.currentId(), 0);
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
}

// The window opens with its start page alone built; every other step's pages are built when the
// wizard first reaches them, or when someone asks for one before.
void TestNakopaWizard::buildsPagesWhenReached()
{
    // Lists the built pages by class name. A placeholder is a plain QWizardPage and is left out,
    // so a name in the list means that the real page has taken its place. The sorting keeps the
    // result independent of the order of building.
    const auto built = [](const nakopaWizard& wizard)
    {
        QStringList names;
        for (const QWizardPage* page : wizard.findChildren<QWizardPage*>())
            if (QByteArray(page->metaObject()->className()) != "QWizardPage")
                names << QString::fromLatin1(page->metaObject()->className());
        names.sort();
        return names;
    };
    nakopaWizard wizard;
    QCOMPARE(built(wizard), QStringList{"StartPage1"});
    wizard.show();
    // Showing the window enters the start page, which must not build the next one ahead of time.
    QCOMPARE(built(wizard), QStringList{"StartPage1"});
    // The start page's Next leads on, as with every page there.
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    // Reaching page 1 builds that step and nothing after it.
    wizard.next();
    QCOMPARE(wizard.currentId(), int(nakopaWizard::CommunicationInterfacePage));
    QCOMPARE(built(wizard), (QStringList{"CommunicationPage2", "StartPage1"}));
    QVERIFY(!wizard.currentPage()->title().isEmpty());
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());

    // The archive's pages read each other's fields: asked for one, the step is built whole, wired.
    QCOMPARE(wizard.builtPage(nakopaWizard::ReadPage)->title(), QString::fromUtf8("Документы из архива ФН"));
    // The names are sorted as text, which puts ReadPage8_11 before ReadPage8_2. Asking for one
    // archive page brought in four, while the steps between stay unbuilt.
    QCOMPARE(built(wizard), (QStringList{"CommunicationPage2", "ReadPage8_0", "ReadPage8_1", "ReadPage8_11",
                                         "ReadPage8_2", "StartPage1"}));
}

// Counts the receivers of each signal. A connection made twice would send a command or show an
// error twice, and one left out would lose it, so the numbers are compared exactly. Whoever adds a
// listener has to change the count here.
void TestNakopaWizard::wiringAudit()
{
    nakopaWizard wizard;
    // Every page built, as they are once each has been reached.
    for (int id : wizard.pageIds())
        QVERIFY(wizard.builtPage(id));
    const QList<TProtocol*>& objects = wizard.commandObjects();
    // A set drops duplicates, so equal sizes mean that no object is listed twice.
    QCOMPARE(QSet<TProtocol*>(objects.begin(), objects.end()).size(), objects.size());
    for (TProtocol* object : objects)
    {
        const QMap<QString, int> counts = SignalCount::receivers(object);
        const QByteArray name = object->metaObject()->className();
        // The layer, and the object's own count of commands awaiting an answer.
        QVERIFY2(counts.value(SignalCount::normalized("signalCommand(quint8,QByteArray&,quint8)")) == 2,
                 name);
        // The wizard, once; the archive page too hears of its own objects' refusals and
        // write-offs, which end a request it may have let go after a stop, and shows none; the
        // outcomes of the two fiscal documents hear of theirs and of their reads'.
        const bool archive =
            QByteArrayList{"TSettings", "TFindByDate", "TReadArchiveDocumentFN", "TPrintArchiveDocumentFN"}
                .contains(name);
        const bool fiscal = QByteArrayList{"TCloseFN", "TRegistrationFNReport"}.contains(name);
        // Reads as a chain: TGetSettings has 3 hearers, the four archive classes and the two
        // fiscal documents have 2, and the remaining TAbout, TReadMessageForOFD and
        // TWriteTicketFromOFD have the wizard alone, 1.
        const int hearers = name == "TGetSettings" ? 3 : archive || fiscal ? 2 : 1;
        QVERIFY2(counts.value(SignalCount::normalized("signalError(quint16)")) == hearers, name);
    }
    const QMap<QString, int> layer = SignalCount::receivers(wizard.protocolLayer());
    // Every command object hears of the write-off of its commands; the wizard of the rest.
    QCOMPARE(layer.value(SignalCount::normalized("sendCommandLost(QObject*,quint16)")), objects.size());
    QCOMPARE(layer.value(SignalCount::normalized("signalError(quint16)")), 1);
    QCOMPARE(layer.value(SignalCount::normalized("sendCommandIsExecuted()")), 1);
    QCOMPARE(layer.value(SignalCount::normalized("sendErrorExecuted(quint8)")), 1);
    // Unbound: frames end in the wizard alone.
    QCOMPARE(layer.value(SignalCount::normalized("sendFullCommand(QByteArray&)")), 1);
    // One receiver, so that one request for the register's data sends one command.
    QCOMPARE(SignalCount::receivers(&wizard).value(SignalCount::normalized("signalAbout(quint16)")), 1);
}

// QDialog turns Escape into reject(), and reject() does close this wizard, as the tests of the
// program's start rely on. The key therefore has to be stopped before it gets that far.
void TestNakopaWizard::escapeLeavesItOpen()
{
    nakopaWizard wizard;
    QSignalSpy rejected(&wizard, &QDialog::rejected);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QTest::keyClick(&wizard, Qt::Key_Escape);
    // Sent to the page as well, because a key that a child widget does not take travels up to the
    // window.
    QTest::keyClick(wizard.currentPage(), Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    QCOMPARE(rejected.count(), 0);
}

void TestNakopaWizard::unboundCommand_data()
{
    QTest::addColumn<bool>("onWorkingPage");
    QTest::newRow("start page: a box") << false;
    QTest::newRow("operation page: its panel") << true;
}

// Sends two commands with no interface chosen, and follows the refusal to where the user sees it:
// a box while the start page is current, the page's own panel on the operation page.
void TestNakopaWizard::unboundCommand()
{
    QFETCH(bool, onWorkingPage);
    ErrorBoxes boxes;
    nakopaWizard wizard;
    // Page 3 is replaced in both rows, so that the start page row can show that nothing was
    // reported to it.
    RecordingPage* page = replacePage(wizard, 3, false, false);
    if (onWorkingPage)
        wizard.startWithDevice(QStringLiteral("/dev/null"), QStringLiteral("X"), QStringLiteral("1"));
    wizard.show();
    int frames = 0;
    connect(wizard.protocolLayer(), &TCommonProtocolLayer::sendFullCommand, this, [&frames]() { ++frames; });
    // Twice: the first frame, dropped, does not hold up the second.
    emit wizard.signalAbout(4);
    // Emitted at once, without waiting for the first to end, so the second has to wait its turn in
    // the layer.
    emit wizard.signalAbout(4);
    QTRY_COMPARE(frames, 2);
    QVERIFY(!wizard.protocolLayer()->isBusy());
    if (onWorkingPage)
    {
        QCOMPARE(boxes.count(), 0);
        const QString text = QString::fromUtf8("Не настроен интерфейс подключения ККТ.");
        QCOMPARE(page->errors, (QStringList{text, text}));
        QCOMPARE(wizard.lastError(), page->errors.last());
    }
    else
    {
        QCOMPARE(boxes.count(), 2);
        // The box adds the error code on a line of its own; the panel's text in the other row goes
        // without it.
        QCOMPARE(boxes.boxes.first().text,
                 QString::fromUtf8("Не настроен интерфейс подключения ККТ.\nКод ошибки 1000H"));
        QVERIFY(page->errors.isEmpty());
    }
}

void TestNakopaWizard::layerReports_data()
{
    // An empty "shown" means that the page must be told nothing.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    // The page's own 7 s wait reports a silent register; the layer's 2 s would come first.
    QTest::newRow("time-out unshown") << 0x1011 << QString();
    QTest::newRow("damaged answer") << 0x101F << QString::fromUtf8("Ответ ККТ повреждён.");
    QTest::newRow("request too long")
        << 0x1020 << QString::fromUtf8("Команда слишком длинная для передачи в ККТ.");
}

void TestNakopaWizard::layerReports()
{
    QFETCH(int, code);
    QFETCH(QString, shown);
    ErrorBoxes boxes;
    nakopaWizard wizard;
    RecordingPage* page = replacePage(wizard, 3, false, false);
    wizard.startWithDevice(QStringLiteral("/dev/null"), QStringLiteral("X"), QStringLiteral("1"));
    wizard.show();
    // Emitted in the layer's name, so no register and no traffic are needed. The code travels as
    // an int in the table and is narrowed to the signal's 16 bits here.
    emit wizard.protocolLayer()->signalError(quint16(code));
    QCOMPARE(page->errors, shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(boxes.count(), 0);
}

void TestNakopaWizard::pauseReachesOnlyPagesThatAnswer_data()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<bool>("answers");
    QTest::newRow("operation page") << 3 << false;
    QTest::newRow("sending to the ОФД") << 14 << false;
    QTest::newRow("closing the ФН") << 16 << true;
    QTest::newRow("start page") << 0 << false;
}

void TestNakopaWizard::pauseReachesOnlyPagesThatAnswer()
{
    QFETCH(int, pageId);
    QFETCH(bool, answers);
    nakopaWizard wizard;
    // The start page stays the real one, so page is null in that row and has to be tested before
    // use.
    RecordingPage* page = pageId == 0 ? nullptr : replacePage(wizard, pageId, false, answers);
    if (page)
        wizard.setStartId(pageId);
    wizard.show();
    QCOMPARE(wizard.currentId(), pageId);
    QSignalSpy confirmations(wizard.protocolLayer(), &TCommonProtocolLayer::sendSetConfirmation);
    // The layer's report of a paused register is emitted by hand. Exactly one of two things may
    // follow: the page is told and nothing is confirmed, or the wizard confirms by itself and the
    // page hears nothing.
    emit wizard.protocolLayer()->sendErrorExecuted(0x21);
    if (answers)
    {
        QCOMPARE(page->pauses, QList<quint8>{0x21});
        QCOMPARE(confirmations.count(), 0);
    }
    else
    {
        // Nobody here can let it go on: aborted at once, once.
        QCOMPARE(confirmations.count(), 1);
        QCOMPARE(confirmations.first().at(0).value<quint8>(), quint8(1));
        QCOMPARE(confirmations.first().at(1).toInt(), 2);
        if (page)
            QVERIFY(page->pauses.isEmpty());
    }
}

void TestNakopaWizard::windowMenu()
{
    nakopaWizard wizard;
    wizard.show();
    wizard.addWindowMenuItems();
    QMenu* menu = wizard.windowMenu()->menu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    // A separator and two items, in this order; aboutBox() relies on the last being at index 2.
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions.at(0)->isSeparator());
    QCOMPARE(actions.at(1)->text(), QString::fromUtf8("Настройки..."));
    QVERIFY(actions.at(1)->isEnabled());
    QCOMPARE(actions.at(2)->text(), QString::fromUtf8("О программе..."));
    QVERIFY(actions.at(2)->isEnabled());
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // The first of two ways to the menu, Alt+Space; the right click below is the second. The menu
    // is closed in between, so that the second check cannot pass on the first one's menu.
    QTest::keyClick(&wizard, Qt::Key_Space, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
    // A right click on the page where nothing takes it, as on its title.
    const QPoint where(10, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, where, wizard.currentPage()->mapToGlobal(where));
    QApplication::sendEvent(wizard.currentPage(), &click);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
}

void TestNakopaWizard::aboutBox()
{
    nakopaWizard wizard;
    wizard.show();
    wizard.addWindowMenuItems();
    QString title;
    QString text;
    // Set before the item is triggered, because trigger() comes back only when the box is closed:
    // the timer fires inside the box's own event loop, reads the texts and accepts it.
    QTimer::singleShot(0, this,
                       [&]()
                       {
                           auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                           if (!box)
                               return;
                           title = box->windowTitle();
                           text = box->text();
                           box->accept();
                       });
    wizard.windowMenu()->menu()->actions().at(2)->trigger();
    QCOMPARE(title, QString::fromUtf8("О программе"));
    QCOMPARE(text, Title + QString::fromUtf8("\n\nВерсия: 2.0.9.0\nРевизия: T77F"));
    QVERIFY(wizard.isVisible());
}

void TestNakopaWizard::refreshRunsThePageAgain()
{
    nakopaWizard wizard;
    RecordingPage* page = replacePage(wizard, 3, false, false);
    wizard.setStartId(3);
    wizard.show();
    QCOMPARE(page->initialized, 1);
    // The slot is called directly, so the test does not depend on the button being switched on for
    // this page.
    wizard.slotcustomButtonClicked(QWizard::CustomButton1);
    QCOMPARE(page->initialized, 2);
    QCOMPARE(wizard.currentId(), 3);
}

void TestNakopaWizard::backToStart()
{
    {
        nakopaWizard wizard;
        wizard.show();
        wizard.next();
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        // The wizard restarts at page 0 and moves straight on, so the way 0, 1, 2 ends at 1.
        wizard.slotcustomButtonClicked(QWizard::CustomButton2);
        // From the start page on, as Next would.
        QCOMPARE(wizard.currentId(), 1);
    }
    {
        nakopaWizard wizard;
        RecordingPage* page = replacePage(wizard, 3, false, false);
        wizard.startWithDevice(QStringLiteral("/dev/ttyS0"), QStringLiteral("X"), QStringLiteral("1"));
        wizard.show();
        wizard.next();
        QCOMPARE(wizard.currentId(), 4);
        wizard.slotcustomButtonClicked(QWizard::CustomButton2);
        // After the hand-over: back at the operation page, whose read-out starts again.
        QCOMPARE(wizard.currentId(), 3);
        // Entered twice: once when the window was shown, and once more on the way back from page
        // 4.
        QCOMPARE(page->initialized, 2);
    }
}

void TestNakopaWizard::startsAt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("kassadeskStarted");
    QTest::addColumn<QString>("told"); // the start of the box over the first page; empty: none
    QTest::newRow("on its own") << QStringList() << 0 << false << QString();
    // The caller's name counts as the first argument, so four are the caller and three values for
    // the register. Only this number skips to page 3; one opens the first page without a word, and
    // two, three or five open it with a box.
    QTest::newRow("four: the register handed over")
        << QStringList{"kassadesk", "/dev/ttyS3", QString::fromUtf8("Тальвир-77Ф"), "00123456"} << 3 << true
        << QString();
    QTest::newRow("one: over the network") << QStringList{"kassadesk"} << 0 << true << QString();
    QTest::newRow("two") << QStringList{"kassadesk", "/dev/ttyS3"} << 0 << true
                         << QStringLiteral("nakopa запущена с 2 параметрами командной строки");
    QTest::newRow("three") << QStringList{"kassadesk.exe", "/dev/ttyS3", "X"} << 0 << true
                           << QStringLiteral("nakopa запущена с 3 параметрами командной строки");
    QTest::newRow("five") << QStringList{"kassadesk", "a", "b", "c", "d"} << 0 << true
                          << QStringLiteral("nakopa запущена с 5 параметрами командной строки");
    // The hand-over goes by the number of arguments, the start of the caller by its name: the
    // register is taken over, but nothing is started at the end.
    QTest::newRow("four, another caller")
        << QStringList{"touch /tmp/x", "/dev/ttyS3", "X", "1"} << 3 << false << QString();
}

void TestNakopaWizard::startsAt()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, page);
    QFETCH(bool, kassadeskStarted);
    QFETCH(QString, told);
    ErrorBoxes boxes;
    // A file of its own for each row, so that a record left by an earlier row cannot pass for this
    // one's.
    const QString record = tmp.filePath(QStringLiteral("kassadesk-args-%1").arg(QTest::currentDataTag()));
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    // The recording program stands in for kassadesk. It inherits the variable set above, which
    // tells it where to write.
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), QStringLiteral(KD_RECORDARGS));

    // Starting values that fail the checks below, should the timer not get as far as filling them
    // in.
    int shownPage = -1;
    bool backShown = true;
    QString title;
    // Queued before runNakopa() enters the event loop, which does not return until the window is
    // closed; this is the only chance to look at the window.
    QTimer::singleShot(0, this,
                       [&]()
                       {
                           nakopaWizard* wizard = shownWizard();
                           if (!wizard)
                               return QCoreApplication::exit(7);
                           shownPage = wizard->currentId();
                           backShown = wizard->button(QWizard::BackButton)->isVisible();
                           title = wizard->windowTitle();
                           // The window's close button.
                           wizard->reject();
                       });
    QCOMPARE(runNakopa(*qApp, arguments), 0);
    QCOMPARE(shownPage, page);
    QVERIFY(!backShown);
    QCOMPARE(title, Title);
    QCOMPARE(boxes.count(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
    {
        QVERIFY2(boxes.boxes.first().text.startsWith(told), qPrintable(boxes.texts()));
        QVERIFY2(boxes.boxes.first().text.endsWith(
                     QStringLiteral("\nККТ не передана: работа начинается с первой страницы.")),
                 qPrintable(boxes.texts()));
    }
    if (kassadeskStarted)
    {
        // The started program runs on its own, so its record may appear some time after
        // runNakopa() has returned.
        QTRY_VERIFY(QFile::exists(record));
        // kassadesk takes no arguments.
        QCOMPARE(readArguments(record), QStringList());
    }
}

void TestNakopaWizard::buttonsInRussianUnderC()
{
    // The tests run under the C locale: the program's Russian must not depend on it.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(tmp.filePath(QStringLiteral("russian-args"))));
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), QStringLiteral(KD_RECORDARGS));
    QStringList texts;
    QTimer::singleShot(0, this,
                       [&]()
                       {
                           nakopaWizard* wizard = shownWizard();
                           if (!wizard)
                               return QCoreApplication::exit(7);
                           // The ampersand marks the shortcut letter and would split the word
                           // being looked for. The texts are searched, not compared whole, because
                           // Qt's Next button may carry an arrow besides the word.
                           for (QWizard::WizardButton button : {QWizard::NextButton, QWizard::CancelButton})
                               texts << wizard->buttonText(button).remove(QLatin1Char('&'));
                           wizard->reject();
                       });
    QCOMPARE(runNakopa(*qApp, QStringList()), 0);
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(0).contains(QStringLiteral("Далее")), qPrintable(texts.join('|')));
    QVERIFY2(texts.at(1).contains(QStringLiteral("Отмена")), qPrintable(texts.join('|')));
}

// What counts as the companion is the bare name, with or without .exe and in either case. A path,
// a name with options or another command starts nothing.
void TestNakopaWizard::startsCompanionOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    QTest::newRow("kassadesk") << QStringList{"kassadesk"} << true;
    QTest::newRow("kassadesk.exe") << QStringList{"kassadesk.exe", "COM3", "X", "1"} << true;
    QTest::newRow("upper case") << QStringList{"KASSADESK.EXE"} << true;
    QTest::newRow("nothing") << QStringList() << false;
    QTest::newRow("empty") << QStringList{""} << false;
    QTest::newRow("a path") << QStringList{"/usr/bin/kassadesk"} << false;
    QTest::newRow("a command line") << QStringList{"kassadesk --reset"} << false;
    QTest::newRow("another program") << QStringList{"sh -c 'touch /tmp/x'"} << false;
}

void TestNakopaWizard::startsCompanionOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, started);
    const QString record = tmp.filePath(QStringLiteral("companion-%1").arg(QTest::currentDataTag()));
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), QStringLiteral(KD_RECORDARGS));
    // The caller owns the returned object; null means that the name was not accepted and no
    // program was started.
    std::unique_ptr<TProgramStart> start(TNakopaHandOver(arguments).startCaller(nullptr));
    QCOMPARE(start != nullptr, started);
    if (started)
    {
        // The record is looked for only after signalUp, when the program is known to be running.
        QSignalSpy up(start.get(), &TProgramStart::signalUp);
        QVERIFY(up.wait());
        QVERIFY(QFile::exists(record));
    }
}

void TestNakopaWizard::closingTellsWhenKassadeskCannotStart_data()
{
    addBrokenProgramRows();
}

// nakopa closed by the person who expects kassadesk back: when it cannot come, a box says why
// before nakopa ends.
void TestNakopaWizard::closingTellsWhenKassadeskCannotStart()
{
    QFETCH(QString, kind);
    const BrokenProgram kassadesk = makeBrokenProgram(tmp.path(), QStringLiteral("kassadesk"), kind);
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), kassadesk.path);
    ErrorBoxes boxes;
    // Counts the boxes while the window is still open: 0 there and 1 after the run show that the
    // message comes on closing, not at the start.
    int boxesWhileOpen = -1;
    QTimer::singleShot(0, this,
                       [&]()
                       {
                           nakopaWizard* wizard = shownWizard();
                           if (!wizard)
                               return QCoreApplication::exit(7);
                           boxesWhileOpen = boxes.count();
                           wizard->reject();
                       });
    QCOMPARE(runNakopa(*qApp, {QStringLiteral("kassadesk")}), 0);
    QCOMPARE(boxesWhileOpen, 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Не удалось запустить kassadesk: ") + kassadesk.reason);
    // Takes the broken program out of use again for whatever runs next.
    TProcessLauncher::setProgramPath(QStringLiteral("kassadesk"), QString());
}

// Makes a QApplication, which the widgets need and which is handed to runNakopa() through qApp.
QTEST_MAIN(TestNakopaWizard)
#include "tst_nakopawizard.moc"
