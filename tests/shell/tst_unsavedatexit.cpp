// Closing a program while a settings change waits on a full disk: the change is tried once more,
// and what still cannot be saved is told before the window goes, named as the person knows it,
// with the choice to close without it or to stay, free room and close again. Nothing promises a
// later save that would never come.

#include "fulldisk.h"
#include "programstore.h"

#include "communicationpage2.h"
#include "formprogramsettings.h"
#include "mainstackedwidget.h"
#include "mainwindow.h"
#include "nakopawizard.h"
#include "tendsignals.h"
#include "terror.h"
#include "tsettingssaver.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace
{
const QString Kassadesk = QStringLiteral("Кассадеск");
const QString Nakopa = QStringLiteral("nakopa");

// The person at the screen: sees each box while the window is (or is not) still up, and takes
// the box's way on or only closes it.
struct Person
{
    QList<TError::Box> boxes;
    QList<bool> windowUp;
    QWidget* window = nullptr;
    bool goOn = false;

    Person()
    {
        TError::setPresenter(
            [this](const TError::Box& box)
            {
                boxes << box;
                windowUp << (window && window->isVisible());
                if (goOn && box.action)
                    box.action();
            });
    }
    ~Person() { TError::setPresenter(nullptr); }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
};

QVariant onDisk(const QString& application, const QString& key)
{
    return QSettings(QStringLiteral("Quorvane"), application).value(key);
}

// A program's window, and a change made in it as the person makes it.
struct Exit
{
    std::function<QWidget*()> open;
    std::function<void(QWidget* window)> change;
    QString application;
    QString key;
    QVariant expected;
    // What the box calls the change.
    QString named;
};

QWidget* kassadesk()
{
    auto* window = new MainWindow;
    window->show();
    return window;
}

QWidget* nakopa()
{
    auto* wizard = new nakopaWizard;
    wizard->show();
    return wizard;
}

// Both programs' stores hold a setting of their own, then the disk is filled: true when so.
bool seededThenFull(FullDisk& disk)
{
    store().setValue(QStringLiteral("Update"), 1);
    QSettings(QStringLiteral("Quorvane"), Nakopa).setValue(QStringLiteral("dateSync"), false);
    return disk.fill();
}

// The program's window, shown and exposed; null when it never was.
std::unique_ptr<QWidget> exposed(const Exit& exit)
{
    std::unique_ptr<QWidget> window(exit.open());
    return QTest::qWaitForWindowExposed(window.get()) ? std::move(window) : nullptr;
}

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}
} // namespace

Q_DECLARE_METATYPE(Exit)

class TestUnsavedAtExit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toldBeforeTheWindowGoes_data();
    void toldBeforeTheWindowGoes();
    void endedFromOutside_data();
    void endedFromOutside();

private:
    QTemporaryDir tmp;
};

void TestUnsavedAtExit::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("config")));
}

void TestUnsavedAtExit::init()
{
    store().clear();
    QSettings(QStringLiteral("Quorvane"), Nakopa).clear();
}

// What a failed case left waiting goes to the disk, which has room again.
void TestUnsavedAtExit::cleanup()
{
    for (const QString& application : {Kassadesk, Nakopa})
        TSettingsSaver::save(QStringLiteral("Quorvane"), application, {}, TSettingsSaver::OnFailure::Wait);
}

static QVector<QPair<const char*, Exit>> exitCases()
{
    return {
        {"kassadesk resized",
         {kassadesk, [](QWidget* window) { window->resize(700, 500); }, Kassadesk, "size", QSize(700, 500),
          "размер и положение окна"}},
        {"settlement address typed",
         {kassadesk,
          [](QWidget* window)
          {
              FormProgramSettings* page = static_cast<MainWindow*>(window)->stack()->getProgramSettingsPage();
              page->slotProgramSettings();
              auto* edit = child<QLineEdit>(page, "lineEditAddress1");
              QTest::keyClicks(edit, QStringLiteral("A"));
              QTest::keyClicks(edit, QStringLiteral("BCD"));
          },
          Kassadesk, "Address1", "ABCD", "адрес расчетов"}},
        {"nakopa's interface chosen",
         {nakopa,
          [](QWidget* window)
          {
              QWizardPage* page =
                  static_cast<nakopaWizard*>(window)->builtPage(nakopaWizard::CommunicationInterfacePage);
              page->initializePage();
              child<QRadioButton>(page, "radioButtonUSB")->click();
          },
          Nakopa, "interface", 2, "интерфейс подключения ККТ"}},
    };
}

void TestUnsavedAtExit::toldBeforeTheWindowGoes_data()
{
    QTest::addColumn<Exit>("exit");
    QTest::addColumn<bool>("goOn");
    for (const auto& exit : exitCases())
    {
        QTest::newRow(qPrintable(QStringLiteral("%1, closed without saving").arg(exit.first)))
            << exit.second << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, stays, room made, closed").arg(exit.first)))
            << exit.second << false;
    }
}

void TestUnsavedAtExit::toldBeforeTheWindowGoes()
{
    QFETCH(Exit, exit);
    QFETCH(bool, goOn);
    FullDisk disk;
    MOUNT_FULL_DISK_OR_SKIP(disk, tmp.filePath(QStringLiteral("config/Quorvane")));
    QVERIFY(seededThenFull(disk));

    Person person;
    person.goOn = goOn;
    std::unique_ptr<QWidget> window = exposed(exit);
    QVERIFY(window);
    person.window = window.get();
    exit.change(window.get());
    const int before = person.boxes.size();
    QVERIFY2(before <= 1, qPrintable(QString::number(before)));

    window->close();
    QCOMPARE(person.boxes.size(), before + 1);
    const TError::Box box = person.boxes.last();
    // Over the window, before it goes.
    QVERIFY(person.windowUp.last());
    QCOMPARE(box.owner, static_cast<QObject*>(window.get()));
    const QString file =
        QDir::toNativeSeparators(QSettings(QStringLiteral("Quorvane"), exit.application).fileName());
    for (const QString& part :
         {file, QStringLiteral("Недостаточно места на диске"), exit.named, QStringLiteral("будут потеряны")})
        QVERIFY2(box.text.contains(part), qPrintable(part + QStringLiteral(" | ") + box.text));
    QCOMPARE(box.actionText, QStringLiteral("Закрыть без сохранения"));
    QCOMPARE(box.closeText, QStringLiteral("Отмена"));
    // No box promises a save later.
    for (const TError::Box& any : person.boxes)
        QVERIFY2(!any.text.contains(QStringLiteral("при следующем сохранении")), qPrintable(any.text));
    QVERIFY(onDisk(exit.application, exit.key).isNull());

    if (goOn)
    {
        QVERIFY(!window->isVisible());
        return;
    }
    // It stays; with room again the next close saves it, and asks nothing.
    QVERIFY(window->isVisible());
    disk.free();
    window->close();
    QCOMPARE(person.boxes.size(), before + 1);
    QVERIFY(!window->isVisible());
    QCOMPARE(onDisk(exit.application, exit.key), exit.expected);
}

void TestUnsavedAtExit::endedFromOutside_data()
{
    QTest::addColumn<Exit>("exit");
    QTest::addColumn<int>("signalNumber");
    // Whether the disk has room again when the signal comes.
    QTest::addColumn<bool>("room");
    for (const auto& exit : exitCases())
        for (bool room : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, SIGTERM, %2")
                                         .arg(exit.first, room ? QStringLiteral("room again")
                                                               : QStringLiteral("disk still full"))))
                << exit.second << int(SIGTERM) << room;
    const Exit resized = exitCases().first().second;
    QTest::newRow("kassadesk resized, SIGINT, room again") << resized << int(SIGINT) << true;
    QTest::newRow("kassadesk resized, SIGHUP, room again") << resized << int(SIGHUP) << true;
}

void TestUnsavedAtExit::endedFromOutside()
{
    // The program is ended by a signal while a change waits on a full disk: the window goes as
    // when the person closes it, the change is tried once more (written when there is room), and
    // no box waits for an answer nobody will give.
    QFETCH(Exit, exit);
    QFETCH(int, signalNumber);
    QFETCH(bool, room);
    FullDisk disk;
    MOUNT_FULL_DISK_OR_SKIP(disk, tmp.filePath(QStringLiteral("config/Quorvane")));
    QVERIFY(seededThenFull(disk));

    Person person;
    person.goOn = false;
    std::unique_ptr<QWidget> window = exposed(exit);
    QVERIFY(window);
    exit.change(window.get());
    const int before = person.boxes.size();
    if (room)
        disk.free();

    TEndSignals ends;
    QVERIFY(ends.isInstalled());
    QSignalSpy ended(&ends, &TEndSignals::signalEnd);
    connect(&ends, &TEndSignals::signalEnd, window.get(),
            [&window]()
            {
                if (auto* main = qobject_cast<MainWindow*>(window.get()))
                    main->endFromOutside();
                else
                    static_cast<nakopaWizard*>(window.get())->endFromOutside();
            });
    QVERIFY(::kill(::getpid(), signalNumber) == 0);
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().toInt(), signalNumber);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(person.boxes.size(), before);
    QCOMPARE(onDisk(exit.application, exit.key), room ? exit.expected : QVariant());
}

QTEST_MAIN(TestUnsavedAtExit)
#include "tst_unsavedatexit.moc"
