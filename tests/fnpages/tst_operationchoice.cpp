// The operations the page offers for what it read, and where Next leads: the records reach the
// page as the parameter reads deliver them, without a register.
#include "nakopawizard.h"
#include "operationpage4.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace
{
// The six buttons, in the order of the letters of a visibility pattern.
const char* const Buttons[] = {"radioButtonRegistration",
                               "radioButtonChangeParametrsWithReplacementFN",
                               "radioButtonChangeParametrsWithoutReplacementFN",
                               "radioButtonTransmissionFD",
                               "radioButtonCloseArchiveFN",
                               "radioButtonReadDataFromArchiveFN"};
} // namespace

// Feeds OperationPage4 made-up records through its slots and checks what showOperations() makes of
// them: visible buttons, preselected button, group and next page. The wizard is never shown, so
// the checks go by isHidden(), which tells a widget's own flag, and not by isVisible(), which
// would be false throughout.
class TestOperationChoice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offeredByPhase_data();
    void offeredByPhase();

private:
    // The records of one read-out, then the choice made from them.
    void readOut(int phase, bool shiftOpen, int registrationsLeft, int modes, int messages);
    // "R W w T C A" for each button shown, "-" for one hidden.
    QString shown() const;
    QString checked() const;

    QTemporaryDir tmp;
    std::unique_ptr<nakopaWizard> wizard;
    // Borrowed from the wizard and looked up again in init(); it must not be used once cleanup()
    // has destroyed the wizard.
    OperationPage4* page = nullptr;
};

void TestOperationChoice::initTestCase()
{
    // Qt needs this call for resources that are linked in from a static library.
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
}

void TestOperationChoice::init()
{
    // A new wizard for each data row, so no choice carries over from the row before.
    wizard.reset(new nakopaWizard);
    page = qobject_cast<OperationPage4*>(wizard->builtPage(nakopaWizard::OperationPage));
    QVERIFY(page);
}

void TestOperationChoice::cleanup()
{
    wizard.reset();
}

// Hands over four records in a row, as one read-out would. resetInformation() comes first so that
// a second call starts without the records of the first. The buttons may still show the earlier
// pattern, which the rows with a "before" list expect when the new phase offers nothing.
void TestOperationChoice::readOut(int phase, bool shiftOpen, int registrationsLeft, int modes, int messages)
{
    page->resetInformation();
    LS::TStatusFN status;
    // The fields not set here must be zero rather than whatever was on the stack.
    std::memset(&status, 0, sizeof status);
    status.quint8Phase = quint8(phase);
    status.quint8Shift = shiftOpen ? 1 : 0;
    page->slotGetStatusFN(OperationPage4::SessionState, status);
    LS::TValidityFN validity;
    std::memset(&validity, 0, sizeof validity);
    validity.quint8RemainingRegistrations = quint8(registrationsLeft);
    page->slotGetValidityFN(OperationPage4::SessionRegistration, validity);
    LS::TFiscalizationResultFN result;
    std::memset(&result, 0, sizeof result);
    result.quint8WorkModes = quint8(modes);
    page->slotGetFiscalizationResultFN(OperationPage4::SessionRegistration, result);
    LS::TStatusInformationExchangeFN exchange;
    std::memset(&exchange, 0, sizeof exchange);
    exchange.quint16Messages = quint16(messages);
    page->slotGetStatusInformationExchangeFN(OperationPage4::SessionExchange, exchange);
    // As the read-out shows it: the group first, then the choice.
    page->findChild<QWidget*>("groupBoxActions")->show();
    // For a phase with nothing to offer, this call has to hide the group that was shown just
    // before.
    page->showOperations();
}

QString TestOperationChoice::shown() const
{
    // Letter i belongs to Buttons[i]; both orders must stay the same, or a pattern would name the
    // wrong button.
    const QString letters = QStringLiteral("RWwTCA");
    QString out;
    for (int i = 0; i < 6; ++i)
        out += page->findChild<QRadioButton*>(Buttons[i])->isHidden() ? QLatin1Char('-') : letters.at(i);
    return out;
}

// Joins the names of the checked buttons: none gives an empty string, and two at once give a
// joined name that matches no row.
QString TestOperationChoice::checked() const
{
    QString out;
    for (const char* name : Buttons)
        if (page->findChild<QRadioButton*>(name)->isChecked())
            out += QLatin1String(name);
    return out;
}

void TestOperationChoice::offeredByPhase_data()
{
    QTest::addColumn<QList<int>>("before"); // an earlier read-out: phase, shift, left, modes, messages
    QTest::addColumn<QList<int>>("now");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("chosen"); // the user's own choice afterwards, if any
    QTest::addColumn<int>("next");

    // An empty list skips the earlier read-out.
    const QList<int> none;
    const QString archive = QStringLiteral("radioButtonReadDataFromArchiveFN");
    QTest::newRow("phase 1") << none << QList<int>{1, 0, 0, 0, 0} << "RW----"
                             << "radioButtonRegistration" << true << "" << 4;
    QTest::newRow("phase 1, with replacement")
        << none << QList<int>{1, 0, 0, 0, 0} << "RW----"
        << "radioButtonRegistration" << true << "radioButtonChangeParametrsWithReplacementFN" << 4;
    // The open shift keeps w and C hidden although 3 registrations are left, and the 5 messages
    // bring in T.
    QTest::newRow("phase 3, shift open, 5 waiting")
        << none << QList<int>{3, 1, 3, 0, 5} << "---T-A" << archive << true << "" << 17;
    QTest::newRow("phase 3, 5 waiting, sending chosen")
        << none << QList<int>{3, 1, 3, 0, 5} << "---T-A" << archive << true << "radioButtonTransmissionFD"
        << 13;
    // The closed shift brings in C, but with 0 registrations left w stays hidden.
    QTest::newRow("phase 3, closed, nothing waiting, none left")
        << none << QList<int>{3, 0, 0, 0, 0} << "----CA" << archive << true << "" << 17;
    QTest::newRow("phase 3, closing chosen") << none << QList<int>{3, 0, 0, 0, 0} << "----CA" << archive
                                             << true << "radioButtonCloseArchiveFN" << 15;
    // Mode 0x02 is autonomous, so the 7 messages do not bring in T. The closed shift with 3
    // registrations left brings in w.
    QTest::newRow("phase 3, autonomous, closed, 3 left")
        << none << QList<int>{3, 0, 3, 2, 7} << "--w-CA" << archive << true << "" << 17;
    QTest::newRow("phase 3, re-registration chosen")
        << none << QList<int>{3, 0, 3, 2, 7} << "--w-CA" << archive << true
        << "radioButtonChangeParametrsWithoutReplacementFN" << 4;
    // With messages waiting in phase 7, sending is preselected; in phase 3 it is reading the
    // archive.
    QTest::newRow("phase 7, waiting") << none << QList<int>{7, 0, 0, 0, 2} << "---T-A"
                                      << "radioButtonTransmissionFD" << true << "" << 13;
    QTest::newRow("phase 7, nothing waiting")
        << none << QList<int>{7, 0, 0, 0, 0} << "-----A" << archive << true << "" << 17;
    QTest::newRow("phase 7, autonomous, waiting")
        << none << QList<int>{7, 0, 0, 2, 2} << "-----A" << archive << true << "" << 17;
    QTest::newRow("phase 15") << QList<int>{1, 0, 0, 0, 0} << QList<int>{15, 0, 0, 0, 0} << "-----A"
                              << archive << true << "" << 17;
    // Nothing to offer: an earlier choice no longer leads anywhere.
    QTest::newRow("phase 0 after phase 3")
        << QList<int>{3, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0} << "----CA"
        << "" << false << "" << -1;
    // No earlier read-out has hidden a button, so the full pattern remains; the hidden group, the
    // empty choice and the -1 tell that nothing is offered.
    QTest::newRow("phase 0 first") << none << QList<int>{0, 0, 0, 0, 0} << "RWwTCA"
                                   << "" << false << "" << -1;
    QTest::newRow("unknown phase 5 after phase 1")
        << QList<int>{1, 0, 0, 0, 0} << QList<int>{5, 0, 0, 0, 0} << "RW----"
        << "" << false << "" << -1;
}

void TestOperationChoice::offeredByPhase()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, now);
    QFETCH(QString, shown);
    QFETCH(QString, checked);
    QFETCH(bool, group);
    QFETCH(QString, chosen);
    QFETCH(int, next);

    if (!before.isEmpty())
        readOut(before[0], before[1], before[2], before[3], before[4]);
    readOut(now[0], now[1], now[2], now[3], now[4]);
    // The this-> is needed because QFETCH has declared local variables with the names of the two
    // methods.
    QCOMPARE(this->shown(), shown);
    QCOMPARE(this->checked(), checked);
    QCOMPARE(!page->findChild<QWidget*>("groupBoxActions")->isHidden(), group);
    if (!chosen.isEmpty())
        page->findChild<QRadioButton*>(chosen)->setChecked(true);
    // Asked directly, without turning the page; -1 is QWizard's value for no next page.
    QCOMPARE(page->nextId(), next);
    // The choice is a wizard field of the button's name.
    for (const char* name : Buttons)
        QCOMPARE(wizard->field(QLatin1String(name)).toBool(),
                 page->findChild<QRadioButton*>(name)->isChecked());
}

QTEST_MAIN(TestOperationChoice)
#include "tst_operationchoice.moc"
