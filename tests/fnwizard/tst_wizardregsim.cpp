// The wizard over a pseudo-terminal to the register simulator, after a hand-over: it binds the
// layer to the link that connected, reads the identification, and passes what goes wrong with a
// command to the operation page.
#include "errorboxes.h"
#include "errorcrwidget.h"
#include "nakopavariants.h"
#include "nakopawizard.h"
#include "recordingpage.h"
#include "regsimrig.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString FactoryNumber = QStringLiteral("00161803");
const QString Equipment = QString::fromUtf8("Тальвир-77Ф");
} // namespace

class TestWizardRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handOverConnectsAndReads();
    void pauseOnOperationPageIsAborted();
    void damagedAnswerShownAtOnce();
    void silentRegisterLeftToThePage();
    void backToStartReadsAgain();
    void closingStopsTheLink();

private:
    // The identification's completions (session 4, the read-out's first request).
    bool waitForAbout(int count);

    QTemporaryDir tmp;
    std::unique_ptr<SimulatedRegister> reg;
    regsim::RegisterSimulator* sim = nullptr;
    std::unique_ptr<nakopaWizard> wizard;
    std::unique_ptr<QSignalSpy> abouts;
    RecordingPage* page = nullptr;
};

void TestWizardRegsim::initTestCase()
{
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    installNakopaVariants();
}

void TestWizardRegsim::init()
{
    reg.reset(new SimulatedRegister(Wire::RS232, FactoryNumber));
    QVERIFY2(reg->ok, qPrintable(reg->failure));
    sim = &reg->core;
    // What kassadesk writes before it hands over an RS-232 register.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).setValue("interface", 1);

    wizard.reset(new nakopaWizard);
    wizard->rs232Thread()->setProbeWaits(20, 200);
    page = new RecordingPage(wizard.get(), true, false);
    QWizardPage* placeholder = wizard->builtPage(nakopaWizard::OperationPage);
    wizard->removePage(nakopaWizard::OperationPage);
    delete placeholder;
    wizard->setPage(nakopaWizard::OperationPage, page);
    abouts.reset(new QSignalSpy(wizard->commandObjects().first(), &TProtocol::signalSessionCompleted));

    wizard->startWithDevice(reg->pty->slavePath(), Equipment, FactoryNumber);
    wizard->show();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::OperationPage));
    QVERIFY(waitForAbout(1));
    QCOMPARE(wizard->boundInterface(), quint8(1));
}

void TestWizardRegsim::cleanup()
{
    abouts.reset();
    wizard.reset();
    sim = nullptr;
    reg.reset();
}

bool TestWizardRegsim::waitForAbout(int count)
{
    QElapsedTimer clock;
    clock.start();
    while (abouts->count() < count && clock.elapsed() < 8000)
        abouts->wait(100);
    return abouts->count() == count && abouts->last().first().value<quint16>() == nakopaWizard::SessionAbout;
}

void TestWizardRegsim::handOverConnectsAndReads()
{
    QCOMPARE(wizard->selectedDevice(), (QStringList{reg->pty->slavePath(), Equipment, FactoryNumber}));
    QCOMPARE(wizard->equipment(), Equipment);
    QVERIFY(wizard->rs232Thread()->isRunning());
    QVERIFY(page->errors.isEmpty());
    QCOMPARE(page->initialized, 1);
}

void TestWizardRegsim::pauseOnOperationPageIsAborted()
{
    regsim::FaultSpec pause;
    pause.command = 0x45;
    pause.pause = true;
    pause.pauseStatus = 0x08;
    sim->armFault(pause);
    ErrorBoxes boxes;
    QSignalSpy confirmations(wizard->protocolLayer(), &TCommonProtocolLayer::sendSetConfirmation);
    sim->clearCommandLog();
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    // The wizard answers the pause with abort; the register ends the command with result 10,
    // which is told as the program's abort, not a user's.
    QTRY_COMPARE_WITH_TIMEOUT(page->errors,
                              QStringList{ErrorCRWidget::programAbortText(0x08, wizard->equipment())}, 5000);
    QVERIFY(page->errors.first().startsWith(
        QStringLiteral("ККТ приостановила команду, и программа прервала её")));
    QVERIFY(page->pauses.isEmpty());
    QCOMPARE(confirmations.count(), 1);
    QCOMPARE(confirmations.first().at(0).value<quint8>(), quint8(1));
    QCOMPARE(confirmations.first().at(1).toInt(), 2);
    // On the wire: one abort byte, nothing else between the frames.
    QCOMPARE(sim->singleBytes(), QByteArray(1, '\x01'));
    QCOMPARE(boxes.count(), 0);
    // And the register serves the next command.
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    QVERIFY(waitForAbout(2));
}

void TestWizardRegsim::damagedAnswerShownAtOnce()
{
    regsim::FaultSpec damaged;
    damaged.command = 0x45;
    damaged.badCrc = true;
    sim->armFault(damaged);
    // A time-out far beyond the waits below: only the damaged frame itself can end the command.
    wizard->protocolLayer()->setAnswerTimeout(60000);
    ErrorBoxes boxes;
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    QTRY_COMPARE_WITH_TIMEOUT(page->errors, QStringList{QString::fromUtf8("Ответ ККТ повреждён.")}, 20000);
    QVERIFY(!wizard->protocolLayer()->isBusy());
    QCOMPARE(boxes.count(), 0);
    // Nothing waits behind it: the next command is served.
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    QVERIFY(waitForAbout(2));
}

void TestWizardRegsim::silentRegisterLeftToThePage()
{
    regsim::FaultSpec silent;
    silent.command = 0x45;
    silent.silent = true;
    sim->armFault(silent);
    ErrorBoxes boxes;
    TProtocol* about = nullptr;
    for (TProtocol* object : wizard->commandObjects())
        if (qobject_cast<TAbout*>(object))
            about = object;
    QVERIFY(about);
    // The layer's time-out keeps the command for a late answer; the wizard shows nothing.
    QSignalSpy layerErrors(wizard->protocolLayer(), &TCommonProtocolLayer::signalError);
    QSignalSpy aboutErrors(about, qOverload<quint16>(&TProtocol::signalError));
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    QVERIFY(layerErrors.wait(5000));
    QCOMPARE(layerErrors.first().first().value<quint16>(), quint16(0x1011));
    QVERIFY(wizard->protocolLayer()->isAnswerOverdue());
    QVERIFY(aboutErrors.isEmpty());
    QVERIFY(page->errors.isEmpty());
    QCOMPARE(boxes.count(), 0);
    // The page's own wait ends: the command is given up with it, and nothing waits behind it.
    wizard->slotError(0x1011);
    QCOMPARE(page->errors, QStringList{QStringLiteral("ККТ не отвечает.")});
    QCOMPARE(aboutErrors.size(), 1);
    QVERIFY(!wizard->protocolLayer()->isAnswerOverdue());
    emit wizard->signalAbout(nakopaWizard::SessionAbout);
    QVERIFY(waitForAbout(2));
    QCOMPARE(page->errors.size(), 1);
    QCOMPARE(boxes.count(), 0);
}

void TestWizardRegsim::backToStartReadsAgain()
{
    wizard->slotcustomButtonClicked(QWizard::CustomButton2);
    QCOMPARE(wizard->currentId(), int(nakopaWizard::OperationPage));
    QCOMPARE(page->initialized, 2);
    QVERIFY(waitForAbout(2));
    QCOMPARE(wizard->boundInterface(), quint8(1));
    QVERIFY(page->errors.isEmpty());
}

void TestWizardRegsim::closingStopsTheLink()
{
    wizard->reject();
    // The window's thread does not wait for the link's loop: the loop ends, and the port
    // closes, soon after it is told.
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->rs232Thread()->isRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->rs232Thread()->isOpen(), 5000);
}

QTEST_MAIN(TestWizardRegsim)
#include "tst_wizardregsim.moc"
