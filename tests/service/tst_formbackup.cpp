// The backup page against the register simulator: the page joined to real command objects as
// the page stack joins it, the protocol layer, and the RS-232 link on a pseudo-terminal. What
// the register got is read from the simulator's log, what the user saw from the error table's
// boxes, and what was kept from the backup file itself.

#include "boxanswerer.h"
#include "errorboxes.h"
#define KD_SHOTS_OF_BOXES
#include "programstore.h"
#include "regsimrig.h"
#include "screenshots.h"

#include "formbackup.h"
#include "regsimcodec.h"
#include "regsimparams.h"
#include "tabout.h"
#include "tbackupstore.h"
#include "terror.h"
#include "tgetsettings.h"
#include "tsettings.h"
#include "ttestcr.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// init() puts this into the simulated register's state. The leading zeros matter, because entries
// are compared with it as text.
const QString FactoryNumber = QStringLiteral("00314159");
// init() does not set a model, so this has to equal the name the simulator reports under
// fiscalDefaults(). It is half of the key by which an entry is found.
const QString Model = QStringLiteral("Тальвир-77Ф");
// Upper limit for the polling loops. They leave as soon as the expected count is reached, so a
// passing run does not spend it.
constexpr int WaitMs = 10000;

// Low byte first, as the register's numbers travel: 7001 is 0x1B59 and becomes the bytes 59 1B, 85
// becomes 55 00.
QByteArray u16(quint16 value)
{
    QByteArray out;
    out.append(char(value & 0xFF)).append(char(value >> 8));
    return out;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure, so a test does not go on with half of its prepared file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The parameters a backup must bring back, with values other than their defaults.
const QList<QPair<quint16, QByteArray>> ChangedParameters{
    {4, u16(7)},
    {62, u16(7001)},
    {75, regsim::toIbm866(QStringLiteral("shop@example.ru"))},
    {211, regsim::toIbm866(QStringLiteral("Петров Пётр"))},
};
} // namespace

// Each test runs between init() and cleanup(), which build and drop a new simulator, page and data
// folder. A test may therefore count boxes, completions and sent commands from zero. Within a test
// the counters add up, unless the test clears them between steps.
class TestFormBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupStoresTheRegistersEntry();
    void resetThenRestoreBringsTheSettingsBack();
    void secondBackupReplacesTheFirstAndStandsFirst();
    void numericallyEqualNumbersKeepOneEntry();
    void unprogrammedFactoryNumberRefusesBoth();
    void restoreWithoutEntryWritesNothing_data();
    void restoreWithoutEntryWritesNothing();
    void refusedWriteReportedFileUntouched();
    void damagedEntryRefusesRestore();
    void refusedReadStoresNothing();
    void damagedFileMovedAsideBeforeBackup();
    void unreadableFileNotReplaced();
    void noKeepsTheRegistersSettings_data();
    void noKeepsTheRegistersSettings();
    void refusedResetSaysSo();

private:
    void click(QPushButton* button) { button->click(); }
    // A click on a button that asks first, answered Yes.
    void clickYes(QPushButton* button)
    {
        // Must exist before the click, because the question is asked and answered inside click().
        BoxAnswerer yes({QMessageBox::Yes});
        button->click();
    }
    // Looks the button up by its object name. findChild() gives null for an unknown name and the
    // callers use the result unchecked, so a renamed button has to be renamed here too.
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    // Waits for the page's chain to end in a box; true when one came.
    bool waitBoxes(int count);
    // Counts the page's finished requests since completed was last zeroed. True only for exactly
    // that number.
    bool waitCompleted(int count);
    // The folder is the one init() stores under dFolder, so this is the path the page itself works
    // with.
    QString backupPath() const { return dataDir->path() + QStringLiteral("/Backup.dat"); }
    // The backup file's list, as a fresh store reads it.
    QList<TBackupEntry> loadStore();
    void changeParameters();
    bool backup();

    // Holds the program settings for the whole run, while dataDir below is replaced for each test.
    QTemporaryDir storeDir;
    std::unique_ptr<QTemporaryDir> dataDir;
    RegsimRig rig;
    // A reference to the rig's own pointer, so it shows whichever simulator the rig holds at the
    // moment and needs no update after rig.start().
    regsim::RegisterSimulator*& sim = rig.sim;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<TGetSettings> getSettings;
    std::unique_ptr<TSettings> settings;
    std::unique_ptr<TTestCR> testCR;
    std::unique_ptr<TError> error;
    std::unique_ptr<FormBackup> page;
    std::unique_ptr<ErrorBoxes> boxes;
    // Raised by the page's signalCompleted. A test with several steps zeroes it before each step
    // it wants to count.
    int completed = 0;
};

void TestFormBackup::initTestCase()
{
    QVERIFY(storeDir.isValid());
    // Has to run before init(), which already writes dFolder through store().
    useTemporaryProgramStore(storeDir.path());
}

void TestFormBackup::init()
{
    // A new folder for each test, so no backup file is left over from the one before.
    dataDir.reset(new QTemporaryDir);
    QVERIFY(dataDir->isValid());
    // Set before the page is built, so the folder is right however early the page reads it.
    store().setValue(QStringLiteral("dFolder"), dataDir->path());

    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = FactoryNumber;
    // An empty string means the rig is running. Otherwise it holds the reason, which goes into the
    // failure message.
    const QString why = rig.start(state);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The link's own probe is no concern of the page's.
    sim->clearCommandLog();
    // The rig owns the layer. The command objects below are attached to it, so cleanup() drops
    // them before it stops the rig.
    TCommonProtocolLayer* layer = rig.layer.get();

    // Created ahead of TError, so that no box can come up before something records it.
    boxes.reset(new ErrorBoxes);
    error.reset(new TError);
    // slotError() also has a QString overload, hence the explicit choice of the numeric one.
    connect(layer, &TCommonProtocolLayer::signalError, error.get(), qOverload<quint16>(&TError::slotError));

    about.reset(new TAbout);
    getSettings.reset(new TGetSettings);
    settings.reset(new TSettings);
    testCR.reset(new TTestCR);
    // The casts give the list one element type. Without them the four different pointer types
    // could not be deduced as one initializer list.
    for (TProtocol* object :
         {static_cast<TProtocol*>(about.get()), static_cast<TProtocol*>(getSettings.get()),
          static_cast<TProtocol*>(settings.get()), static_cast<TProtocol*>(testCR.get())})
    {
        object->attachTo(layer);
        // An error number can reach the boxes from the layer or from a command object. The exact
        // box counts in the tests therefore also show that one failure is not reported twice.
        connect(object, qOverload<quint16>(&TProtocol::signalError), error.get(),
                qOverload<quint16>(&TError::slotError));
    }

    // As the page stack joins the page.
    page.reset(new FormBackup);
    FormBackup* p = page.get();
    // Identification comes first in both backup and restore. The answer returns through
    // slotAbout(), and the end of the session tells the page that it may take the next step.
    connect(p, &FormBackup::signalAbout, about.get(), qOverload<quint16>(&TAbout::slotRequest));
    connect(about.get(), &TAbout::signalAbout, p, &FormBackup::slotAbout);
    connect(about.get(), &TProtocol::signalSessionCompleted, p, &FormBackup::slotSessionCompleted);
    // The slot takes its queue by non-const reference, which works because sender and receiver
    // share a thread and the call is direct.
    connect(p, &FormBackup::signalGetSettings, getSettings.get(),
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(getSettings.get(), &TGetSettings::signalSettingsBackup, p, &FormBackup::slotSettingsBackup);
    connect(getSettings.get(), &TProtocol::signalSessionCompleted, p, &FormBackup::slotSessionCompleted);
    // Reset goes out through TTestCR, restore through TSettings. Both report the end of their
    // session to the same page slot.
    connect(p, &FormBackup::signalTest, testCR.get(), &TTestCR::slotTest);
    connect(testCR.get(), &TProtocol::signalSessionCompleted, p, &FormBackup::slotSessionCompleted);
    connect(p, &FormBackup::signalSettings, settings.get(), &TSettings::slotSettings);
    connect(settings.get(), &TProtocol::signalSessionCompleted, p, &FormBackup::slotSessionCompleted);
    // Only the two commands that change the register are joined to slotCommandAccepted(). It lets
    // the page tell an accepted command from a session that merely ended.
    connect(testCR.get(), &TProtocol::signalCompleted, p, &FormBackup::slotCommandAccepted);
    connect(settings.get(), &TProtocol::signalCompleted, p, &FormBackup::slotCommandAccepted);
    // The page reports in two ways, as ready text and as a number such as 0x101E, so both
    // overloads need their own connection.
    connect(p, qOverload<QString>(&TBaseWidget::signalError), error.get(),
            qOverload<QString>(&TError::slotError));
    connect(p, qOverload<quint16>(&TBaseWidget::signalError), error.get(),
            qOverload<quint16>(&TError::slotError));
    connect(p, &TBaseWidget::signalInformation, error.get(), &TError::slotInformation);
    completed = 0;
    // Connected last, after the counter is zeroed, so the count starts with the test's first
    // click.
    connect(p, &TBaseWidget::signalCompleted, this, [this] { ++completed; });
}

void TestFormBackup::cleanup()
{
    // The page goes first, then the commands it drives, then the error table and its recorder. The
    // rig stops last, because the command objects are attached to its layer.
    page.reset();
    about.reset();
    getSettings.reset();
    settings.reset();
    testCR.reset();
    error.reset();
    boxes.reset();
    rig.stop();
    store().remove(QStringLiteral("dFolder"));
}

// Polls instead of blocking, because the page, the link and the boxes all need the event loop to
// run. The count must match exactly: if two boxes come where one is expected, the loop ends at
// once and the result is false.
bool TestFormBackup::waitBoxes(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (boxes->count() < count && timer.elapsed() < WaitMs)
        QTest::qWait(10);
    // A little longer, so that anything sent after the box is seen too.
    QTest::qWait(100);
    return boxes->count() == count;
}

bool TestFormBackup::waitCompleted(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (completed < count && timer.elapsed() < WaitMs)
        QTest::qWait(10);
    // Leaves time for a surplus completion to arrive, which then fails the comparison below.
    QTest::qWait(100);
    return completed == count;
}

// Any result other than Loaded gives an empty list, so a missing or damaged file fails the
// caller's size check.
QList<TBackupEntry> TestFormBackup::loadStore()
{
    TBackupStore backups;
    if (backups.load(true) != TBackupStore::LoadResult::Loaded)
        return QList<TBackupEntry>();
    return backups.entries();
}

void TestFormBackup::changeParameters()
{
    // Result 0 means that the simulator took the value. A value it refused would leave the default
    // in place and make the later comparisons meaningless.
    for (const auto& parameter : ChangedParameters)
        QCOMPARE(sim->setParameter(parameter.first, parameter.second), quint16(0));
}

// One backup that ends with its success box.
bool TestFormBackup::backup()
{
    // Counted relative to what is already there, so a test can make several backups in a row.
    const int before = boxes->count();
    click(button("pushButtonBackup"));
    if (!waitBoxes(before + 1))
        return false;
    // The last box alone decides: a box with the right count but an error icon or another text is
    // no success.
    return boxes->boxes.last().icon == TError::BoxIcon::Information &&
           boxes->boxes.last().text.contains(QStringLiteral("Резервная копия настроек ККТ сохранена"));
}

void TestFormBackup::backupStoresTheRegistersEntry()
{
    changeParameters();
    page->findChild<QLineEdit*>("lineEditNotes")->setText(QStringLiteral("Касса 2, до обновления"));
    // The entry's date is in whole seconds. Taking the clock before and after the backup gives
    // closed bounds, so a backup within one second passes as well.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // Identification, then the read of the block; each ends its request.
    QCOMPARE(rig.sent(0x45).size(), 1);
    // One read whose data is just the parameter number, 55 00. The register hands over its
    // settings as a single block under parameter 85, so no other parameter is read.
    QCOMPARE(rig.sent(0x5C), QList<QByteArray>{u16(85)});
    QCOMPARE(completed, 2);

    const QList<TBackupEntry> backups = loadStore();
    QCOMPARE(backups.size(), 1);
    const TBackupEntry& entry = backups.at(0);
    QCOMPARE(entry.getName(), Model);
    QCOMPARE(entry.getNumber(), FactoryNumber);
    // Version and build are numbers in the register but decimal text in the entry.
    QCOMPARE(entry.getVersion(), QString::number(sim->state().version));
    QCOMPARE(entry.getBuild(), QString::number(sim->state().build));
    const QByteArray block = sim->parameter(85);
    // The block is binary, so the entry keeps it as Base64 text. Comparing with the simulator's
    // own block shows that no byte was lost on the way.
    QCOMPARE(entry.getSettings(), QString::fromLatin1(block.toBase64()));
    // Inside the block a parameter stands as number, length and value, each number in two bytes.
    // Parameter 62 with the value 7001 is 3E 00 02 00 59 1B.
    for (const auto& parameter : ChangedParameters)
        QVERIFY(
            block.contains(u16(parameter.first) + u16(quint16(parameter.second.size())) + parameter.second));
    QCOMPARE(entry.getNotes(), QStringLiteral("Касса 2, до обновления"));
    // Both ends are allowed, since the entry may be stamped in the same second as either reading
    // of the clock.
    QVERIFY(entry.getDate() >= before && entry.getDate() <= after);
    // The description stays for the next backup.
    QCOMPARE(page->findChild<QLineEdit*>("lineEditNotes")->text(), QStringLiteral("Касса 2, до обновления"));
}

void TestFormBackup::resetThenRestoreBringsTheSettingsBack()
{
    changeParameters();
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    const QByteArray block = sim->parameter(85);

    // The reset asks first, naming what goes, then says it was done.
    completed = 0;
    sim->clearCommandLog();
    {
        BoxAnswerer yes({QMessageBox::Yes});
        click(button("pushButtonReset"));
        QCOMPARE(yes.seen.size(), 1);
        QVERIFY2(yes.seen.at(0).informative.contains(QStringLiteral("заводским")),
                 qPrintable(yes.texts().join('|')));
        // With No as the default, pressing Enter by habit leaves the settings as they are.
        QCOMPARE(yes.seen.at(0).defaultButton, QMessageBox::No);
    }
    // The reset is a single request. Unlike backup and restore, it does not identify the register
    // first.
    QVERIFY(waitCompleted(1));
    // The backup's success box and the reset's own. The question is caught by the answerer and
    // does not count here.
    QVERIFY(waitBoxes(2));
    QCOMPARE(boxes->boxes.last().icon, TError::BoxIcon::Information);
    QVERIFY2(boxes->boxes.last().text.contains(QStringLiteral("Технологический сброс ККТ выполнен")),
             qPrintable(boxes->texts()));
    // Sent once, with the number 4 in two bytes as its only data.
    QCOMPARE(rig.sent(0x65), QList<QByteArray>{u16(4)});
    for (const auto& parameter : ChangedParameters)
        QCOMPARE(sim->parameter(parameter.first), regsim::defaultParameterValue(parameter.first));
    // The factory number must outlive the reset, because the restore finds its entry by it.
    QCOMPARE(sim->parameter(10), regsim::toIbm866(FactoryNumber));
    // If the block were still the same, the restore below would prove nothing.
    QVERIFY(sim->parameter(85) != block);

    completed = 0;
    sim->clearCommandLog();
    {
        BoxAnswerer yes({QMessageBox::Yes});
        click(button("pushButtonRestore"));
        QCOMPARE(yes.seen.size(), 1);
        QVERIFY(yes.seen.at(0).informative.contains(QStringLiteral("будут заменены")));
    }
    // Two requests again: identification to find the entry, then the write.
    QVERIFY(waitCompleted(2));
    QVERIFY(waitBoxes(3));
    QCOMPARE(boxes->boxes.last().icon, TError::BoxIcon::Information);
    QVERIFY2(
        boxes->boxes.last().text.contains(QStringLiteral("Настройки ККТ восстановлены из резервной копии")),
        qPrintable(boxes->texts()));
    // The whole block goes back in one write: number 85, its length in two bytes, then the bytes
    // decoded from the entry.
    QCOMPARE(rig.sent(0x57), QList<QByteArray>{u16(85) + u16(quint16(block.size())) + block});
    for (const auto& parameter : ChangedParameters)
        QCOMPARE(sim->parameter(parameter.first), parameter.second);
    // Checks the parameters that this test did not touch as well, since the block covers them too.
    QCOMPARE(sim->parameter(85), block);
}

void TestFormBackup::noKeepsTheRegistersSettings_data()
{
    // The button travels as a byte array because button() takes a plain C string.
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QString>("question");
    QTest::newRow("Тех.сброс") << QByteArray("pushButtonReset") << "Выполнить технологический сброс ККТ?";
    QTest::newRow("Восстановить") << QByteArray("pushButtonRestore")
                                  << "Восстановить настройки ККТ из резервной копии?";
}

void TestFormBackup::noKeepsTheRegistersSettings()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QString, question);
    changeParameters();
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    // The register now differs from its backup, 9000 against 7001. Without this a restore that
    // went ahead despite the No would leave the block unchanged and pass unseen.
    QCOMPARE(sim->setParameter(62, u16(9000)), quint16(0));
    const QByteArray block = sim->parameter(85);
    sim->clearCommandLog();
    completed = 0;
    {
        BoxAnswerer no({QMessageBox::No});
        click(button(buttonName.constData()));
        QCOMPARE(no.seen.size(), 1);
        QVERIFY2(no.seen.at(0).text.contains(question), qPrintable(no.texts().join('|')));
    }
    // Nothing goes to the register and nothing is reported.
    QTest::qWait(300);
    QVERIFY(sim->commandLog().isEmpty());
    QCOMPARE(completed, 0);
    // The one box is the success of the backup made above.
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(sim->parameter(85), block);
}

void TestFormBackup::refusedResetSaysSo()
{
    regsim::FaultSpec fault;
    fault.command = 0x65;
    fault.result = 20;
    // Armed before the click, so the reset command is answered with result 20 the first time it is
    // sent.
    sim->armFault(fault);
    {
        BoxAnswerer yes({QMessageBox::Yes});
        click(button("pushButtonReset"));
    }
    // Exactly one box may come. A second one with the bare number 20 next to the page's own text
    // would fail here.
    QVERIFY(waitBoxes(1));
    QCOMPARE(boxes->boxes.last().title, QStringLiteral("Ошибка"));
    QVERIFY2(boxes->boxes.last().text.contains(QStringLiteral("ККТ не выполнила технологический сброс")),
             qPrintable(boxes->texts()));
}

void TestFormBackup::secondBackupReplacesTheFirstAndStandsFirst()
{
    // Another register's copy, saved earlier.
    TBackupStore earlier;
    // "AQID" is Base64 for the bytes 01 02 03, a short valid block that is easy to recognise
    // afterwards.
    earlier.insert(
        TBackupEntry(Model, QStringLiteral("00000077"), "19", "1100", "AQID", "другая", 1700000000));
    QVERIFY(earlier.save(true));

    auto* notes = page->findChild<QLineEdit*>("lineEditNotes");
    notes->setText(QStringLiteral("первая"));
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    // value(0) gives a default entry when the list is empty, so a failed load ends in a failed
    // comparison and not in an out-of-range access.
    QCOMPARE(loadStore().value(0).getNotes(), QStringLiteral("первая"));
    // Changes the block between the two backups, so the settings check below can tell the second
    // copy from the first.
    QCOMPARE(sim->setParameter(62, u16(9000)), quint16(0));
    notes->setText(QStringLiteral("вторая"));
    QVERIFY2(backup(), qPrintable(boxes->texts()));

    const QList<TBackupEntry> backups = loadStore();
    // One entry per register: the second backup took the place of the first instead of joining it.
    QCOMPARE(backups.size(), 2);
    QCOMPARE(backups.at(0).getNumber(), FactoryNumber);
    QCOMPARE(backups.at(0).getNotes(), QStringLiteral("вторая"));
    QCOMPARE(backups.at(0).getSettings(), QString::fromLatin1(sim->parameter(85).toBase64()));
    // The other register's entry moves behind the new one and keeps its notes and settings.
    QCOMPARE(backups.at(1).getNotes(), QStringLiteral("другая"));
    QCOMPARE(backups.at(1).getSettings(), QStringLiteral("AQID"));
}

// "00000012" and "12" are the same number, 12, so the second backup must replace the first. The
// entry then carries the spelling reported last.
void TestFormBackup::numericallyEqualNumbersKeepOneEntry()
{
    sim->modifyState([](regsim::RegisterState& s) { s.factoryNumber = QStringLiteral("00000012"); });
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    sim->modifyState([](regsim::RegisterState& s) { s.factoryNumber = QStringLiteral("12"); });
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    const QList<TBackupEntry> backups = loadStore();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.at(0).getNumber(), QStringLiteral("12"));
}

void TestFormBackup::unprogrammedFactoryNumberRefusesBoth()
{
    // The file holds an entry with the same model and an empty number. A search by the empty
    // number could match it, so the refusal must come before the search.
    QVERIFY(writeFile(backupPath(),
                      TBackupStore::serialize({TBackupEntry(Model, "", "1", "1", "AQID", "", 1)}, true)));
    const QByteArray file = readFile(backupPath());
    sim->modifyState([](regsim::RegisterState& s) { s.factoryNumber.clear(); });
    click(button("pushButtonBackup"));
    QVERIFY(waitBoxes(1));
    clickYes(button("pushButtonRestore"));
    QVERIFY(waitBoxes(2));
    // One box for the backup and one for the restore, both under the same number.
    QCOMPARE(boxes->countOf(0x101E), 2);
    QVERIFY(boxes->boxes.first().text.contains(QStringLiteral("Заводской номер ККТ не запрограммирован")));
    // Each action gets as far as identification, which is where the missing number shows, and
    // stops before any parameter is read or written.
    QCOMPARE(rig.sent(0x45).size(), 2);
    QVERIFY(rig.sent(0x5C).isEmpty());
    QVERIFY(rig.sent(0x57).isEmpty());
    QCOMPARE(readFile(backupPath()), file);
}

// The box names the file that was searched, each fact on a line of its own ("%1": the file).
void TestFormBackup::restoreWithoutEntryWritesNothing_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("shown");
    // Model and number are filled in here, before the texts are joined. The "%1" left in the first
    // part then stays free for the path, which the test puts in later.
    const QString lines =
        QStringLiteral("<br>Модель ККТ: %1<br>Заводской номер: %2</h3>").arg(Model, FactoryNumber);
    QTest::newRow("no file") << false
                             << QStringLiteral(
                                    "<h3>Резервная копия настроек не найдена: файла резервных копий «%1» "
                                    "нет.") +
                                    lines;
    QTest::newRow("other registers only")
        << true << QStringLiteral("<h3>Резервная копия настроек этой ККТ не найдена в файле «%1».") + lines;
}

void TestFormBackup::restoreWithoutEntryWritesNothing()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, shown);
    if (fileThere)
    {
        TBackupStore other;
        // Same factory number, other model. The entry must not be offered, so a match needs both.
        other.insert(TBackupEntry(QStringLiteral("Тальвир-55Ф"), FactoryNumber, "1", "1", "AQID", "", 1));
        QVERIFY(other.save(true));
    }
    clickYes(button("pushButtonRestore"));
    QVERIFY(waitBoxes(1));
    QCOMPARE(boxes->boxes.first().title, QStringLiteral("Ошибка"));
    // The whole text is compared, including the line breaks and the path, so a change of wording
    // in the page has to be repeated in the data rows.
    QCOMPARE(boxes->boxes.first().text, shown.arg(backupPath()));
    QVERIFY(rig.sent(0x57).isEmpty());
}

void TestFormBackup::refusedWriteReportedFileUntouched()
{
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    const QByteArray file = readFile(backupPath());
    regsim::FaultSpec fault;
    fault.command = TSettings::Command;
    // The fault is tied to parameter 85, the settings block, and to the write command, so
    // identification still succeeds and the chain reaches the write.
    fault.parameter = 85;
    fault.result = 20;
    sim->armFault(fault);
    clickYes(button("pushButtonRestore"));
    QVERIFY2(waitBoxes(2), qPrintable(boxes->texts()));
    // The register's result number itself is what reaches the error table, and only once.
    QCOMPARE(boxes->countOf(20), 1);
    QCOMPARE(readFile(backupPath()), file);
}

void TestFormBackup::damagedEntryRefusesRestore()
{
    TBackupStore damaged;
    // "*" is not a Base64 character. The text is eight characters long, a multiple of four, so a
    // check of the length alone would let it through.
    damaged.insert(TBackupEntry(Model, FactoryNumber, "19", "1207", "AQID*AAA", "", 1));
    QVERIFY(damaged.save(true));
    clickYes(button("pushButtonRestore"));
    QVERIFY(waitBoxes(1));
    QVERIFY2(boxes->boxes.first().text.contains(QStringLiteral("Резервная копия настроек повреждена")),
             qPrintable(boxes->texts()));
    // The settings have to be decoded in full before anything is sent, so a damaged entry cannot
    // reach the register in part.
    QVERIFY(rig.sent(0x57).isEmpty());
}

void TestFormBackup::refusedReadStoresNothing()
{
    // A good backup comes first, so that there is a file whose bytes can be compared after the
    // failed attempt.
    QVERIFY2(backup(), qPrintable(boxes->texts()));
    const QByteArray file = readFile(backupPath());
    regsim::FaultSpec fault;
    fault.command = TGetSettings::Command;
    fault.parameter = 85;
    fault.result = 20;
    sim->armFault(fault);
    click(button("pushButtonBackup"));
    QVERIFY(waitBoxes(2));
    QCOMPARE(boxes->boxes.last().title, QStringLiteral("Ошибка"));
    QVERIFY2(boxes->boxes.last().text.contains(
                 QStringLiteral("ККТ не передала настройки. Резервная копия не создана")),
             qPrintable(boxes->texts()));
    // The old copy stays usable: the file is not touched until the register has delivered the new
    // block.
    QCOMPARE(readFile(backupPath()), file);
}

void TestFormBackup::damagedFileMovedAsideBeforeBackup()
{
    // A well-formed file cut off after 40 bytes, as an interrupted write might leave it.
    const QByteArray junk = TBackupStore::serialize({TBackupEntry(Model, "1")}, true).left(40);
    QVERIFY(writeFile(backupPath(), junk));
    click(button("pushButtonBackup"));
    // Two boxes in a fixed order: first the note that the old file was set aside, then the success
    // of the new backup.
    QVERIFY(waitBoxes(2));
    const QString aside = QDir::toNativeSeparators(backupPath() + ".bak");
    QCOMPARE(boxes->boxes.at(0).text,
             QStringLiteral("<h3>Файл резервных копий повреждён и сохранён под именем %1</h3>").arg(aside));
    QCOMPARE(boxes->boxes.at(1).icon, TError::BoxIcon::Information);
    // The damaged bytes are kept unchanged, so whatever can still be read from them is not lost.
    QCOMPARE(readFile(backupPath() + ".bak"), junk);
    const QList<TBackupEntry> backups = loadStore();
    // The new file starts from an empty list. Nothing is taken over from the damaged one.
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.at(0).getNumber(), FactoryNumber);
}

void TestFormBackup::unreadableFileNotReplaced()
{
    // A folder where the file should be: nothing can be read, and nothing may replace it.
    QVERIFY(QDir().mkpath(backupPath()));
    click(button("pushButtonBackup"));
    QVERIFY(waitBoxes(1));
    QVERIFY2(boxes->boxes.first().text.contains(
                 QStringLiteral("Не удалось прочитать файл резервных копий «%1»").arg(backupPath())),
             qPrintable(boxes->texts()));
    // Two lines, as written: the reason, then what did not happen.
    QVERIFY2(boxes->boxes.first().text.endsWith(QStringLiteral("<br>Резервная копия не создана</h3>")),
             qPrintable(boxes->texts()));
    saveBoxShot(boxes->boxes.first(), QStringLiteral("backup-unreadable.png"));
    // The folder must still be there: neither moved aside like a damaged file nor replaced.
    QVERIFY(QFileInfo(backupPath()).isDir());
    clickYes(button("pushButtonRestore"));
    QVERIFY(waitBoxes(2));
    QVERIFY(rig.sent(0x57).isEmpty());
}

// Creates the application object and runs the private slots in the order of their declaration. The
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFormBackup)
#include "tst_formbackup.moc"
