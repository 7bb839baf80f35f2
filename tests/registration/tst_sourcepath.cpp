// nakopa's registration pages from the import source to the agent kinds, as the user walks them
// after the operation page has read a register of the simulator over a pseudo-terminal:
// registration of a new ФН, re-registration with a new ФН and without one, the ФН's values on
// the pages, and a ФН source that no longer fits the ФН read since.
#include "errorboxes.h"
#include "filedialogs.h"
#include "nakopavariants.h"
#include "operationrig.h"
#include "registrationpage5_4.h"
#include "registrationparametersfile.h"
#include "screenshots.h"
#include "tregistrationparameters.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace
{
// Read by the port list provider on each call, so a test makes its port visible just by appending
// it here. It sits at file scope because the provider lambda captures nothing.
QStringList gPorts;
// Set well below the 15000 ms the tests wait for a read-out.
constexpr int NoAnswerMs = 3000;
} // namespace

// Qt Test runs initTestCase once, then init, one test slot and cleanup in turn, so each test walks
// a wizard of its own. The walk starts on operation page 3 and goes on to import source 4, reasons
// 5, work modes 6, taxation 7, agent kinds 8 and user 9. A test prepares the simulator's state,
// lets the operation page read it, then steps through the pages and compares widgets, wizard
// fields and the parameter record with that state.
class TestSourcePath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registrationOfANewFN();
    void reRegistrationWithTheFNsValues();
    void reRegistrationWithANewFN();
    void importOfWhatWasRegistered();
    void fnSourceDroppedForANewFN();
    void parameterFileFillsThePages();

private:
    // The register plugged in, the wizard handed it and its read-out shown.
    void readOut(const regsim::RegisterState& state);
    void storeText(quint16 number, const QString& text);
    void choose(const char* operation);
    void next(int expected);
    void back(int expected);
    template <typename T> T* on(int id, const char* name) const
    {
        // findChild matches the object name and the type T together and gives null otherwise, so a
        // widget renamed in a form has to be renamed in these tests too.
        return rig->wizard->builtPage(id)->findChild<T*>(QLatin1String(name));
    }
    // Asks the wizard for the registered field instead of looking at the widget, since fields are
    // what other pages read. A name that isn't registered comes out as false.
    bool field(const char* name) const { return rig->wizard->field(QLatin1String(name)).toBool(); }
    QAbstractButton* refresh() const { return rig->wizard->button(QWizard::CustomButton1); }
    void shot(const QString& name);

    // Holds the redirected user settings as well as the parameter file, so it has to live as long
    // as the test object and not just for one test.
    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
};

void TestSourcePath::initTestCase()
{
    // Qt needs this explicit call when the resources are linked in from a static library.
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    // Keeps the tests away from the settings of whoever runs them. setPath has no effect on
    // QSettings objects that already exist, so it has to come before any wizard is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    installNakopaVariants();
    OperationPage4::setNoAnswerInterval(NoAnswerMs);
    // The lambda returns the list as it stands at the time of the call, so ports can come and go
    // without setting the provider again.
    RS232Thread::setPortListProvider([]() { return gPorts; });
}

// Both calls are static and outlive a single rig, which is why they are taken back here and not in
// cleanup.
void TestSourcePath::cleanupTestCase()
{
    RS232Thread::setPortListProvider(nullptr);
    OperationPage4::setNoAnswerInterval(0);
}

void TestSourcePath::init()
{
    rig.reset(new OperationRig);
    // Tests append with <<, so a port left from the test before would be offered next to the new
    // one.
    gPorts.clear();
}

// Qt Test calls this after a failed test too, so the old wizard and simulator are gone before init
// builds the next rig.
void TestSourcePath::cleanup()
{
    rig.reset();
}

// plug() gives an empty string on success and otherwise the reason, which becomes the failure
// message. The port is listed before the wizard opens, and the wait keeps the event loop running
// until the page reports its read-out done. A test that has to store texts first repeats these
// steps itself, with storeText between plug() and open().
void TestSourcePath::readOut(const regsim::RegisterState& state)
{
    const QString why = rig->plug(RigLine::Pty, state);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    gPorts << rig->port;
    rig->open();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);
}

void TestSourcePath::storeText(quint16 number, const QString& text)
{
    // IBM 866 has one byte for each character, Cyrillic included, so a centred block of 40
    // characters takes 40 bytes in the register.
    rig->sim->setParameter(number, QTextCodec::codecForName("IBM 866")->fromUnicode(text));
}

void TestSourcePath::choose(const char* operation)
{
    // Being visible is part of the check: the operation must be on offer for the state that was
    // read. setChecked then selects it whether or not it was selected before.
    QRadioButton* button = rig->page->findChild<QRadioButton*>(QLatin1String(operation));
    QVERIFY(button->isVisible());
    button->setChecked(true);
}

// QWizard::next() validates the current page and stays on it when that fails, so the id is
// compared afterwards. The expected id also pins down which pages are skipped, such as 4 to 6 for
// a registration.
void TestSourcePath::next(int expected)
{
    QVERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), expected);
}

// QWizard goes back along the pages visited, so the expected id is the page the current one was
// reached from.
void TestSourcePath::back(int expected)
{
    rig->wizard->back();
    QCOMPARE(rig->wizard->currentId(), expected);
}

void TestSourcePath::shot(const QString& name)
{
    rig->wizard->move(0, 0);
    // Lets pending layout and paint events run, so that the picture shows the page as it now
    // stands.
    QApplication::processEvents();
    saveShot(rig->wizard.get(), name + QStringLiteral(".png"));
}

void TestSourcePath::registrationOfANewFN()
{
    regsim::RegisterState state = OperationRig::servedState();
    state.phase = 1;
    // Created ahead of the read-out, so the zero count at the end covers that step too.
    ErrorBoxes boxes;
    readOut(state);
    QVERIFY(rig->page->findChild<QRadioButton*>("radioButtonRegistration")->isChecked());
    QVERIFY(refresh()->isVisible());

    // Two sources; "Обновить" gone, and back with the operation page.
    next(4);
    QVERIFY(!refresh()->isVisible());
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());
    shot(QStringLiteral("page4-two-sources"));
    back(3);
    QVERIFY(refresh()->isVisible());
    QVERIFY(refresh()->isEnabled());
    next(4);
    QVERIFY(!refresh()->isVisible());

    // Registration skips the reasons.
    next(6);
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    // With no import chosen the serial number is still filled in, while the INN and the taxation
    // start out empty.
    QCOMPARE(record.serialNumber(), QStringLiteral("00161803"));
    QCOMPARE(record.inn(), QString());
    QCOMPARE(record.taxation(), quint8(0));

    on<QCheckBox>(6, "checkBoxCryptoMode")->click();
    on<QCheckBox>(6, "checkBoxAutomatMode")->click();
    // Automatic mode asks for a number: Next is off while the line is empty, and the typed A-17
    // lets next(7) pass.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    QTest::keyClicks(on<QLineEdit>(6, "lineEditAutomatNumber"), QStringLiteral("A-17"));
    on<QCheckBox>(6, "checkBoxMobileTraiding")->click();
    shot(QStringLiteral("page6-work-modes"));
    next(7);
    // Next is off until a taxation is ticked. Two are ticked below, as the systems can be
    // combined.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    on<QCheckBox>(7, "checkBoxBaseTax")->click();
    on<QCheckBox>(7, "checkBoxPatentTax")->click();
    shot(QStringLiteral("page7-taxation"));
    next(8);
    on<QCheckBox>(8, "checkBoxCommissionAgent")->click();
    shot(QStringLiteral("page8-agents"));
    next(9);

    // What later pages and the report read.
    QVERIFY(field("checkBoxCryptoMode"));
    QVERIFY(field("checkBoxAutomatMode"));
    QVERIFY(!field("checkBoxSeveralAutomates"));
    QCOMPARE(rig->wizard->field(QStringLiteral("lineEditAutomatNumber")).toString(), QStringLiteral("A-17"));
    QVERIFY(field("checkBoxMobileTraiding"));
    QVERIFY(field("checkBoxBaseTax"));
    QVERIFY(field("checkBoxPatentTax"));
    QVERIFY(!field("checkBoxSimplifiedTaxIncome"));
    QVERIFY(field("checkBoxCommissionAgent"));
    QVERIFY(!field("checkBoxAgent"));
    // The pages only read the record; the summary takes their values over.
    QCOMPARE(record.mode(), quint8(0));
    QCOMPARE(boxes.count(), 0);
}

void TestSourcePath::reRegistrationWithTheFNsValues()
{
    regsim::RegisterState state = OperationRig::servedState();
    // 0x0C is 0x04 for automatic plus 0x08 for services; page 6 must show both ticked and the
    // encryption and offline boxes clear.
    state.workModes = 0x0C; // automatic, services
    // Each of the next three values has two bits set: 0x12 is 0x10 + 0x02, 0x44 is 0x40 + 0x04 and
    // 0x05 is 0x04 + 0x01. Each has to come out as two ticked boxes on its page, with a
    // neighbouring box checked to be clear.
    state.taxSystems = 0x12;
    state.agentKinds = 0x44;
    state.extendedModes = 0x05;
    state.inn = QStringLiteral("7701234567");
    ErrorBoxes boxes;
    // Done by hand instead of through readOut, because the two texts must be in the register
    // before the wizard reads it.
    const QString why = rig->plug(RigLine::Pty, state);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    storeText(212, QStringLiteral("A-17"));
    storeText(207, QStringLiteral("ООО \"Ромашка\""));
    gPorts << rig->port;
    rig->open();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);

    choose("radioButtonChangeParametrsWithoutReplacementFN");
    next(4);
    // Three sources; a fresh start is the first offer.
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());
    on<QRadioButton>(4, "radioButtonImportFN")->click();
    shot(QStringLiteral("page4-three-sources"));
    // A re-registration passes through the reasons on page 5, which a first registration skips.
    next(5);
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    QCOMPARE(record.inn(), QStringLiteral("7701234567"));
    QCOMPARE(record.user1(), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(record.automatNumber(), QStringLiteral("A-17"));

    // Without a new ФН, replacing it is no reason.
    QVERIFY(!on<QCheckBox>(5, "checkBoxReplaceFN")->isVisible());
    QVERIFY(!field("checkBoxReplaceFN"));
    on<QCheckBox>(5, "checkBoxChangeUserRecvizit")->click();
    shot(QStringLiteral("page5-without-replacement"));
    next(6);
    QVERIFY(field("checkBoxChangeUserRecvizit"));

    // The ФН's values on the pages.
    QVERIFY(field("checkBoxAutomatMode"));
    QVERIFY(field("checkBoxUseServiceSectorMode"));
    QVERIFY(!field("checkBoxCryptoMode"));
    QVERIFY(!field("checkBoxOfflineMode"));
    // With automatic mode on, the box for several automates and the number line are both shown.
    // Ticking that box hides the line, as parameterFileFillsThePages checks.
    QVERIFY(on<QCheckBox>(6, "checkBoxSeveralAutomates")->isVisible());
    QVERIFY(on<QLineEdit>(6, "lineEditAutomatNumber")->isVisible());
    QCOMPARE(rig->wizard->field(QStringLiteral("lineEditAutomatNumber")).toString(), QStringLiteral("A-17"));
    QVERIFY(field("checkBoxSaleOfExcisableGoods"));
    QVERIFY(!field("checkBoxFlagOfGambling"));
    QVERIFY(field("checkBoxFlagOfLottery"));
    shot(QStringLiteral("page6-from-fn"));
    next(7);
    QVERIFY(field("checkBoxSimplifiedTaxIncome"));
    QVERIFY(field("checkBoxSingleTaxAgricurtual"));
    QVERIFY(!field("checkBoxBaseTax"));
    next(8);
    QVERIFY(field("checkBoxPayAgent"));
    QVERIFY(field("checkBoxAgent"));
    QVERIFY(!field("checkBoxBankPayAgent"));
    next(9);

    // Back to the operation page: "Обновить" again, the read-out kept.
    for (int id : {8, 7, 6, 5, 4, 3})
        back(id);
    QVERIFY(refresh()->isVisible());
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusDone));
    QCOMPARE(boxes.count(), 0);
}

// The user and address as this program's own report sent them (centred 40-character blocks):
// imported back, the lines hold the text alone, ready to be edited and centred again.
void TestSourcePath::importOfWhatWasRegistered()
{
    const QStringList user{QStringLiteral("ООО \"Ромашка\""), QStringLiteral("филиал № 2")};
    const QString address = QStringLiteral("г. Тверь, ул. Речная, д. 5");
    ErrorBoxes boxes;
    const QString why = rig->plug(RigLine::Pty, OperationRig::servedState());
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Two blocks stand end to end, 80 characters in all. "филиал № 2" has 10 characters, so its
    // block carries 30 of padding. The import has to cut at 40 and strip the padding to give user1
    // and user2, and leave user3 empty.
    storeText(207,
              RegistrationPage5_4::centredBlock(user.at(0)) + RegistrationPage5_4::centredBlock(user.at(1)));
    storeText(208, RegistrationPage5_4::centredBlock(address));
    gPorts << rig->port;
    rig->open();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);

    choose("radioButtonChangeParametrsWithoutReplacementFN");
    next(4);
    on<QRadioButton>(4, "radioButtonImportFN")->click();
    next(5);
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    QCOMPARE(record.user1(), user.at(0));
    QCOMPARE(record.user2(), user.at(1));
    QCOMPARE(record.user3(), QString());
    QCOMPARE(record.address1(), address);
    QCOMPARE(record.address2(), QString());
    on<QCheckBox>(5, "checkBoxChangeUserRecvizit")->click();
    for (int id : {6, 7, 8, 9})
        next(id);
    // On the user page the lines can be typed on.
    QCOMPARE(on<QLineEdit>(9, "lineEditUser1")->text(), user.at(0));
    QCOMPARE(on<QLineEdit>(9, "lineEditAddress1")->text(), address);
    QCOMPARE(boxes.count(), 0);
}

void TestSourcePath::reRegistrationWithANewFN()
{
    regsim::RegisterState state = OperationRig::servedState();
    state.phase = 1;
    readOut(state);
    choose("radioButtonChangeParametrsWithReplacementFN");
    next(4);
    // A new ФН holds no registration to import, so that source isn't offered although this is a
    // re-registration.
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    next(5);
    QCheckBox* replaceFN = on<QCheckBox>(5, "checkBoxReplaceFN");
    QVERIFY(replaceFN->isVisible());
    QVERIFY(replaceFN->isChecked());
    QVERIFY(!replaceFN->isEnabled());
    // click() does nothing on a disabled button, so the reason that belongs to the chosen
    // operation must stay ticked.
    replaceFN->click();
    QVERIFY(field("checkBoxReplaceFN"));
    on<QCheckBox>(5, "checkBoxReplaceOFD")->click();
    shot(QStringLiteral("page5-with-replacement"));
    next(6);
    QVERIFY(field("checkBoxReplaceFN"));
    QVERIFY(field("checkBoxReplaceOFD"));
}

void TestSourcePath::fnSourceDroppedForANewFN()
{
    // The registered ФН read, its values chosen as the source ...
    readOut(OperationRig::servedState());
    choose("radioButtonChangeParametrsWithoutReplacementFN");
    next(4);
    on<QRadioButton>(4, "radioButtonImportFN")->click();
    back(3);

    // ... then a new ФН in its place, read again.
    rig->sim->modifyState([](regsim::RegisterState& s) { s.phase = 1; });
    refresh()->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);
    choose("radioButtonChangeParametrsWithReplacementFN");
    next(4);
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    // Hiding the button isn't enough: if it stayed checked, it would still be the selected source.
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isChecked());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());
    next(5);
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    QCOMPARE(record.serialNumber(), QStringLiteral("00161803"));
    // Nothing of the registered ФН may be left in the record, only the serial number of the
    // register.
    QCOMPARE(record.inn(), QString());
    QCOMPARE(record.rn(), QString());
}

void TestSourcePath::parameterFileFillsThePages()
{
    TRegistrationParameters saved;
    // 0x14 is 0x04 for automatic plus 0x10 for BSO. The single bits below, 0x20 for taxation and
    // 0x10 for agent, are expected as the patent and procurator boxes.
    saved.setMode(0x14); // automatic, BSO
    saved.setSeveralAutomates(true);
    saved.setAutomatNumber(QStringLiteral("A-17"));
    saved.setFlagOfGambling(true);
    saved.setTaxation(0x20);
    saved.setAgent(0x10);
    saved.setINN(QStringLiteral("7701234567"));
    const QString path = tmp.filePath(QStringLiteral("kkt.fnp"));
    QCOMPARE(saveRegistrationParameters(path, saved), FnpFileResult::Done);

    regsim::RegisterState state = OperationRig::servedState();
    state.phase = 1;
    readOut(state);
    ErrorBoxes boxes;
    FileDialogs dialogs;
    // One answer for each dialog, taken in order: the empty path stands for Cancel, the second
    // names the file saved above.
    dialogs.answers << QString() << path;
    next(4);
    on<QRadioButton>(4, "radioButtonImportFile")->click();
    // Cancelled: still here.
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), 4);
    next(6);
    // One dialog for each press of Next, the cancelled one and the accepted one.
    QCOMPARE(dialogs.asked.size(), 2);
    QCOMPARE(rig->wizard->registrationParameters().inn(), QStringLiteral("7701234567"));

    QVERIFY(field("checkBoxAutomatMode"));
    QVERIFY(field("checkBoxSeveralAutomates"));
    QVERIFY(field("checkBoxBSOMode"));
    // Several automates hide the number line, yet the number from the file stays in its field.
    QVERIFY(!on<QLineEdit>(6, "lineEditAutomatNumber")->isVisible());
    QCOMPARE(rig->wizard->field(QStringLiteral("lineEditAutomatNumber")).toString(), QStringLiteral("A-17"));
    QVERIFY(field("checkBoxFlagOfGambling"));
    next(7);
    QVERIFY(field("checkBoxPatentTax"));
    QVERIFY(!field("checkBoxBaseTax"));
    next(8);
    QVERIFY(field("checkBoxProcurator"));
    next(9);
    QCOMPARE(boxes.count(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSourcePath)
#include "tst_sourcepath.moc"
