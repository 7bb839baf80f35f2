// Every fiscal document nakopa sends (registration, re-registration with and without a new ФН,
// closing the ФН) against the register simulator over a pseudo-terminal, with the one answer to
// it ending each way it can: damaged, with another command's code, a damaged frame and then the
// good answer, lost on the way back, refused, never given. Only the refusal and the silence leave
// the ФН without the document; in every case the document reaches the register once, and the
// page says what the ФН holds and offers only what is safe.
#include "answerends.h"
#include "closepage7_1.h"
#include "errorboxes.h"
#include "operationrig.h"
#include "registrationfieldspage.h"
#include "registrationpage5_4.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The pages' own wait for a sign of the register, shortened; above the layer's 2 s.
constexpr int NoAnswerMs = 3000;

enum class Document
{
    Registration,
    Reregistration,
    ReregistrationNewFN,
    Closing
};

} // namespace
Q_DECLARE_METATYPE(Document)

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

private:
    static regsim::RegisterState stateFor(Document document);
    // From the read-out on page 3 to the page that sends the document; false when it is not reached.
    bool reachSendingPage(Document document);
    QWizardPage* sendingPage(Document document) const
    {
        return rig->wizard->builtPage(document == Document::Closing ? nakopaWizard::ClosePage
                                                                    : nakopaWizard::RegistrationSendPage);
    }
    QString errorText(QWizardPage* page) const;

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
    rig.reset(new OperationRig);
}

void TestFiscalAnswers::cleanup()
{
    rig.reset();
}

regsim::RegisterState TestFiscalAnswers::stateFor(Document document)
{
    regsim::RegisterState state = OperationRig::servedState(RegistrationFieldsPage::sampleNumberCR());
    state.ofdQueue.clear();
    state.shiftOpen = false;
    if (document == Document::Registration || document == Document::ReregistrationNewFN)
    {
        // A ФН ready for its first registration.
        state.phase = 1;
        state.registrationsMade = 0;
        state.reregistrationsLeft = 12;
        state.archive.clear();
        state.documentCounter = 0;
    }
    else
    {
        state.phase = 3;
        state.rn = RegistrationFieldsPage::sampleRN();
        state.inn = RegistrationFieldsPage::sampleINN();
        state.registrationsMade = 1;
        state.reregistrationsLeft = 11;
    }
    return state;
}

bool TestFiscalAnswers::reachSendingPage(Document document)
{
    nakopaWizard* w = rig->wizard.get();
    if (document == Document::Closing)
    {
        if (!rig->choose("radioButtonCloseArchiveFN", nakopaWizard::CloseInputPage))
            return false;
        QWizardPage* input = w->builtPage(nakopaWizard::CloseInputPage);
        input->findChild<QLineEdit*>("lineEditOperator")->setText(QStringLiteral("Иванов И.И."));
        input->findChild<QCheckBox*>("checkBoxConfirm")->setChecked(true);
        w->next();
        return w->currentId() == nakopaWizard::ClosePage;
    }
    RegistrationFieldsPage::standIn(w);
    const char* choice = document == Document::Registration ? "radioButtonRegistration"
                         : document == Document::Reregistration
                             ? "radioButtonChangeParametrsWithoutReplacementFN"
                             : "radioButtonChangeParametrsWithReplacementFN";
    if (!rig->choose(choice, 4))
        return false;
    RegistrationFieldsPage::clearFields(w);
    QVariantMap fields = RegistrationFieldsPage::sampleFields();
    fields.insert("checkBoxReplaceFN", document == Document::ReregistrationNewFN);
    fields.insert("checkBoxChangeSetup", document == Document::Reregistration);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        w->setField(it.key(), it.value());
    for (int step = 0; step < 4 && w->currentId() != nakopaWizard::RegistrationSendPage; ++step)
        w->next();
    return w->currentId() == nakopaWizard::RegistrationSendPage;
}

QString TestFiscalAnswers::errorText(QWizardPage* page) const
{
    QWidget* error = page->findChild<QWidget*>("error");
    return error->isVisible() ? error->findChild<QLabel*>("labelError")->text() : QString();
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
    QVERIFY(rig->readOutAt(RigLine::Pty, stateFor(document)));
    const regsim::RegisterState before = rig->sim->state();

    rig->sim->armFault(answerEndFault(end));
    rig->sim->clearDocumentLog();
    QVERIFY(reachSendingPage(document));
    QWizardPage* page = sendingPage(document);
    auto* labelStatus = page->findChild<QLabel*>("labelStatusFN");
    QWidget* success = page->findChild<QWidget*>("labelSuccess");
    QTRY_VERIFY_WITH_TIMEOUT(success->isVisible() || !errorText(page).isEmpty(), 3 * NoAnswerMs + 10000);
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
        QVERIFY2(success->isVisible(), qPrintable(errorText(page)));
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
        QVERIFY2(errorText(page).contains(QStringLiteral("Неверный формат поля команды.")),
                 qPrintable(errorText(page)));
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
        QVERIFY2(errorText(page).startsWith(expected), qPrintable(errorText(page)));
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

QTEST_MAIN(TestFiscalAnswers)
#include "tst_fiscalanswers.moc"
