// Every fiscal document nakopa sends (registration, re-registration with and without a new ФН,
// closing the ФН) against the register simulator over a pseudo-terminal, with the one answer to
// it ending each way it can: damaged, with another command's code, a damaged frame and then the
// good answer, lost on the way back, refused, never given. Only the refusal and the silence leave
// the ФН without the document; in every case the document reaches the register once, and the
// page says what the ФН holds and offers only what is safe. When the ФН cannot be read after a
// lost answer either, coming back to the page (or a restart) asks it first, and the document
// reaches the ФН once, registrations spent once. Over the simulator's USB socket, a register
// pulled out right after a report went and put back: told as cut off, then asked at the next
// press, once the link has found the register again by itself.
#include "answerends.h"
#include "closepage7_1.h"
#include "errorboxes.h"
#include "fiscalroad.h"
#include "registerplug.h"
#include "registrationpage5_4.h"
#include "screenshots.h"
#include "settingskeys.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The pages' own wait for a sign of the register, shortened; above the layer's 2 s.
constexpr int NoAnswerMs = 3000;

// The pages' own wait, otherwise while it lives.
struct PageWaits
{
    explicit PageWaits(int ms)
    {
        RegistrationPage5_4::setNoAnswerInterval(ms);
        ClosePage7_1::setNoAnswerInterval(ms);
    }
    ~PageWaits()
    {
        RegistrationPage5_4::setNoAnswerInterval(::NoAnswerMs);
        ClosePage7_1::setNoAnswerInterval(::NoAnswerMs);
    }
};

// For the losses' table: the layer's silence limit and the pages' own wait above it, shortened
// further while it lives.
struct FastWaits : PageWaits
{
    static constexpr int LayerMs = 500;
    static constexpr int NoAnswerMs = 1500;
    FastWaits() : PageWaits(NoAnswerMs) {}
};

// For the USB register pulled out: the waits well above what the loss takes to be told, so that
// only the loss ends the report (a busy machine included).
constexpr int PulledOutWaitMs = 10000;
constexpr quint8 Rs232Interface = 1;
constexpr quint8 UsbInterface = 2;
// The sending page of a document and the wizard's buttons beside it, as a visit looks at them.
struct SendingView
{
    SendingView(OperationRig& rig, Document document)
        : page(FiscalRoad::sendingPage(rig, document)), success(page->findChild<QWidget*>("labelSuccess")),
          labelStatus(page->findChild<QLabel*>("labelStatusFN")),
          back(rig.wizard->button(QWizard::BackButton)), toStart(rig.wizard->button(QWizard::CustomButton2))
    {
    }
    // The visit has ended: a result or an error shown, and the way from the start offered.
    bool ended() const
    {
        return (success->isVisible() || !FiscalRoad::errorText(page).isEmpty()) && toStart->isEnabled();
    }
    QWizardPage* page;
    QWidget* success;
    QLabel* labelStatus;
    QAbstractButton* back;
    QAbstractButton* toStart;
};

// One document made since before, and registrations spent as it spends them.
bool madeOnce(OperationRig& rig, const regsim::RegisterState& before, int registrations)
{
    const regsim::RegisterState now = rig.sim->state();
    return rig.sim->documentLog().size() == 1 && now.archive.size() - before.archive.size() == 1 &&
           int(now.registrationsMade) - int(before.registrationsMade) == registrations;
}
} // namespace

class TestFiscalAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void answerEnds_data();
    void answerEnds();
    void unknownFateNeverResent_data();
    void unknownFateNeverResent();
    void unknownFateOutlivesRestart();
    void unreadValidityNotShown();
    void reportCutOffByLinkLoss_data();
    void reportCutOffByLinkLoss();
    void endedInFlight_data();
    void endedInFlight();

private:
    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
};

void TestFiscalAnswers::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), NoAnswerMs);
    RegistrationPage5_4::setNoAnswerInterval(NoAnswerMs);
    ClosePage7_1::setNoAnswerInterval(NoAnswerMs);
    // The clock is not written: the document is the first command of the page.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).setValue("dateSync", false);
}

void TestFiscalAnswers::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
    RegistrationPage5_4::setNoAnswerInterval(0);
    ClosePage7_1::setNoAnswerInterval(0);
}

void TestFiscalAnswers::init()
{
    // A document of unknown fate left by the row before would be asked about first.
    QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication)
        .remove(SettingsKeys::UnknownDocuments);
    rig.reset(new OperationRig);
}

void TestFiscalAnswers::cleanup()
{
    rig.reset();
}

void TestFiscalAnswers::answerEnds_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<AnswerEnd>("end");
    const QPair<const char*, Document> documents[] = {
        {"registration", Document::Registration},
        {"re-registration", Document::Reregistration},
        {"re-registration with a new ФН", Document::ReregistrationNewFN},
        {"closing the ФН", Document::Closing}};
    for (const auto& document : documents)
        for (const auto& end : answerEndRows())
            QTest::addRow("%s, %s", document.first, end.first) << document.second << end.second;
}

void TestFiscalAnswers::answerEnds()
{
    QFETCH(Document, document);
    QFETCH(AnswerEnd, end);
    const bool closing = document == Document::Closing;
    ErrorBoxes boxes;
    QVERIFY(rig->readOutAt(RigLine::Pty, FiscalRoad::stateFor(document)));
    const regsim::RegisterState before = rig->sim->state();

    rig->sim->armFault(answerEndFault(end));
    rig->sim->clearDocumentLog();
    QVERIFY(FiscalRoad::reachSendingPage(*rig, document));
    QWizardPage* page = FiscalRoad::sendingPage(*rig, document);
    auto* labelStatus = page->findChild<QLabel*>("labelStatusFN");
    QWidget* success = page->findChild<QWidget*>("labelSuccess");
    QTRY_VERIFY_WITH_TIMEOUT(success->isVisible() || !FiscalRoad::errorText(page).isEmpty(),
                             3 * NoAnswerMs + 10000);
    // Nothing comes after what is shown.
    QTest::qWait(NoAnswerMs);

    const bool made = carriedOut(end);
    const regsim::RegisterState after = rig->sim->state();
    QCOMPARE(rig->sim->documentLog().size(), made ? 1 : 0);
    QCOMPARE(after.archive.size() - before.archive.size(), made ? 1 : 0);
    QCOMPARE(int(after.registrationsMade) - int(before.registrationsMade), made && !closing ? 1 : 0);

    QAbstractButton* back = rig->wizard->button(QWizard::BackButton);
    QAbstractButton* toStart = rig->wizard->button(QWizard::CustomButton2);
    QVERIFY(toStart->isEnabled());
    const QString what = closing ? QString()
                         : document == Document::Registration
                             ? QStringLiteral("регистрация")
                             : QStringLiteral("изменение параметров регистрации");
    switch (end)
    {
    case AnswerEnd::DamagedThenGood:
        // The good answer after the damaged frame is the answer.
        QVERIFY(success->isVisible());
        QVERIFY2(labelStatus->text().startsWith(closing ? QStringLiteral("Фаза жизни: постфискальный режим")
                                                        : QStringLiteral("Фаза жизни: фискальный режим")),
                 qPrintable(labelStatus->text()));
        QVERIFY(!back->isVisible());
        break;
    case AnswerEnd::Damaged:
    case AnswerEnd::OtherCode:
    case AnswerEnd::Lost:
    {
        // Taken, though its answer was lost: said with its ФД number, and not offered again.
        QVERIFY2(success->isVisible(), qPrintable(FiscalRoad::errorText(page)));
        const quint32 number = after.archive.last().number;
        const QString expected =
            closing
                ? QStringLiteral("Ответ ККТ на закрытие ФН не получен, но ФН закрыт (ФД № %1). Повторно "
                                 "закрытие не отправляется.\nФаза жизни: постфискальный режим")
                      .arg(number)
                : QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял (ФД № %1): %2 выполнен%3. "
                                 "Повторно он не отправляется.\nФаза жизни: фискальный режим")
                      .arg(number)
                      .arg(what,
                           document == Document::Registration ? QStringLiteral("а") : QStringLiteral("о"));
        QVERIFY2(labelStatus->text().startsWith(expected), qPrintable(labelStatus->text()));
        if (!closing)
            QVERIFY(labelStatus->text().contains(
                QStringLiteral("сделано регистраций: %1").arg(after.registrationsMade)));
        QVERIFY(!back->isVisible());
        break;
    }
    case AnswerEnd::Refused:
        // The register's own refusal: nothing was made, and the way back is open.
        QVERIFY(!success->isVisible());
        QVERIFY2(FiscalRoad::errorText(page).contains(QStringLiteral("Неверный формат поля команды.")),
                 qPrintable(FiscalRoad::errorText(page)));
        QVERIFY(back->isVisible() && back->isEnabled());
        break;
    case AnswerEnd::Silent:
    {
        QVERIFY(!success->isVisible());
        const QString expected =
            closing
                ? QStringLiteral("ККТ не ответила на закрытие ФН, и ФН не закрыт.\nФаза жизни: фискальный "
                                 "режим")
                : QStringLiteral("ККТ не ответила на отчёт, и ФН его не принял: %1 не выполнен%2.\n")
                      .arg(what,
                           document == Document::Registration ? QStringLiteral("а") : QStringLiteral("о"));
        QVERIFY2(FiscalRoad::errorText(page).startsWith(expected), qPrintable(FiscalRoad::errorText(page)));
        QVERIFY(back->isVisible() && back->isEnabled());
        // The panel fits the page: its lines are wrapped, not cut under a scroll bar.
        auto* area = page->findChild<QScrollArea*>();
        QWidget* panel = page->findChild<QWidget*>("error");
        if (area)
        {
            QVERIFY(!area->horizontalScrollBar()->isVisible());
            QVERIFY(panel->width() <= area->viewport()->width());
        }
        QVERIFY(panel->width() <= page->width());
        break;
    }
    }
    QCOMPARE(boxes.count(), 0);
    // On a real display with KD_SHOTS_DIR set: the page as the person sees it.
    rig->wizard->move(0, 0);
    saveShot(rig->wizard.get(),
             QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                 QStringLiteral(".png"));
}

void TestFiscalAnswers::unknownFateNeverResent_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<Again>("again");
    const QPair<const char*, Document> documents[] = {{"registration", Document::Registration},
                                                      {"re-registration", Document::Reregistration},
                                                      {"closing the ФН", Document::Closing}};
    for (const auto& document : documents)
        for (const auto& loss : lossRows())
            for (const auto& again : againRows())
                QTest::addRow("%s, %s, %s", document.first, loss.first, again.first)
                    << document.second << loss.second << again.second;
}

void TestFiscalAnswers::unknownFateNeverResent()
{
    // The register makes the document but its answer is lost, and the ФН reads after it may fail
    // too. The page never sends the document twice: while its fate is unknown, entering the page
    // again asks the ФН first and says again what is known; registrations are spent once.
    QFETCH(Document, document);
    QFETCH(Loss, loss);
    QFETCH(Again, again);
    const bool closing = document == Document::Closing;
    FastWaits fast;
    ErrorBoxes boxes;
    QVERIFY(rig->readOutAt(RigLine::Pty, FiscalRoad::stateFor(document)));
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    const regsim::RegisterState before = rig->sim->state();
    armLoss(*rig->sim, loss);
    rig->sim->clearDocumentLog();
    QVERIFY(FiscalRoad::reachSendingPage(*rig, document));
    const SendingView view(*rig, document);
    QWizardPage* page = view.page;
    QLabel* labelStatus = view.labelStatus;
    QWidget* success = view.success;
    QAbstractButton* back = view.back;
    auto visitEnded = [&]()
    { return QTest::qWaitFor([&]() { return view.ended(); }, 4 * FastWaits::NoAnswerMs + 10000); };
    auto madeOnce = [&]() { return ::madeOnce(*rig, before, closing ? 0 : 1); };
    const QString unknown =
        closing ? QStringLiteral("Закрыт ли ФН, неизвестно") : QStringLiteral("Принят ли он ФН, неизвестно");
    const QString notResent = closing ? QStringLiteral("Повторно закрытие не отправляется")
                                      : QStringLiteral("Повторно отчёт не отправляется");
    const QString taken =
        closing ? QStringLiteral("но ФН закрыт (ФД № %1)") : QStringLiteral("но ФН его принял (ФД № %1)");

    QVERIFY(visitEnded());
    QVERIFY2(madeOnce(), qPrintable(labelStatus->text() + FiscalRoad::errorText(page)));
    const quint32 number = rig->sim->state().archive.last().number;
    if (loss == Loss::LostThenGoodRead)
    {
        QVERIFY2(success->isVisible() && labelStatus->text().contains(taken.arg(number)),
                 qPrintable(labelStatus->text() + FiscalRoad::errorText(page)));
        // Nothing leads back to a second document: only the way from the start.
        QVERIFY(!back->isVisible());
        QCOMPARE(boxes.count(), 0);
        return;
    }
    QVERIFY2(!success->isVisible() && FiscalRoad::errorText(page).contains(unknown) &&
                 FiscalRoad::errorText(page).contains(notResent),
             qPrintable(FiscalRoad::errorText(page)));

    // Entering the page again is safe: it asks the ФН before anything goes.
    if (again == Again::AfterFnAnswers)
        rig->sim->clearFaults();
    QVERIFY(back->isVisible() && back->isEnabled());
    const int commandsBefore = rig->sim->commandLog().size();
    rig->wizard->back();
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), FiscalRoad::sendingPageId(document));
    QVERIFY(visitEnded());
    QVERIFY2(madeOnce(), qPrintable(labelStatus->text() + FiscalRoad::errorText(page)));
    // On the way in the register was asked the ФН's state first, and written nothing (a silent or
    // refused read is not carried out, so not logged).
    const QStringList asked = rig->commandsSince(commandsBefore);
    QVERIFY2(asked.isEmpty() || asked.first() == QStringLiteral("5C:200"), qPrintable(asked.join(' ')));
    QVERIFY2(!asked.contains(QStringLiteral("53")) && !asked.contains(QStringLiteral("57")),
             qPrintable(asked.join(' ')));
    if (again == Again::AfterFnAnswers)
    {
        // The document of the earlier visit is named as taken; this visit's has not gone, and the
        // page does not call that done.
        const QString shown = FiscalRoad::errorText(page);
        QVERIFY2(!success->isVisible() && shown.contains(taken.arg(number)),
                 qPrintable(labelStatus->text() + shown));
        // A second try of the same report: the person is not led to send it once more.
        const QString notThisTime =
            closing ? QStringLiteral("Закрытие ФН на этот раз не отправлялось: ФН уже закрыт.")
            : document == Document::Registration
                ? QStringLiteral("Отчёт о регистрации на этот раз не отправлялся: ФН уже зарегистрирован.")
                : QStringLiteral("Отчёт об изменении параметров регистрации на этот раз не отправлялся: ФН "
                                 "уже принял отправленный ранее.");
        QVERIFY2(shown.contains(notThisTime), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("Чтобы отправить его")), qPrintable(shown));
        // Proved made: not shown as an error.
        QCOMPARE(FiscalRoad::panelHeading(page), QStringLiteral("Сведения о документе"));
    }
    else
    {
        QVERIFY2(FiscalRoad::errorText(page).contains(unknown) &&
                     FiscalRoad::errorText(page).contains(notResent),
                 qPrintable(FiscalRoad::errorText(page)));
    }
    QCOMPARE(boxes.count(), 0);
}

void TestFiscalAnswers::unknownFateOutlivesRestart()
{
    // A registration whose answer was lost and whose ФН could not be asked; nakopa is closed and
    // started again. The ФН now answers: it holds the registration, so the operation page offers
    // a re-registration, and the sending page asks the ФН about the first report before it sends
    // anything. The page names that report as taken and says the re-registration has not gone:
    // nothing is sent and no registration spent until the person sends it, once.
    FastWaits fast;
    ErrorBoxes boxes;
    QVERIFY(rig->readOutAt(RigLine::Pty, FiscalRoad::stateFor(Document::Registration)));
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    const regsim::RegisterState before = rig->sim->state();
    armLoss(*rig->sim, Loss::LostThenSilentRead);
    QVERIFY(FiscalRoad::reachSendingPage(*rig, Document::Registration));
    QWizardPage* page = FiscalRoad::sendingPage(*rig, Document::Registration);
    QTRY_VERIFY_WITH_TIMEOUT(
        FiscalRoad::errorText(page).contains(QStringLiteral("Принят ли он ФН, неизвестно")),
        4 * FastWaits::NoAnswerMs + 10000);
    // Kept in nakopa's own settings file, and in no other program's.
    auto fileHolds = [](const QString& organization, const QString& application)
    {
        QFile file(QSettings(organization, application).fileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("unknownDocuments");
    };
    QVERIFY(fileHolds(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication));
    QVERIFY(!fileHolds(QStringLiteral("Quorvane"), QStringLiteral("Кассадеск")));
    QVERIFY(!fileHolds(QCoreApplication::organizationName(), QCoreApplication::applicationName()));

    // Closed and started again, with the ФН answering.
    rig->wizard.reset();
    rig->sim->clearFaults();
    QVERIFY(rig->openAndSettle());
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    const int commandsBefore = rig->sim->commandLog().size();
    QVERIFY(FiscalRoad::reachSendingPage(*rig, Document::Reregistration));
    page = FiscalRoad::sendingPage(*rig, Document::Reregistration);
    auto* labelStatus = page->findChild<QLabel*>("labelStatusFN");
    QWidget* success = page->findChild<QWidget*>("labelSuccess");
    QTRY_VERIFY_WITH_TIMEOUT(success->isVisible() || !FiscalRoad::errorText(page).isEmpty(),
                             4 * FastWaits::NoAnswerMs + 10000);
    const regsim::RegisterState after = rig->sim->state();
    const QString shown = FiscalRoad::errorText(page);
    QVERIFY2(!success->isVisible(), qPrintable(labelStatus->text()));
    QVERIFY2(shown.startsWith(QStringLiteral("Отчёт о регистрации, отправленный ")), qPrintable(shown));
    QVERIFY2(shown.contains(
                 QStringLiteral("ответ ККТ на отчёт не получен, но ФН его принял (ФД № %1): регистрация "
                                "выполнена. Повторно он не отправляется.")
                     .arg(after.archive.last().number)),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Отчёт об изменении параметров регистрации не отправлен")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("сделано регистраций: %1").arg(after.registrationsMade)),
             qPrintable(shown));
    QCOMPARE(FiscalRoad::panelHeading(page), QStringLiteral("Сведения о документе"));
    QCOMPARE(after.archive.size() - before.archive.size(), 1);
    QCOMPARE(int(after.registrationsMade) - int(before.registrationsMade), 1);
    QStringList asked = rig->commandsSince(commandsBefore);
    QVERIFY2(!asked.contains(QStringLiteral("53")) && !asked.contains(QStringLiteral("57")),
             qPrintable(asked.join(' ')));
    rig->wizard->move(0, 0);
    saveShot(rig->wizard.get(), QStringLiteral("reregistration-earlier-taken.png"));

    // The person sends it: it goes once, and spends one registration.
    QAbstractButton* back = rig->wizard->button(QWizard::BackButton);
    QVERIFY(back->isVisible() && back->isEnabled());
    rig->wizard->back();
    rig->wizard->next();
    QTRY_VERIFY_WITH_TIMEOUT(success->isVisible() || !FiscalRoad::errorText(page).isEmpty(),
                             4 * FastWaits::NoAnswerMs + 10000);
    QVERIFY2(success->isVisible(), qPrintable(FiscalRoad::errorText(page)));
    const regsim::RegisterState sent = rig->sim->state();
    QCOMPARE(sent.archive.size() - before.archive.size(), 2);
    QCOMPARE(int(sent.registrationsMade) - int(before.registrationsMade), 2);
    QVERIFY2(
        labelStatus->text().contains(QStringLiteral("сделано регистраций: %1").arg(sent.registrationsMade)),
        qPrintable(labelStatus->text()));
    QCOMPARE(boxes.count(), 0);
}

void TestFiscalAnswers::unreadValidityNotShown()
{
    // The first registration is made but its answer lost; the ФН's phase is read and shows it
    // made, but its validity read (the registrations and the term) goes unanswered. The result
    // says so: it never shows the zeros of a record that was not read as the ФН's values.
    FastWaits fast;
    ErrorBoxes boxes;
    QVERIFY(rig->readOutAt(RigLine::Pty, FiscalRoad::stateFor(Document::Registration)));
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    regsim::FaultSpec lost;
    lost.command = 0x53;
    lost.lostAnswer = true;
    rig->sim->armFault(lost);
    regsim::FaultSpec validity;
    validity.command = 0x5C;
    validity.parameter = 202;
    validity.afterCommand = 0x53;
    validity.times = 0;
    validity.silent = true;
    rig->sim->armFault(validity);
    QVERIFY(FiscalRoad::reachSendingPage(*rig, Document::Registration));
    QWizardPage* page = FiscalRoad::sendingPage(*rig, Document::Registration);
    auto* labelStatus = page->findChild<QLabel*>("labelStatusFN");
    QWidget* success = page->findChild<QWidget*>("labelSuccess");
    QTRY_VERIFY_WITH_TIMEOUT(success->isVisible() || !FiscalRoad::errorText(page).isEmpty(),
                             4 * FastWaits::NoAnswerMs + 10000);
    const QString shown = labelStatus->text();
    QVERIFY2(success->isVisible(), qPrintable(FiscalRoad::errorText(page)));
    QVERIFY2(shown.contains(QStringLiteral("ФН его принял (ФД № %1): регистрация выполнена")
                                .arg(rig->sim->state().archive.last().number)),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Срок действия и число регистраций прочитать не удалось")),
             qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("01.01.1970")) &&
                 !shown.contains(QStringLiteral("регистраций: 0")),
             qPrintable(shown));
    QCOMPARE(boxes.count(), 0);
    rig->wizard->move(0, 0);
    saveShot(rig->wizard.get(), QStringLiteral("validity-unread.png"));
}

void TestFiscalAnswers::reportCutOffByLinkLoss_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<Document>("document");
    QTest::newRow("USB, registration") << RigLine::UsbSocket << Document::Registration;
    QTest::newRow("USB, re-registration") << RigLine::UsbSocket << Document::Reregistration;
    // The serial line goes away (a USB adapter pulled out) and comes back.
    QTest::newRow("RS-232, registration") << RigLine::Pty << Document::Registration;
    QTest::newRow("RS-232, re-registration") << RigLine::Pty << Document::Reregistration;
}

void TestFiscalAnswers::reportCutOffByLinkLoss()
{
    // The register carries the report out, and is pulled out before its answer comes back. The
    // page says at once that the link was cut with the report's fate unknown (not that the
    // register did not answer); the link finds the register again by itself once it is back, and
    // the next press asks the ФН and tells the report as taken. It reaches the ФН once,
    // registrations are spent once.
    QFETCH(RigLine, line);
    QFETCH(Document, document);
    PageWaits waits(PulledOutWaitMs);
    ErrorBoxes boxes;
    const QString why = rig->plug(line, FiscalRoad::stateFor(document));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(rig->openAndSettle());
    const quint8 bound = line == RigLine::Pty ? Rs232Interface : UsbInterface;
    QCOMPARE(rig->wizard->boundInterface(), bound);
    rig->wizard->protocolLayer()->setAnswerTimeout(PulledOutWaitMs);
    const regsim::RegisterState before = rig->sim->state();
    regsim::FaultSpec cut;
    cut.command = 0x53;
    cut.lostAnswer = true;
    rig->sim->armFault(cut);
    rig->sim->clearDocumentLog();
    QVERIFY(FiscalRoad::reachSendingPage(*rig, document));
    QTRY_COMPARE_WITH_TIMEOUT(rig->sim->documentLog().size(), 1, PulledOutWaitMs);
    loseRegister(*rig->reg);

    const SendingView view(*rig, document);
    QWizardPage* page = view.page;
    QWidget* success = view.success;
    QLabel* labelStatus = view.labelStatus;
    QAbstractButton* back = view.back;
    auto visitEnded = [&]() { return view.ended(); };
    auto madeOnce = [&]() { return ::madeOnce(*rig, before, 1); };
    // Told before the page's own wait could run out.
    QTRY_VERIFY_WITH_TIMEOUT(visitEnded(), PulledOutWaitMs / 2);
    QString shown = FiscalRoad::errorText(page);
    QVERIFY2(!success->isVisible(), qPrintable(labelStatus->text()));
    QVERIFY2(shown.startsWith(QStringLiteral("Связь с ККТ прервалась до ответа на отчёт. Принят ли он ФН, "
                                             "неизвестно:\nСвязь с ККТ ещё не восстановлена")),
             qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("не ответила")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Повторно отчёт не отправляется")), qPrintable(shown));
    QVERIFY(madeOnce());
    QCOMPARE(rig->wizard->boundInterface(), quint8(0));

    const QString error = bringBack(*rig->reg, Ports());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The new line is listed as the system lists a port that comes back.
    if (line == RigLine::Pty)
        OperationRig::ports() << rig->reg->pty->slavePath();
    QTRY_COMPARE_WITH_TIMEOUT(rig->wizard->boundInterface(), bound, 15000);

    // The next press asks the ФН first and sends nothing.
    QVERIFY(back->isVisible() && back->isEnabled());
    const int commandsBefore = rig->sim->commandLog().size();
    rig->wizard->back();
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::RegistrationSendPage));
    QTRY_VERIFY_WITH_TIMEOUT(visitEnded(), PulledOutWaitMs);
    shown = FiscalRoad::errorText(page);
    const quint32 number = rig->sim->state().archive.last().number;
    QVERIFY2(shown.contains(QStringLiteral("но ФН его принял (ФД № %1)").arg(number)),
             qPrintable(shown + labelStatus->text()));
    QVERIFY2(shown.contains(QStringLiteral(" на этот раз не отправлялся: ФН уже")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("Чтобы отправить его")), qPrintable(shown));
    QVERIFY2(madeOnce(), qPrintable(shown));
    const QStringList asked = rig->commandsSince(commandsBefore);
    QVERIFY2(!asked.isEmpty() && asked.first() == QStringLiteral("5C:200"), qPrintable(asked.join(' ')));
    QVERIFY2(!asked.contains(QStringLiteral("53")) && !asked.contains(QStringLiteral("57")),
             qPrintable(asked.join(' ')));
    QCOMPARE(boxes.count(), 0);
}

void TestFiscalAnswers::endedInFlight_data()
{
    QTest::addColumn<Document>("document");
    // Whether the ФН is silent at the first visit after the restart, and answers at the next.
    QTest::addColumn<bool>("silentFirst");
    QTest::newRow("registration, the ФН answers") << Document::Registration << false;
    QTest::newRow("registration, the ФН silent, then answers") << Document::Registration << true;
    QTest::newRow("re-registration, the ФН answers") << Document::Reregistration << false;
}

void TestFiscalAnswers::endedInFlight()
{
    // nakopa ends (a crash, a kill, a power cut) after the report reached the register and before
    // its answer. The report's record was on disk before its frame went: started again, the
    // sending page asks the ФН before anything goes, names the report as taken and says the
    // program ended while it was under way; no registration is spent twice.
    QFETCH(Document, document);
    QFETCH(bool, silentFirst);
    FastWaits fast;
    ErrorBoxes boxes;
    QVERIFY(rig->readOutAt(RigLine::Pty, FiscalRoad::stateFor(document)));
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    const regsim::RegisterState before = rig->sim->state();
    regsim::FaultSpec held;
    held.command = 0x53;
    held.lostAnswer = true;
    rig->sim->armFault(held);
    rig->sim->clearDocumentLog();
    QVERIFY(FiscalRoad::reachSendingPage(*rig, document));
    QTRY_COMPARE_WITH_TIMEOUT(rig->sim->documentLog().size(), 1, 10000);
    // The moment the register has the report, another process reads nakopa's settings file.
    QProcess cat;
    cat.start(QStringLiteral("cat"),
              {QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication).fileName()});
    QVERIFY(cat.waitForFinished(5000));
    const QByteArray onDisk = cat.readAllStandardOutput();
    QVERIFY2(onDisk.contains("unknownDocuments") && onDisk.contains("underWay"), onDisk.constData());

    // Ended with the report under way, and started again.
    rig->wizard.reset();
    rig->sim->clearFaults();
    QVERIFY(rig->openAndSettle());
    rig->wizard->protocolLayer()->setAnswerTimeout(FastWaits::LayerMs);
    const int commandsBefore = rig->sim->commandLog().size();
    const QString ended = QStringLiteral("программа завершилась до ответа ККТ на него");
    // The ФН holds a registration now: the way in is a re-registration's.
    auto visit = [&]()
    {
        if (!FiscalRoad::reachSendingPage(*rig, Document::Reregistration))
            return QStringLiteral("the sending page was not reached");
        QWizardPage* page = FiscalRoad::sendingPage(*rig, Document::Reregistration);
        QWidget* success = page->findChild<QWidget*>("labelSuccess");
        if (!QTest::qWaitFor([&]() { return success->isVisible() || !FiscalRoad::errorText(page).isEmpty(); },
                             4 * FastWaits::NoAnswerMs + 10000))
            return QStringLiteral("the visit did not end");
        return success->isVisible() ? QStringLiteral("sent") : FiscalRoad::errorText(page);
    };
    if (silentFirst)
    {
        armSilentReads(*rig->sim, {200, 202});
        const QString shown = visit();
        QVERIFY2(shown.contains(QStringLiteral("неизвестно")) && shown.contains(ended), qPrintable(shown));
        rig->sim->clearFaults();
        rig->wizard->back();
    }
    const QString shown = visit();
    const regsim::RegisterState after = rig->sim->state();
    QVERIFY2(shown.contains(QStringLiteral("но ФН его принял (ФД № %1)").arg(after.archive.last().number)),
             qPrintable(shown));
    QVERIFY2(shown.contains(ended), qPrintable(shown));
    QCOMPARE(after.archive.size() - before.archive.size(), 1);
    QCOMPARE(int(after.registrationsMade) - int(before.registrationsMade), 1);
    const QStringList asked = rig->commandsSince(commandsBefore);
    QVERIFY2(!asked.contains(QStringLiteral("53")) && !asked.contains(QStringLiteral("57")),
             qPrintable(asked.join(' ')));
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestFiscalAnswers)
#include "tst_fiscalanswers.moc"
