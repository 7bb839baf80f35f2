#include "filedialogs.h"
#include "operationrig.h"
#include "registrationparametersfile.h"
#include "tregistrationparameters.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
QStringList gPorts;
}

// Pages 9 to 11 in nakopa's own wizard, after its operation page has read a register of the
// simulator over a pseudo-terminal: the summary takes what was typed, and the file it saves is
// named after the ФН that was read.
class TestRegistrationPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void summaryAfterReadOut_data();
    void summaryAfterReadOut();
};

void TestRegistrationPath::initTestCase()
{
    RS232Thread::setPortListProvider([]() { return gPorts; });
}

void TestRegistrationPath::cleanupTestCase()
{
    RS232Thread::setPortListProvider(nullptr);
}

void TestRegistrationPath::summaryAfterReadOut_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("registration, phase 1") << 1 << "radioButtonRegistration"
                                           << "9999078900054321-0";
    QTest::newRow("without replacement, phase 3, two registrations")
        << 3 << "radioButtonChangeParametrsWithoutReplacementFN"
        << "9999078900054321-2";
}

void TestRegistrationPath::summaryAfterReadOut()
{
    QFETCH(int, phase);
    QFETCH(QString, operation);
    QFETCH(QString, fileName);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    OperationRig rig;
    regsim::RegisterState state = OperationRig::servedState();
    state.phase = quint8(phase);
    state.fnNumber = QStringLiteral("9999078900054321");
    state.registrationsMade = 2;
    const QString why = rig.plug(RigLine::Pty, state);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    gPorts = QStringList{rig.port};
    rig.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.page->status(), int(OperationPage4::StatusDone), 15000);
    QTRY_VERIFY(rig.wizard->button(QWizard::NextButton)->isEnabled());

    nakopaWizard& wizard = *rig.wizard;
    wizard.setField(operation, true);
    while (wizard.currentId() < 9 && wizard.currentId() != -1)
        wizard.next();
    QCOMPARE(wizard.currentId(), 9);
    QVERIFY(!wizard.testOption(QWizard::HaveCustomButton1));
    wizard.setField("lineEditUser1", "ООО Ромашка");
    wizard.setField("lineEditAddress1", "Москва");
    wizard.setField("lineEditPlace1", "Магазин");
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.next();
    QCOMPARE(wizard.currentId(), 10);
    const QMap<QString, QString> requisites{
        {"lineEditRN", "0000000001010354"}, {"lineEditINN", "1234567894"},
        {"lineEditNumberCR", "12345678"},   {"lineEditSiteFNS", "www.nalog.gov.ru"},
        {"lineEditNameOFD", "ОФД Север"},   {"lineEditINNOFD", "7700000016"},
        {"lineEditEmail", "a@b"},           {"lineEditOperator1", "Петров"}};
    for (auto it = requisites.cbegin(); it != requisites.cend(); ++it)
        wizard.setField(it.key(), it.value());
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.next();
    QCOMPARE(wizard.currentId(), 11);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());

    const TRegistrationParameters& record = wizard.registrationParameters();
    QCOMPARE(record.user1(), QStringLiteral("ООО Ромашка"));
    QCOMPARE(record.place1(), QStringLiteral("Магазин"));
    QCOMPARE(record.rn(), QStringLiteral("0000000001010354"));
    QCOMPARE(record.serialNumber(), QStringLiteral("12345678"));
    QCOMPARE(record.innOFD(), QStringLiteral("7700000016"));

    FileDialogs dialogs;
    dialogs.answers << tmp.filePath("saved");
    QTest::keyClick(wizard.currentPage(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked.first().name, fileName);
    TRegistrationParameters loaded;
    QCOMPARE(loadRegistrationParameters(tmp.filePath("saved.fnp"), loaded), FnpFileResult::Done);
    QJsonObject saved;
    loaded.write(saved);
    QJsonObject held;
    record.write(held);
    QCOMPARE(saved, held);

    wizard.setField("checkBoxCheckIt", true);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    rig.close();
}

QTEST_MAIN(TestRegistrationPath)
#include "tst_registrationpath.moc"
