// nakopa's registration pages from the import source to the summary, walked as the user walks
// them after the operation page has read a register of the simulator over a pseudo-terminal:
// values typed where the pages ask for them, Next pressed only when the pages allow it, the
// record at the summary as the pages show it, and the .fnp saved there bringing the same pages
// back in a wizard opened afresh.
#include "errorboxes.h"
#include "filedialogs.h"
#include "operationrig.h"
#include "screenshots.h"
#include "tregistrationparameters.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
constexpr int NoAnswerMs = 3000;

// The pages between the import source and the summary, as the wizard numbers them.
const QList<int> RegistrationPages{6, 7, 8, 9, 10};
// Only a re-registration passes page 5, where its reasons are ticked; a first registration goes
// from page 4 straight to 6. savedFileGivesTheSamePages tells the two apart by the first number in
// the list.
const QList<int> ReRegistrationPages{5, 6, 7, 8, 9, 10};
} // namespace

// Each test walks one operation through a wizard of its own. The helpers check with QTest macros,
// and a failed macro returns from the helper only: the test is recorded as failed, but its caller
// runs on.
class TestRegistrationPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registrationOfANewFN();
    void reRegistrationWithoutReplacement();

private:
    void readOut(const regsim::RegisterState& state);
    void next(int expected);
    void type(int id, const char* name, const QString& text);
    void click(int id, const char* name);
    template <typename T> T* on(int id, const char* name) const
    {
        // The result is null when the page has no child of that name and type. type() and click()
        // check for it, while the tests that use the pointer directly rely on the name being
        // right.
        return rig->wizard->builtPage(id)->findChild<T*>(QLatin1String(name));
    }
    // The wizard's fields are registered under the same names as the widgets, so one name serves
    // here and in on(). Unlike type() and click(), this also reads pages that are not the current
    // one.
    QVariant field(const QString& name) const { return rig->wizard->field(name); }
    // What the user sees of the pages: each box's and line's state and text, and whether shown.
    QMap<QString, QString> pagesAsShown(const QList<int>& ids) const;
    void recordEqualsFields();
    // Saved on the summary, loaded on page 4 of a wizard opened afresh on the same register.
    void savedFileGivesTheSamePages(const regsim::RegisterState& state, const char* operation,
                                    const QList<int>& pages, const QMap<QString, QString>& shown);
    void shot(const QString& name);

    // Declared before the rig, the directory is destroyed after it, so it still exists while the
    // wizard is being torn down. Both tests share it.
    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
};

void TestRegistrationPath::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), NoAnswerMs);
}

void TestRegistrationPath::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
}

void TestRegistrationPath::init()
{
    // A fresh rig for each test keeps one walk's page states and record out of the next. cleanup()
    // destroys it also after a failed test.
    rig.reset(new OperationRig);
}

void TestRegistrationPath::cleanup()
{
    rig.reset();
}

void TestRegistrationPath::readOut(const regsim::RegisterState& state)
{
    // The rig serves the given state over the pseudo-terminal, and the operation page has to
    // report a finished reading before a test may go on from it.
    QVERIFY(rig->readOutAt(RigLine::Pty, state));
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusDone));
}

void TestRegistrationPath::next(int expected)
{
    QAbstractButton* button = rig->wizard->button(QWizard::NextButton);
    // click() on a disabled button does nothing, and the page number would then be the only clue.
    // This check names the page whose input was not accepted.
    QVERIFY2(button->isEnabled(),
             qPrintable(QStringLiteral("Next off on page %1").arg(rig->wizard->currentId())));
    button->click();
    QCOMPARE(rig->wizard->currentId(), expected);
}

void TestRegistrationPath::type(int id, const char* name, const QString& text)
{
    QLineEdit* edit = on<QLineEdit>(id, name);
    // isVisible() needs the whole chain of parents to be shown, so only the wizard's current page
    // can be typed into, and a line the page has hidden fails here.
    QVERIFY2(edit && edit->isVisible(), name);
    edit->setFocus();
    // The old text is removed first, so typing replaces a value the page offered and does not add
    // to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key with the character's text, as a keyboard of any layout sends it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // A character refused by a validator, a mask or a length limit is simply missing from the
    // line, and this comparison finds it.
    QCOMPARE(edit->text(), text);
}

void TestRegistrationPath::click(int id, const char* name)
{
    // On a check box this toggles: a box that is already ticked would be cleared. The tests
    // therefore click only boxes they expect to be off.
    QAbstractButton* button = on<QAbstractButton>(id, name);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
    button->click();
}

QMap<QString, QString> TestRegistrationPath::pagesAsShown(const QList<int>& ids) const
{
    QMap<QString, QString> shown;
    for (int id : ids)
    {
        QWizardPage* page = rig->wizard->builtPage(id);
        // Names are kept apart by page, as in "6/checkBoxAutomatMode". A ticked and shown box has
        // the value "1 1"; a line has its text in place of the first number.
        const QString prefix = QString::number(id) + QLatin1Char('/');
        // isVisibleTo(page) tells whether a widget would be seen if its page were shown.
        // isVisible() would be false on all pages but the current one. Widgets without a name are
        // passed over, as nothing could tell them apart in the map.
        for (const QAbstractButton* box : page->findChildren<QAbstractButton*>())
            if (box->isCheckable() && !box->objectName().isEmpty())
                shown.insert(prefix + box->objectName(),
                             QStringLiteral("%1 %2").arg(box->isChecked()).arg(box->isVisibleTo(page)));
        for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (!edit->objectName().isEmpty())
                shown.insert(prefix + edit->objectName(),
                             QStringLiteral("%1 %2").arg(edit->text()).arg(edit->isVisibleTo(page)));
    }
    return shown;
}

void TestRegistrationPath::recordEqualsFields()
{
    // The record is expected to be complete only on the summary, so the tests call this after
    // reaching page 11.
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    using Getter = std::function<QString(const TRegistrationParameters&)>;
    // std::function accepts a pointer to a member function and calls it on the record passed in,
    // which lets each getter stand in a table beside the field it must match.
    const QList<QPair<QString, Getter>> lines{
        {"lineEditUser1", &TRegistrationParameters::user1},
        {"lineEditUser2", &TRegistrationParameters::user2},
        {"lineEditUser3", &TRegistrationParameters::user3},
        {"lineEditUser4", &TRegistrationParameters::user4},
        {"lineEditUser5", &TRegistrationParameters::user5},
        {"lineEditUser6", &TRegistrationParameters::user6},
        {"lineEditRN", &TRegistrationParameters::rn},
        {"lineEditINN", &TRegistrationParameters::inn},
        {"lineEditNumberCR", &TRegistrationParameters::serialNumber},
    };
    for (const auto& line : lines)
        QCOMPARE(line.second(record), field(line.first).toString());

    const bool several = field("checkBoxSeveralAutomates").toBool();
    const bool automatic = field("checkBoxAutomatMode").toBool();
    const bool mobile = field("checkBoxMobileTraiding").toBool();
    // Lines the pages hid are left out of the record.
    const QList<QPair<QString, Getter>> placed{
        {"lineEditAddress1", &TRegistrationParameters::address1},
        {"lineEditAddress2", &TRegistrationParameters::address2},
        {"lineEditPlace1", &TRegistrationParameters::place1},
        {"lineEditPlace2", &TRegistrationParameters::place2},
    };
    // The condition is ((automatic && several) || mobile). An automat on its own keeps its address
    // and place, as in registrationOfANewFN; several automates or mobile trading leave them empty,
    // whatever the fields still hold.
    for (const auto& line : placed)
        QCOMPARE(line.second(record),
                 (automatic && several) || mobile ? QString() : field(line.first).toString());
    const bool autonomous = field("checkBoxOfflineMode").toBool();
    const QList<QPair<QString, Getter>> ofd{
        {"lineEditSiteFNS", &TRegistrationParameters::siteFNS},
        {"lineEditNameOFD", &TRegistrationParameters::nameOFD},
        {"lineEditINNOFD", &TRegistrationParameters::innOFD},
        {"lineEditEmail", &TRegistrationParameters::email},
    };
    // Without a data operator to send to, the autonomous mode leaves all four lines empty.
    for (const auto& line : ofd)
        QCOMPARE(line.second(record), autonomous ? QString() : field(line.first).toString());
    const QList<QPair<QString, Getter>> person{
        {"lineEditOperator1", &TRegistrationParameters::operator1},
        {"lineEditOperator2", &TRegistrationParameters::operator2},
        {"lineEditOperatorINN", &TRegistrationParameters::operatorINN},
    };
    // An automat works without an operator, so text left in these fields must not reach the
    // record.
    for (const auto& line : person)
        QCOMPARE(line.second(record), automatic ? QString() : field(line.first).toString());
    // The number belongs to a single automat: with several of them, or with none, it stays empty
    // even if the field has text.
    QCOMPARE(record.automatNumber(),
             automatic && !several ? field("lineEditAutomatNumber").toString() : QString());

    // The masks are put together again from the boxes, independently of the wizard's own code.
    // With the income and patent boxes ticked, the taxation is 0x02 | 0x20 = 0x22.
    const auto bits = [this](const QList<QPair<const char*, int>>& boxes)
    {
        int value = 0;
        for (const auto& box : boxes)
            if (field(QLatin1String(box.first)).toBool())
                value |= box.second;
        return value;
    };
    QCOMPARE(int(record.mode()), bits({{"checkBoxCryptoMode", 0x01},
                                       {"checkBoxOfflineMode", 0x02},
                                       {"checkBoxAutomatMode", 0x04},
                                       {"checkBoxUseServiceSectorMode", 0x08},
                                       {"checkBoxBSOMode", 0x10},
                                       {"checkBoxInternetMode", 0x20}}));
    QCOMPARE(int(record.taxation()), bits({{"checkBoxBaseTax", 0x01},
                                           {"checkBoxSimplifiedTaxIncome", 0x02},
                                           {"checkBoxSimplifiedTaxIncomeMinusExpenses", 0x04},
                                           {"checkBoxSingleTax", 0x08},
                                           {"checkBoxSingleTaxAgricurtual", 0x10},
                                           {"checkBoxPatentTax", 0x20}}));
    QCOMPARE(int(record.agent()), bits({{"checkBoxBankPayAgent", 0x01},
                                        {"checkBoxBankPaySubAgent", 0x02},
                                        {"checkBoxPayAgent", 0x04},
                                        {"checkBoxPaySubAgent", 0x08},
                                        {"checkBoxProcurator", 0x10},
                                        {"checkBoxCommissionAgent", 0x20},
                                        {"checkBoxAgent", 0x40}}));
    QCOMPARE(record.saleOfExcisableGoods(), field("checkBoxSaleOfExcisableGoods").toBool());
    QCOMPARE(record.flagOfGambling(), field("checkBoxFlagOfGambling").toBool());
    QCOMPARE(record.flagOfLottery(), field("checkBoxFlagOfLottery").toBool());
    QCOMPARE(record.severalAutomates(), several);
    QCOMPARE(record.mobileTraiding(), mobile);
}

void TestRegistrationPath::savedFileGivesTheSamePages(const regsim::RegisterState& state,
                                                      const char* operation, const QList<int>& pages,
                                                      const QMap<QString, QString>& shown)
{
    // The file is named after the operation, so the two tests do not overwrite each other's file
    // in the shared directory.
    const QString path = tmp.filePath(QLatin1String(operation) + QStringLiteral(".fnp"));
    {
        FileDialogs dialogs;
        dialogs.answers << path;
        QTest::keyClick(rig->wizard->currentPage(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(dialogs.asked.first().save);
    }
    QVERIFY(QFileInfo::exists(path));
    // The record is copied out now, since the wizard that owns it is about to be destroyed.
    QJsonObject saved;
    rig->wizard->registrationParameters().write(saved);

    // From here on, widget pointers and record references taken from the old wizard are invalid,
    // in the calling test too. The new wizard has none of the typed values, so what its pages show
    // comes from the register or the file.
    rig.reset(new OperationRig);
    readOut(state);
    rig->page->findChild<QRadioButton*>(QLatin1String(operation))->setChecked(true);
    next(4);
    click(4, "radioButtonImportFile");
    // The open dialog appears as Next leaves page 4, so the answer has to be ready before that
    // press.
    FileDialogs dialogs;
    dialogs.answers << path;
    next(pages.first());
    QCOMPARE(dialogs.asked.size(), 1);
    QVERIFY(!dialogs.asked.first().save);
    // The reasons are this operation's, not the file's.
    if (pages.first() == 5)
        click(5, "checkBoxChangeUserRecvizit");
    // Nothing is typed on the way: next() finds the button enabled on each page only if the loaded
    // values are enough for it. For a registration the presses lead to 7, 8, 9 and 10, then to the
    // summary.
    for (int i = 1; i < pages.size(); ++i)
        next(pages.at(i));
    next(11);
    // The pages and the record are compared separately: a value can reach the record and yet be
    // shown wrongly, or the other way round.
    QCOMPARE(pagesAsShown(pages), shown);
    QJsonObject loaded;
    rig->wizard->registrationParameters().write(loaded);
    QCOMPARE(loaded, saved);
}

void TestRegistrationPath::shot(const QString& name)
{
    // A fixed position and a round of event processing let pending layout and painting finish
    // before the picture is taken.
    rig->wizard->move(0, 0);
    QApplication::processEvents();
    saveShot(rig->wizard.get(), name + QStringLiteral(".png"));
}

void TestRegistrationPath::registrationOfANewFN()
{
    regsim::RegisterState state = OperationRig::servedState();
    // With this phase the operation page has registration already chosen, and page 4 does not
    // offer to import from the ФН.
    state.phase = 1;
    // Made before the first reading, this counts the error boxes of the whole walk, the second
    // wizard included.
    ErrorBoxes boxes;
    readOut(state);
    QVERIFY(rig->page->findChild<QRadioButton*>("radioButtonRegistration")->isChecked());

    next(4);
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());
    shot(QStringLiteral("04-source"));
    next(6);
    click(6, "checkBoxAutomatMode");
    // An automat needs its number.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    type(6, "lineEditAutomatNumber", QStringLiteral("АВТ-17"));
    click(6, "checkBoxSaleOfExcisableGoods");
    shot(QStringLiteral("06-work-modes"));
    next(7);
    // Nothing is ticked on this page to begin with, and at least one taxation is required.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    click(7, "checkBoxSimplifiedTaxIncome");
    click(7, "checkBoxPatentTax");
    shot(QStringLiteral("07-taxation"));
    next(8);
    click(8, "checkBoxPayAgent");
    shot(QStringLiteral("08-agents"));
    next(9);
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    type(9, "lineEditUser1", QStringLiteral("ООО \"Ромашка\""));
    type(9, "lineEditUser2", QStringLiteral("филиал № 2"));
    type(9, "lineEditAddress1", QStringLiteral("г. Тверь, ул. Речная, д. 5"));
    // User and address are not enough: the place is needed as well, and next(10) passes only after
    // it is typed.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    type(9, "lineEditPlace1", QStringLiteral("Торговый зал"));
    shot(QStringLiteral("09-user"));
    next(10);
    // A new ФН: no INN and number yet; the register's own number is offered.
    QCOMPARE(on<QLineEdit>(10, "lineEditNumberCR")->text(), QStringLiteral("00161803"));
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    // The offered number is replaced on purpose. When the file is loaded into a new wizard, the
    // page must show 12345678 from the file and not the register's 00161803.
    type(10, "lineEditNumberCR", QStringLiteral("12345678"));
    type(10, "lineEditINN", QStringLiteral("1234567894"));
    type(10, "lineEditRN", QStringLiteral("0000000001010354"));
    type(10, "lineEditSiteFNS", QStringLiteral("www.nalog.gov.ru"));
    type(10, "lineEditNameOFD", QStringLiteral("ОФД Север"));
    type(10, "lineEditINNOFD", QStringLiteral("7700000016"));
    // Five of the lines typed here are not enough without the e-mail, or for that matter the
    // e-mail alone is what is still missing at this point.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    type(10, "lineEditEmail", QStringLiteral("kassa@example.ru"));
    // An automat has no authorised person.
    QVERIFY(!on<QLineEdit>(10, "lineEditOperator1")->isVisible());
    shot(QStringLiteral("10-requisites"));
    next(11);
    // No page can be reached from the summary by Next while the operation has not been carried
    // out.
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    shot(QStringLiteral("11-summary"));

    recordEqualsFields();
    const TRegistrationParameters& record = rig->wizard->registrationParameters();
    // Fixed values follow the general comparison, because recordEqualsFields() would also pass if
    // a field and the record were wrong in the same way.
    QCOMPARE(record.automatNumber(), QStringLiteral("АВТ-17"));
    QCOMPARE(int(record.mode()), 0x04);
    QCOMPARE(int(record.taxation()), 0x22);
    QCOMPARE(int(record.agent()), 0x04);
    QCOMPARE(record.place1(), QStringLiteral("Торговый зал"));
    QCOMPARE(record.rn(), QStringLiteral("0000000001010354"));

    // The pages are recorded before the helper runs, as it replaces the wizard they belong to.
    const QMap<QString, QString> shown = pagesAsShown(RegistrationPages);
    savedFileGivesTheSamePages(state, "radioButtonRegistration", RegistrationPages, shown);
    QCOMPARE(boxes.count(), 0);
}

void TestRegistrationPath::reRegistrationWithoutReplacement()
{
    regsim::RegisterState state = OperationRig::servedState();
    state.workModes = 0x08; // services
    // 0x11 is 0x01 and 0x10, the base and agricultural taxes expected on page 7. In the same way
    // 0x20 ticks the commission agent on page 8, and the extended 0x04 ticks the lottery but not
    // the excisable goods on page 6.
    state.taxSystems = 0x11;
    state.agentKinds = 0x20;
    state.extendedModes = 0x04;
    ErrorBoxes boxes;
    readOut(state);
    rig->page->findChild<QRadioButton*>("radioButtonChangeParametrsWithoutReplacementFN")->setChecked(true);

    next(4);
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFN")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isVisible());
    // Taking the ФН as the source fills the pages that follow, so this test types nothing and
    // checks what arrived.
    click(4, "radioButtonImportFN");
    shot(QStringLiteral("04-three-sources"));
    next(5);
    // The operation keeps the present ФН, so replacing it is not offered as a reason.
    QVERIFY(!on<QCheckBox>(5, "checkBoxReplaceFN")->isVisible());
    click(5, "checkBoxChangeUserRecvizit");
    shot(QStringLiteral("05-reasons"));
    next(6);

    // The simulator's values on the pages.
    QVERIFY(field("checkBoxUseServiceSectorMode").toBool());
    // Boxes that must stay off are checked beside those that must be on, so an import that ticked
    // everything would fail.
    QVERIFY(!field("checkBoxAutomatMode").toBool());
    QVERIFY(!field("checkBoxOfflineMode").toBool());
    QVERIFY(field("checkBoxFlagOfLottery").toBool());
    QVERIFY(!field("checkBoxSaleOfExcisableGoods").toBool());
    next(7);
    QVERIFY(field("checkBoxBaseTax").toBool());
    QVERIFY(field("checkBoxSingleTaxAgricurtual").toBool());
    QVERIFY(!field("checkBoxPatentTax").toBool());
    next(8);
    QVERIFY(field("checkBoxCommissionAgent").toBool());
    QVERIFY(!field("checkBoxAgent").toBool());
    next(9);
    QCOMPARE(field("lineEditUser1").toString(), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(field("lineEditAddress1").toString(), QStringLiteral("г. Москва, ул. Тестовая, д. 1"));
    QCOMPARE(field("lineEditPlace1").toString(), QStringLiteral("Магазин"));
    next(10);
    // Kept in the record, not asked for again.
    QVERIFY(!on<QLineEdit>(10, "lineEditINN")->isVisible());
    // The hidden line still holds the register's value, and the field reads it without the line
    // being visible.
    QCOMPARE(field("lineEditINN").toString(), state.inn);
    QCOMPARE(field("lineEditRN").toString(), state.rn);
    QCOMPARE(field("lineEditNumberCR").toString(), QStringLiteral("00161803"));
    QCOMPARE(field("lineEditINNOFD").toString(), QStringLiteral("7704211201"));
    QCOMPARE(field("lineEditNameOFD").toString(), QStringLiteral("ООО \"Оператор фискальных данных\""));
    QCOMPARE(field("lineEditOperator1").toString(), QStringLiteral("Иванов Иван Иванович"));
    QCOMPARE(field("lineEditOperatorINN").toString(), QStringLiteral("500100732259"));
    QCOMPARE(field("lineEditSiteFNS").toString(), QStringLiteral("www.nalog.gov.ru"));
    QCOMPARE(field("lineEditEmail").toString(), QStringLiteral("kassa@example.ru"));
    shot(QStringLiteral("10-requisites-from-fn"));
    next(11);
    shot(QStringLiteral("11-summary-without-replacement"));

    recordEqualsFields();
    // Being hidden does not empty the INN, unlike the address lines of mobile trading: it has to
    // stay in the record.
    QCOMPARE(rig->wizard->registrationParameters().inn(), state.inn);

    // Page 5 is part of this comparison. The helper ticks the same reason again in the new wizard,
    // since the file does not bring it.
    const QMap<QString, QString> shown = pagesAsShown(ReRegistrationPages);
    savedFileGivesTheSamePages(state, "radioButtonChangeParametrsWithoutReplacementFN", ReRegistrationPages,
                               shown);
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestRegistrationPath)
#include "tst_registrationpath.moc"
