/*
 * Drives pages 9 to 11 of the registration wizard through a PageRig and checks what they show,
 * when Next opens, and what ends up in the record and the saved file. Values go in by two ways:
 * fillRecord() puts them into the record, from which pages 9 and 10 fill their fields on entry,
 * while choose() and setField() set the wizard's fields directly. Entering the summary page turns
 * the fields back into the record, and slotSave() writes that to a file. A modal dialog blocks the
 * call that opens it, so whatever answers it must be set up before that call.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "filedialogs.h"
#include "ofddialogregistration.h"
#include "pagerig.h"
#include "registrationchecks.h"
#include "registrationparametersfile.h"
#include "screenshots.h"
#include "tdialogrngen.h"
#include "tofdlist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
// Turns the named check boxes and radio buttons into a map of field name to true, the form
// PageRig::choose() takes. A box left out is absent from the map, not false; a name given twice
// counts once.
QVariantMap flags(const QStringList& names)
{
    QVariantMap map;
    for (const QString& name : names)
        map.insert(name, true);
    return map;
}

// Takes base by value, so the caller's map stays as it was, and lets over win where both have a
// key: goodRequisites() merged with {"sn", "1234567A"} has that serial number and keeps the other
// requisites.
QVariantMap merged(QVariantMap base, const QVariantMap& over)
{
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Changes just the named keys of the record. It is first written out in full, the values are laid
// over that JSON, and the whole is read back; reading a JSON of the new keys alone would not carry
// the present values along.
void fillRecord(TRegistrationParameters& record, const QVariantMap& values)
{
    QJsonObject json;
    record.write(json);
    // fromVariant() keeps the type, so a row must give a number as 2 and a flag as true, not as
    // text.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        json.insert(it.key(), QJsonValue::fromVariant(it.value()));
    record.read(json);
}

// Gives the record as JSON, so that tests can look values up by key or compare two records whole
// in one QCOMPARE.
QJsonObject written(const TRegistrationParameters& record)
{
    QJsonObject json;
    record.write(json);
    return json;
}

// isVisible() is true only if the page and the other parents are on screen too, so the page must
// be the wizard's current one. A name that matches no widget also gives false, so names in a "not
// shown" check need care when widgets are renamed.
bool shown(QWidget* page, const QString& name)
{
    QWidget* widget = page->findChild<QWidget*>(name);
    return widget && widget->isVisible();
}

// A label that is not found gives a text such as "<no labelRN>", so that the comparison fails with
// the name in its message instead of following a null pointer.
QString labelText(QWidget* page, const QString& name)
{
    QLabel* label = page->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Requisites that pass every rule of page 10, as the record offers them.
QVariantMap goodRequisites()
{
    // The values depend on each other: the last six digits of "rn", 010354, belong to this "inn"
    // and this "sn". Changing one of the three alone makes page 10 incomplete. "oinn" may stay
    // empty, since the person's INN is tested only when given.
    return {{"rn", "0000000001010354"},           {"inn", "1234567894"},   {"sn", "12345678"},
            {"site", "www.nalog.gov.ru"},         {"ofd", "ОФД Север"},    {"innofd", "7700000016"},
            {"email", "kassa@shop.example.test"}, {"operator1", "Петров"}, {"oinn", ""}};
}

// The tests look at name and INN alone; the address and port just complete the entry.
TOfdEntry ofd(const QString& name, const QString& id)
{
    TOfdEntry e;
    e.setName(name);
    e.setId(id);
    e.setAddress(QStringLiteral("ofd.example.test"));
    e.setPort(7777);
    return e;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending, which then runs once per
// row.
class TestRegistrationPages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void userPage_data();
    void userPage();
    void userPageFollowsTyping();

    void requisitesComplete_data();
    void requisitesComplete();
    void requisitesFromRecord();
    void ofdButtonFillsNameAndINN();
    void rnButton();

    void summary_data();
    void summary();
    void backAndForwardAgain();
    void saveKeys();
    void saveOverAnExistingFileAsks_data();
    void saveOverAnExistingFileAsks();
    void defaultFileName_data();
    void defaultFileName();
    void unwritableFile_data();
    void unwritableFile();

    void screenshots();

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

// Runs before each test function and again before each data row, so no file of one row is seen by
// the next.
void TestRegistrationPages::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    // Set before the list is saved, because QStandardPaths on Linux looks at this variable when it
    // is asked for the data folder. "data" is a subfolder, so what lies in it does not count when
    // saveKeys() and unwritableFile() count the files directly in the temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->filePath("data")));
    TOfdList list;
    // The order matters: ofdButtonFillsNameAndINN() picks table row 1 and expects the second
    // entry, "ОФД Юг".
    list.append(ofd(QStringLiteral("ОФД Север"), QStringLiteral("7700000016")));
    list.append(ofd(QStringLiteral("ОФД Юг"), QStringLiteral("7700000023")));
    QVERIFY(list.save());
}

// Destroying the QTemporaryDir removes the folder with its contents. Qt Test calls this after a
// failed test as well.
void TestRegistrationPages::cleanup()
{
    tmp.reset();
}

// ---- page 9

void TestRegistrationPages::userPage_data()
{
    // "fields" are the choices of the earlier pages, "record" the JSON keys the lines are filled
    // from. "complete" is expected both of the page and of Next, "addressShown" of the address and
    // place blocks together.
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("addressShown");

    const QVariantMap all{{"user1", "ООО Ромашка"}, {"address1", "Москва"}, {"place1", "Магазин"}};
    QTest::newRow("user, address and place") << QVariantMap() << all << true << true;
    // A filled address and place do not make up for a missing user; the blocks are judged one by
    // one.
    QTest::newRow("no user line") << QVariantMap()
                                  << QVariantMap{{"address1", "Москва"}, {"place1", "Магазин"}} << false
                                  << true;
    QTest::newRow("no place") << QVariantMap() << QVariantMap{{"user1", "ООО"}, {"address1", "Москва"}}
                              << false << true;
    // Automatic mode together with several automats hides both blocks, and a hidden block need not
    // be filled. The text in "address2" must still reach its field, which userPage() checks
    // without regard to visibility.
    QTest::newRow("several automats")
        << flags({"checkBoxAutomatMode", "checkBoxSeveralAutomates"})
        << QVariantMap{{"user1", "ООО"}, {"address2", "kept while hidden"}} << true << false;
    QTest::newRow("mobile trading") << flags({"checkBoxMobileTraiding"}) << QVariantMap{{"user1", "ООО"}}
                                    << true << false;
    // Mobile trading lifts the demand for address and place, but the user is still needed.
    QTest::newRow("no user line, mobile trading")
        << flags({"checkBoxMobileTraiding"}) << QVariantMap() << false << false;
    // This row and the next take the two flags of "several automats" one at a time: neither hides
    // the blocks alone, so the empty place keeps Next closed in both.
    QTest::newRow("several automats without automatic mode")
        << flags({"checkBoxSeveralAutomates"}) << QVariantMap{{"user1", "ООО"}} << false << true;
    QTest::newRow("automatic mode alone")
        << flags({"checkBoxAutomatMode"}) << QVariantMap{{"user1", "ООО"}, {"address1", "Москва"}} << false
        << true;
    // One filled line is enough for a block, whichever of its six it is.
    QTest::newRow("only line 6 of each block")
        << QVariantMap() << QVariantMap{{"user6", "ООО"}, {"address6", "Москва"}, {"place6", "Магазин"}}
        << true << true;
    // A line of spaces counts as filled: the text is not trimmed before the test for emptiness.
    QTest::newRow("spaces") << QVariantMap()
                            << QVariantMap{{"user1", " "}, {"address3", "  "}, {"place1", " "}} << true
                            << true;
    // The limit is in characters, not bytes: 41 Latin letters and 50 Cyrillic ones, which take two
    // bytes each in UTF-8, both end as 40.
    QTest::newRow("41 characters cut to 40")
        << QVariantMap() << merged(all, {{"user1", QString(41, 'a')}, {"place6", QString(50, QChar(0x0416))}})
        << true << true;
}

void TestRegistrationPages::userPage()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QVariantMap, record);
    QFETCH(bool, complete);
    QFETCH(bool, addressShown);

    PageRig rig;
    // The record has to be filled before goTo(), since the page copies the lines into its fields
    // when it is entered.
    fillRecord(rig.record, record);
    rig.choose(fields);
    rig.goTo(PageRig::UserPage);
    QCOMPARE(rig.currentId(), int(PageRig::UserPage));
    QVERIFY(!rig.testOption(QWizard::HaveCustomButton1));
    // The page's own answer and the button are compared separately: a right isComplete() with no
    // completeChanged() signal would leave Next in its old state.
    QCOMPARE(rig.userPage->isComplete(), complete);
    QCOMPARE(rig.nextEnabled(), complete);
    QVERIFY(shown(rig.userPage, "lineEditUser1"));
    for (const char* name : {"groupBoxAddress", "lineEditAddress1", "lineEditAddress6", "groupBoxPlace",
                             "lineEditPlace1", "lineEditPlace6"})
        QVERIFY2(shown(rig.userPage, name) == addressShown, name);
    // Every line as the record gives it, at most 40 characters, hidden or not.
    const QJsonObject json = written(rig.record);
    // Goes through the 18 lines, three blocks of six. A key the row does not set gives an empty
    // text, so lines that should be empty are checked too.
    for (const QString block : {"user", "address", "place"})
        for (int i = 1; i <= 6; ++i)
        {
            const QString key = block + QString::number(i);
            // Builds the field's name from the record's key: "address" and 3 give "lineEdit" + "A"
            // + "ddress" + "3", that is lineEditAddress3.
            const QString field =
                QStringLiteral("lineEdit") + block.at(0).toUpper() + block.mid(1) + QString::number(i);
            QCOMPARE(rig.field(field).toString(), json.value(key).toString().left(40));
        }
}

// Checks that Next is judged anew while the user types, and that entering the page again discards
// typed text in favour of the record.
void TestRegistrationPages::userPageFollowsTyping()
{
    PageRig rig;
    fillRecord(rig.record, {{"user1", "ООО"}, {"address1", "Москва"}, {"place1", "Магазин"}});
    rig.choose({});
    rig.goTo(PageRig::UserPage);
    QVERIFY(rig.nextEnabled());
    auto* place = rig.userPage->findChild<QLineEdit*>("lineEditPlace1");
    typeInto(place, QString());
    QVERIFY(!rig.nextEnabled());
    typeInto(rig.userPage->findChild<QLineEdit*>("lineEditPlace4"), "x");
    QVERIFY(rig.nextEnabled());

    // Coming back after a change of the work modes shows the blocks again, from the record.
    rig.back();
    rig.choose(flags({"checkBoxMobileTraiding"}));
    rig.next();
    QVERIFY(!shown(rig.userPage, "lineEditPlace1"));
    rig.back();
    // The empty choice must also undo the mobile trading set before, or the blocks would stay
    // hidden.
    rig.choose({});
    rig.next();
    QVERIFY(shown(rig.userPage, "lineEditPlace1"));
    // The first place line was emptied and the fourth got "x"; both are back to the record's
    // state. So what is typed on page 9 does not enter the record when the user merely goes back.
    QCOMPARE(place->text(), QStringLiteral("Магазин"));
    QVERIFY(rig.userPage->findChild<QLineEdit*>("lineEditPlace4")->text().isEmpty());
}

// ---- page 10

void TestRegistrationPages::requisitesComplete_data()
{
    // "fields" are choices of the earlier pages; "typed" is set on page 10 itself, over requisites
    // that are right to begin with, so a row names only what it spoils or replaces.
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QVariantMap>("typed");
    // Empty when Next is open; else words of the reason shown under the fields.
    QTest::addColumn<QString>("reason");

    const QVariantMap none;
    const QVariantMap keeps = flags({"radioButtonChangeParametrsWithoutReplacementFN"});
    QTest::newRow("all right") << none << none << QString();
    // A new INN needs a new registration number, so the row calculates one from this INN and the
    // unchanged serial number 12345678.
    QTest::newRow("12-digit INN and its number")
        << none
        << QVariantMap{{"lineEditINN", "123456789047"},
                       {"lineEditRN", fullRegistrationNumber("77", "123456789047", "12345678")}}
        << QString();
    QTest::newRow("INN 11 digits") << none << QVariantMap{{"lineEditINN", "12345678904"}}
                                   << QStringLiteral("ИНН: нужны 10 или 12 цифр");
    // Ten digits, but the last is 0 where the valid INN has 4. The length alone does not pass, and
    // the reason shown is the same as for a wrong length.
    QTest::newRow("INN 10 wrong digit")
        << none << QVariantMap{{"lineEditINN", "1234567890"}} << QStringLiteral("ИНН: нужны 10 или 12 цифр");
    QTest::newRow("RN 15 digits") << none << QVariantMap{{"lineEditRN", "000000001010354"}}
                                  << QStringLiteral("РН ККТ: нужны 16 цифр");
    // The registration number is untouched and has its 16 digits; it no longer fits because the
    // serial number went from 12345678 to 12345679.
    QTest::newRow("RN of another register")
        << none << QVariantMap{{"lineEditNumberCR", "12345679"}} << QStringLiteral("РН ККТ: нужны 16 цифр");
    QTest::newRow("no register number")
        << none << QVariantMap{{"lineEditNumberCR", ""}} << QStringLiteral("Номер ККТ не заполнен.");
    // Without replacement neither value is asked for: an empty number and the one-digit INN "1"
    // both leave Next open. The next row shows that the register number is still needed.
    QTest::newRow("without replacement: RN and INN not tested")
        << keeps << QVariantMap{{"lineEditRN", ""}, {"lineEditINN", "1"}} << QString();
    QTest::newRow("without replacement: register number needed")
        << keeps << QVariantMap{{"lineEditNumberCR", ""}} << QStringLiteral("Номер ККТ не заполнен.");
    QTest::newRow("no FNS site") << none << QVariantMap{{"lineEditSiteFNS", ""}}
                                 << QStringLiteral("Адрес сайта ФНС не заполнен.");
    QTest::newRow("no ОФД name") << none << QVariantMap{{"lineEditNameOFD", ""}}
                                 << QStringLiteral("Наименование ОФД не заполнено.");
    QTest::newRow("ОФД INN wrong") << none << QVariantMap{{"lineEditINNOFD", "7700000017"}}
                                   << QStringLiteral("ИНН ОФД: нужны 10 или 12 цифр");
    // This row and the three after it mark the limits of the e-mail test: one @ with at least a
    // character on either side is enough, while an empty side or a second @ is refused.
    QTest::newRow("e-mail a@b") << none << QVariantMap{{"lineEditEmail", "a@b"}} << QString();
    QTest::newRow("e-mail @ab") << none << QVariantMap{{"lineEditEmail", "@ab"}}
                                << QStringLiteral("E-mail отправителя чека");
    QTest::newRow("e-mail ab@") << none << QVariantMap{{"lineEditEmail", "ab@"}}
                                << QStringLiteral("E-mail отправителя чека");
    QTest::newRow("e-mail a@@b") << none << QVariantMap{{"lineEditEmail", "a@@b"}}
                                 << QStringLiteral("E-mail отправителя чека");
    // The four emptied fields would each close Next in the connected mode; autonomous mode drops
    // them together.
    QTest::newRow("autonomous: no ОФД at all") << flags({"checkBoxOfflineMode"})
                                               << QVariantMap{{"lineEditSiteFNS", ""},
                                                              {"lineEditNameOFD", ""},
                                                              {"lineEditINNOFD", ""},
                                                              {"lineEditEmail", ""}}
                                               << QString();
    QTest::newRow("no authorised person") << none << QVariantMap{{"lineEditOperator1", ""}}
                                          << QStringLiteral("Ф.И.О уполномоченного лица не заполнено.");
    // As on page 9, one filled line of the person's block is enough, not necessarily the first.
    QTest::newRow("person on line 4 only")
        << none << QVariantMap{{"lineEditOperator1", ""}, {"lineEditOperator4", "Петров"}} << QString();
    // An empty INN of the person passes, as in "all right", but one that is given must be valid.
    // This one has the wrong last digit.
    QTest::newRow("person's INN wrong") << none << QVariantMap{{"lineEditOperatorINN", "1234567890"}}
                                        << QStringLiteral("ИНН уполномоченного лица");
    QTest::newRow("person's INN right")
        << none << QVariantMap{{"lineEditOperatorINN", "123456789047"}} << QString();
    // Automatic mode needs no person, so neither the missing name nor the INN "1" is held against
    // the page.
    QTest::newRow("automatic: no person")
        << flags({"checkBoxAutomatMode"})
        << QVariantMap{{"lineEditOperator1", ""}, {"lineEditOperatorINN", "1"}} << QString();
}

void TestRegistrationPages::requisitesComplete()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QVariantMap, typed);
    QFETCH(QString, reason);
    // The row has no column of its own for this: an empty reason means that the page must be
    // complete.
    const bool complete = reason.isEmpty();

    PageRig rig;
    // One filled line per block is what page 9 needs to be complete, so that the way to page 10 is
    // open in the ordinary mode.
    fillRecord(rig.record, merged(goodRequisites(), {{"user1", "ООО"}, {"address1", "М"}, {"place1", "М"}}));
    rig.choose(fields);
    rig.goTo(PageRig::RequisitesPage);
    QCOMPARE(rig.currentId(), int(PageRig::RequisitesPage));
    QVERIFY(!rig.testOption(QWizard::HaveCustomButton1));
    // Next must be open before anything is typed; otherwise a closed button further down would not
    // show that the typed value closed it.
    QVERIFY(rig.nextEnabled());
    // A QMap is walked in key order, so lineEditINN is set before lineEditRN. The page may be
    // incomplete in between; the checks look at the state after the last value.
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        rig.setField(it.key(), it.value());
    QCOMPARE(rig.requisitesPage->isComplete(), complete);
    QCOMPARE(rig.nextEnabled(), complete);
    // Next held says why.
    auto* shown = rig.requisitesPage->findChild<QLabel*>("labelReason");
    QVERIFY(shown);
    // The reason is looked for inside the text, so a row may give just its telling words. A
    // complete page must have no text at all, so a reason from before does not linger.
    if (complete)
        QCOMPARE(shown->text(), QString());
    else
        QVERIFY2(!shown->isHidden() && shown->text().contains(reason), qPrintable(shown->text()));
}

// Checks what page 10 takes from the record on entry and which fields it hides, first in the
// ordinary case and then with three modes that each hide a part.
void TestRegistrationPages::requisitesFromRecord()
{
    PageRig rig;
    // No address or place is given: mobile trading hides those blocks on page 9. The "A" in the
    // serial number makes the page refuse it whole.
    fillRecord(rig.record, merged(goodRequisites(), {{"user1", "ООО"}, {"sn", "1234567A"}}));
    rig.choose(flags({"checkBoxMobileTraiding"}));
    rig.goTo(PageRig::RequisitesPage);
    QWidget* page = rig.requisitesPage;
    // "1234567A" leaves the field empty, not cut to its seven digits, and the page is incomplete
    // for want of that number.
    QVERIFY(rig.field("lineEditNumberCR").toString().isEmpty());
    QVERIFY(!rig.requisitesPage->isComplete());
    QCOMPARE(rig.field("lineEditSiteFNS").toString(), QStringLiteral("www.nalog.gov.ru"));
    for (const char* name : {"lineEditRN", "pushButtonGen", "lineEditINN", "lineEditSiteFNS", "pushButtonOFD",
                             "lineEditEmail", "label_1", "lineEditOperator4", "lineEditOperatorINN"})
        QVERIFY2(shown(page, name), name);

    // A longer serial number keeps its first 8 characters; autonomous mode takes nothing of the
    // ОФД from the record and hides it; without replacement the number and INN are hidden.
    rig.back();
    // Two steps back, so that both page 9 and page 10 are entered anew and page 10 reads the
    // changed record with the changed modes.
    rig.back();
    fillRecord(rig.record, {{"sn", "123456789"}, {"site", "elsewhere"}, {"operator1", "Сидоров"}});
    // Each flag lifts another part of page 10: autonomous mode the ОФД fields, automatic mode the
    // person, and no replacement the registration number and INN. Mobile trading keeps page 9
    // passable without an address.
    rig.choose(merged(flags({"checkBoxMobileTraiding", "checkBoxOfflineMode", "checkBoxAutomatMode",
                             "radioButtonChangeParametrsWithoutReplacementFN"}),
                      {{"lineEditAutomatNumber", "1"}}));
    rig.next();
    rig.next();
    // Nine digits "123456789" are cut to "12345678", unlike the refused "1234567A" above.
    QCOMPARE(rig.field("lineEditNumberCR").toString(), QStringLiteral("12345678"));
    QVERIFY(rig.field("lineEditSiteFNS").toString().isEmpty());
    // Automatic mode hides the person, but the name is still copied from the record, unlike the
    // ОФД fields, which stay empty.
    QCOMPARE(rig.field("lineEditOperator1").toString(), QStringLiteral("Сидоров"));
    for (const char* name :
         {"labelRN",           "lineEditRN",        "pushButtonGen",    "labelINN",
          "lineEditINN",       "labelSiteFNS",      "lineEditSiteFNS",  "labelINNOFD",
          "lineEditINNOFD",    "labelNameOFD",      "lineEditNameOFD",  "pushButtonOFD",
          "labelEmail",        "lineEditEmail",     "label_1",          "labelOperator",
          "lineEditOperator1", "lineEditOperator4", "labelOperatorINN", "lineEditOperatorINN"})
        QVERIFY2(!shown(page, name), name);
    QVERIFY(shown(page, "lineEditNumberCR"));
    // With the three modes together the register number is the one requisite left to fill, and it
    // is filled.
    QVERIFY(rig.requisitesPage->isComplete());
}

void TestRegistrationPages::ofdButtonFillsNameAndINN()
{
    PageRig rig;
    fillRecord(rig.record, merged(goodRequisites(), {{"user1", "ООО"}, {"address1", "М"}, {"place1", "М"}}));
    rig.choose({});
    rig.goTo(PageRig::RequisitesPage);
    auto* button = rig.requisitesPage->findChild<QPushButton*>("pushButtonOFD");
    QCOMPARE(button->text(), QStringLiteral(" ОФД "));

    // Registered before click(), because click() returns only after the dialog has closed. Row 1
    // is the second entry saved by init().
    whenModal<OFDDialogRegistration>(
        [](OFDDialogRegistration* dialog)
        {
            dialog->findChild<QTableWidget*>()->selectRow(1);
            press(dialog, QDialogButtonBox::Ok);
        });
    button->click();
    QCOMPARE(rig.field("lineEditNameOFD").toString(), QStringLiteral("ОФД Юг"));
    QCOMPARE(rig.field("lineEditINNOFD").toString(), QStringLiteral("7700000023"));
    QVERIFY(rig.nextEnabled());

    // Another row is selected before Cancel, so that a page which took the selection regardless of
    // the button would show "ОФД Север" here.
    whenModal<OFDDialogRegistration>(
        [](OFDDialogRegistration* dialog)
        {
            dialog->findChild<QTableWidget*>()->selectRow(0);
            press(dialog, QDialogButtonBox::Cancel);
        });
    button->click();
    QCOMPARE(rig.field("lineEditNameOFD").toString(), QStringLiteral("ОФД Юг"));
    QCOMPARE(rig.field("lineEditINNOFD").toString(), QStringLiteral("7700000023"));
}

// Checks the dialog that calculates the registration number: what it starts from, that Cancel
// changes nothing, and that OK brings back a number the page accepts.
void TestRegistrationPages::rnButton()
{
    PageRig rig;
    // The first ten digits are right and the last six, 999999, do not fit the INN and serial
    // number, so the page starts incomplete and the button has something to mend.
    fillRecord(rig.record, merged(goodRequisites(), {{"user1", "ООО"},
                                                     {"address1", "М"},
                                                     {"place1", "М"},
                                                     {"rn", "0000000001999999"},
                                                     {"inn", "1234567894"}}));
    rig.choose({});
    rig.goTo(PageRig::RequisitesPage);
    QVERIFY(!rig.nextEnabled());
    auto* button = rig.requisitesPage->findChild<QPushButton*>("pushButtonGen");
    QCOMPARE(button->text(), QStringLiteral(" Рассчёт РН ККТ "));

    // Cancel after changing the dialog's fields: the page stays as it was.
    QString shownRN;
    // The text is copied out while the dialog lives and compared after click(). Holding shownRN by
    // reference is sound because the click does not return before the dialog is closed.
    whenModal<TDialogRNGen>(
        [&shownRN](TDialogRNGen* dialog)
        {
            shownRN = dialog->findChild<QLineEdit*>("lineEditRN")->text();
            typeInto(dialog->findChild<QLineEdit*>("lineEditINN"), "123456789047");
            press(dialog, QDialogButtonBox::Cancel);
        });
    button->click();
    // The dialog offers the part before the six calculated digits: 0000000001999999 becomes
    // 0000000001.
    QCOMPARE(shownRN, QStringLiteral("0000000001"));
    QCOMPARE(rig.field("lineEditRN").toString(), QStringLiteral("0000000001999999"));
    QCOMPARE(rig.field("lineEditINN").toString(), QStringLiteral("1234567894"));

    // The dialog starts from the page's fields again, so the INN typed before Cancel is gone. "1"
    // is padded to 0000000001 and followed by the calculated 010354, giving 0000000001010354.
    whenModal<TDialogRNGen>(
        [](TDialogRNGen* dialog)
        {
            typeInto(dialog->findChild<QLineEdit*>("lineEditRN"), "1");
            press(dialog, QDialogButtonBox::Ok);
        });
    button->click();
    QCOMPARE(rig.field("lineEditRN").toString(), QStringLiteral("0000000001010354"));
    QCOMPARE(rig.field("lineEditINN").toString(), QStringLiteral("1234567894"));
    QCOMPARE(rig.field("lineEditNumberCR").toString(), QStringLiteral("12345678"));
    // The page's own test must agree with the dialog's calculation, or the user would get a number
    // that still holds Next closed.
    QVERIFY(rig.requisitesPage->checkRN());
    QVERIFY(rig.nextEnabled());
}

// ---- page 11

void TestRegistrationPages::summary_data()
{
    // "texts" are labels that must be shown with exactly this text, "hidden" those that must not
    // be shown, and "record" the JSON keys to compare afterwards. A label or key missing from a
    // row is not tested by it.
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QVariantMap>("texts");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QVariantMap>("record");

    const QVariantMap registration = flags({"radioButtonRegistration"});
    const QVariantMap keeps = flags({"radioButtonChangeParametrsWithoutReplacementFN"});
    const QVariantMap requisites{{"lineEditINN", "1234567894"},    {"lineEditRN", "0000000001010354"},
                                 {"lineEditNumberCR", "12345678"}, {"lineEditSiteFNS", "www.nalog.gov.ru"},
                                 {"lineEditNameOFD", "ОФД Север"}, {"lineEditINNOFD", "7700000016"},
                                 {"lineEditEmail", "a@b"},         {"lineEditOperator1", "Петров"},
                                 {"lineEditOperator3", "Пётр"},    {"lineEditOperatorINN", "123456789047"},
                                 {"lineEditUser1", "ООО Ромашка"}, {"lineEditAddress2", "Москва"},
                                 {"lineEditPlace1", "Магазин"}};
    const QStringList ofdSections{"labelTitleSiteFNS", "labelSiteFNS", "labelTitleOFD",   "labelOFD",
                                  "labelTitleINNOFD",  "labelINNOFD",  "labelTitleEmail", "labelEmail"};
    const QStringList personSections{"labelTitleOperator", "labelOperator", "labelTitleOperatorINN",
                                     "labelOperatorINN"};
    const QStringList addressSections{"labelTitleAddress", "labelAddress", "labelTitlePlace", "labelPlace"};

    // With nothing filled, the single-line requisites such as the INN still show their three
    // spaces of indent, while the user block, which is joined from lines, gives an empty text.
    QTest::newRow("receipts only") << registration
                                   << QVariantMap{{"labelReport", "Отчет о регистрации"},
                                                  {"labelMode", "   режим чеков"},
                                                  {"labelUser", ""},
                                                  {"labelINN", "   "},
                                                  {"labelOperatorINN", "   "}}
                                   << QStringList{"labelReason", "labelTitleAgent", "labelAgent"}
                                   << QVariantMap{{"mode", 0}, {"taxation", 0}, {"agent", 0}, {"user1", ""}};
    // Mode 61 is 1 + 4 + 8 + 16 + 32; the missing 2 is autonomous mode, as the last row shows, and
    // 4 is automatic mode. Three of the eight flags are kept as booleans of their own. The
    // receipts line is absent because БСО mode is chosen. The person's lines are filled but
    // dropped by automatic mode.
    QTest::newRow("every mode and flag, automat number")
        << merged(flags({"radioButtonRegistration", "checkBoxCryptoMode", "checkBoxUseServiceSectorMode",
                         "checkBoxBSOMode", "checkBoxInternetMode", "checkBoxSaleOfExcisableGoods",
                         "checkBoxFlagOfGambling", "checkBoxFlagOfLottery", "checkBoxAutomatMode"}),
                  merged(requisites, {{"lineEditAutomatNumber", "A-17"}}))
        << QVariantMap{{"labelMode", "   шифрование\n   применение в сфере услуг\n   режим БСО\n"
                                     "   применение в Интернет\n   продажа подакцизного товара\n"
                                     "   признак проведения азартных игр\n   признак проведения лотереи\n"
                                     "   автоматический режим, номер автомата: A-17"},
                       {"labelAddress", "   Москва"}}
        << personSections
        << QVariantMap{{"mode", 61},        {"fe", true},   {"fg", true},          {"fl", true},
                       {"machine", "A-17"}, {"fsa", false}, {"fmt", false},        {"operator1", ""},
                       {"operator3", ""},   {"oinn", ""},   {"address2", "Москва"}};
    // Being one of several automats takes the place of the number: "A-17" is neither shown nor
    // recorded, and the filled address and place are emptied in the record.
    QTest::newRow("several automats")
        << merged(flags({"radioButtonRegistration", "checkBoxAutomatMode", "checkBoxSeveralAutomates"}),
                  merged(requisites, {{"lineEditAutomatNumber", "A-17"}}))
        << QVariantMap{{"labelMode", "   режим чеков\n   автоматический режим, в составе нескольких "
                                     "автоматических устройств"}}
        << addressSections + personSections
        << QVariantMap{{"mode", 4}, {"machine", ""}, {"fsa", true}, {"address2", ""}, {"place1", ""}};
    // The flag is recorded, but without automatic mode it has no effect: no line in the text, the
    // place stays, and the automat number is dropped because the mode it belongs to is off.
    QTest::newRow("several automats without automatic mode")
        << merged(flags({"radioButtonRegistration", "checkBoxSeveralAutomates"}),
                  merged(requisites, {{"lineEditAutomatNumber", "A-17"}}))
        << QVariantMap{{"labelMode", "   режим чеков"}, {"labelPlace", "   Магазин"}}
        << QStringList{"labelTitleAgent"}
        << QVariantMap{{"mode", 0}, {"machine", ""}, {"fsa", true}, {"place1", "Магазин"}};
    // The comma after the number appears only because the mobile trading line follows; the first
    // row with a number ends without one. The number is kept here, the address and place are not.
    QTest::newRow("comma before mobile trading")
        << merged(flags({"radioButtonRegistration", "checkBoxAutomatMode", "checkBoxMobileTraiding"}),
                  merged(requisites, {{"lineEditAutomatNumber", "7"}}))
        << QVariantMap{{"labelMode", "   режим чеков\n   автоматический режим, номер автомата: 7,\n"
                                     "   развозная, разносная торговля, услуги, работы"}}
        << addressSections << QVariantMap{{"fmt", true}, {"machine", "7"}, {"address2", ""}, {"place1", ""}};
    // One bit per box: six taxes give 1 + 2 + 4 + 8 + 16 + 32 = 63, seven kinds of agent give 127.
    QTest::newRow("taxation and agents")
        << merged(flags({"radioButtonRegistration", "checkBoxBaseTax", "checkBoxSimplifiedTaxIncome",
                         "checkBoxSimplifiedTaxIncomeMinusExpenses", "checkBoxSingleTax",
                         "checkBoxSingleTaxAgricurtual", "checkBoxPatentTax", "checkBoxBankPayAgent",
                         "checkBoxBankPaySubAgent", "checkBoxPayAgent", "checkBoxPaySubAgent",
                         "checkBoxProcurator", "checkBoxCommissionAgent", "checkBoxAgent"}),
                  requisites)
        << QVariantMap{{"labelTaxation",
                        "   ОСН\n   УСН доход\n   УСН доход - расход\n   ЕНВД\n   ЕСХН\n   патент"},
                       {"labelAgent", "   банковский платежный агент\n   банковский платежный субагент\n"
                                      "   платежный агент\n   платежный субагент\n   поверенный\n"
                                      "   комиссионер\n   агент"}}
        << QStringList() << QVariantMap{{"taxation", 63}, {"agent", 127}};
    // Both boxes are the fifth of their lists, so both give 1 shifted left by 4, which is 16. A
    // set of all boxes, as in the row above, would not notice two bits swapped.
    QTest::newRow("agriculture tax alone")
        << merged(flags({"radioButtonRegistration", "checkBoxSingleTaxAgricurtual", "checkBoxProcurator"}),
                  requisites)
        << QVariantMap{{"labelTaxation", "   ЕСХН"}, {"labelAgent", "   поверенный"}} << QStringList()
        << QVariantMap{{"taxation", 16}, {"agent", 16}};
    QTest::newRow("user line 4 alone, address and place empty")
        << merged(registration, {{"lineEditUser4", "ИП Иванов"}})
        << QVariantMap{{"labelUser", "   ИП Иванов"}, {"labelAddress", ""}, {"labelPlace", ""}}
        << QStringList() << QVariantMap{{"user1", ""}, {"user4", "ИП Иванов"}, {"address1", ""}};
    QTest::newRow("requisites") << merged(registration, requisites)
                                << QVariantMap{{"labelUser", "   ООО Ромашка"},
                                               {"labelAddress", "   Москва"},
                                               {"labelINN", "   1234567894"},
                                               {"labelRN", "   0000000001010354"},
                                               {"labelSN", "   12345678"},
                                               {"labelSiteFNS", "   www.nalog.gov.ru"},
                                               {"labelOFD", "   ОФД Север"},
                                               {"labelINNOFD", "   7700000016"},
                                               {"labelEmail", "   a@b"},
                                               {"labelOperator", "   Петров\n   Пётр"},
                                               {"labelOperatorINN", "   123456789047"}}
                                << QStringList{"labelReason"}
                                << QVariantMap{{"inn", "1234567894"},    {"rn", "0000000001010354"},
                                               {"sn", "12345678"},       {"site", "www.nalog.gov.ru"},
                                               {"ofd", "ОФД Север"},     {"innofd", "7700000016"},
                                               {"email", "a@b"},         {"operator1", "Петров"},
                                               {"operator2", ""},        {"operator3", "Пётр"},
                                               {"oinn", "123456789047"}, {"address2", "Москва"}};
    // The INN and registration number are hidden on the page but still go into the record. The
    // reasons are joined by a comma in one line.
    QTest::newRow("re-registration without replacement")
        << merged(flags({"radioButtonChangeParametrsWithoutReplacementFN", "checkBoxReplaceOFD",
                         "checkBoxChangeSetup"}),
                  requisites)
        << QVariantMap{{"labelReport", "Отчет  об  изменении параметров регистрации без замены ФН"},
                       {"labelReason",
                        "   Причина изменения параметров  регистрации: замена ОФД, изменение настроек ККТ"}}
        << QStringList{"labelTitleINN", "labelINN", "labelTitleRN", "labelRN"}
        << QVariantMap{{"inn", "1234567894"}, {"rn", "0000000001010354"}};
    // With no reason chosen the label stays visible and ends after the colon.
    QTest::newRow("without replacement, no reason")
        << merged(keeps, requisites)
        << QVariantMap{{"labelReason", "   Причина изменения параметров  регистрации: "}}
        << QStringList{"labelRN"} << QVariantMap();
    // The reason line belongs to the report without replacement; here it stays hidden even though
    // a reason box is ticked.
    QTest::newRow("re-registration with replacement")
        << merged(flags({"radioButtonChangeParametrsWithReplacementFN", "checkBoxReplaceFN"}), requisites)
        << QVariantMap{{"labelReport", "Отчет  об  изменении параметров регистрации, в связи с заменой ФН"},
                       {"labelINN", "   1234567894"}}
        << QStringList{"labelReason"} << QVariantMap();
    // The ОФД fields are filled, yet the record must come out with them empty. Mode 2 is the
    // autonomous bit alone; the receipts line adds no bit.
    QTest::newRow("autonomous")
        << merged(flags({"radioButtonRegistration", "checkBoxOfflineMode"}), requisites)
        << QVariantMap{{"labelMode", "   автономный режим\n   режим чеков"}} << ofdSections
        << QVariantMap{{"mode", 2}, {"site", ""}, {"ofd", ""}, {"innofd", ""}, {"email", ""}};
}

void TestRegistrationPages::summary()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QVariantMap, texts);
    QFETCH(QStringList, hidden);
    QFETCH(QVariantMap, record);

    PageRig rig;
    // What the record held before: the summary replaces all of it but "ffd".
    fillRecord(rig.record, {{"ffd", 2},
                            {"mode", 255},
                            {"taxation", 255},
                            {"agent", 128},
                            {"machine", "old"},
                            {"fsa", true},
                            {"fmt", true}});
    rig.choose({});
    rig.goTo(PageRig::RequisitesPage);
    // The row's fields are set on page 10, after pages 9 and 10 have been entered; set earlier,
    // they would be overwritten from the record on entry.
    rig.choose(fields);
    // Goes on even where the row leaves the requisites empty, as in "receipts only". Page 10's own
    // rules are tested in requisitesComplete().
    rig.next();
    QCOMPARE(rig.currentId(), int(PageRig::SummaryPage));
    QWidget* page = rig.summaryPage;

    // The text must match to the last space, and the label must be visible even when its text is
    // empty.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
    {
        QCOMPARE(labelText(page, it.key()), it.value().toString());
        QVERIFY2(shown(page, it.key()), qPrintable(it.key()));
    }
    for (const QString& name : hidden)
        QVERIFY2(!shown(page, name), qPrintable(name));
    for (const char* name : {"labelModeTitle", "labelMode", "label", "labelTaxation", "label_2", "labelUser",
                             "label_5", "labelSN"})
        QVERIFY2(shown(page, name), name);

    const QJsonObject json = written(rig.record);
    QCOMPARE(json.value("ffd").toInt(), 2);
    // A JSON number comes back as another numeric type than the row's int; QVariant compares the
    // two by value, so 61 still matches 61.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        QCOMPARE(json.value(it.key()).toVariant(), it.value());
    // The summary has to be confirmed by the user: the box is clear on entry and Next opens only
    // once it is set.
    QVERIFY(!rig.field("checkBoxCheckIt").toBool());
    QVERIFY(!rig.nextEnabled());
    rig.setField("checkBoxCheckIt", true);
    QVERIFY(rig.nextEnabled());
}

// A confirmation holds for the values that were on screen when it was given. After going back and
// changing one, the user must confirm again.
void TestRegistrationPages::backAndForwardAgain()
{
    PageRig rig;
    rig.choose({});
    rig.goTo(PageRig::RequisitesPage);
    rig.choose(flags({"radioButtonRegistration"}));
    rig.setField("lineEditSiteFNS", "www.nalog.gov.ru");
    rig.next();
    auto* box = rig.summaryPage->findChild<QCheckBox*>("checkBoxCheckIt");
    box->click();
    QVERIFY(rig.nextEnabled());
    rig.back();
    // Going back does not fill page 10 from the record again, so this edit is what the summary
    // finds on its second entry.
    rig.setField("lineEditSiteFNS", "nalog.example.test");
    rig.next();
    // Both the box and the button must be reset, and both the label and the record must carry the
    // new site, or the user would confirm one thing and save another.
    QVERIFY(!box->isChecked());
    QVERIFY(!rig.nextEnabled());
    QCOMPARE(labelText(rig.summaryPage, "labelSiteFNS"), QStringLiteral("   nalog.example.test"));
    QCOMPARE(rig.record.siteFNS(), QStringLiteral("nalog.example.test"));
}

void TestRegistrationPages::saveKeys()
{
    // Stands in for the file dialogs: it notes each question in "asked" and gives the answers
    // queued in "answers". With none queued the question counts as cancelled.
    FileDialogs dialogs;
    PageRig rig;
    fillRecord(rig.record, {{"ffd", 3}});
    rig.choose({});
    rig.goTo(PageRig::RequisitesPage);
    rig.choose(flags({"radioButtonRegistration", "checkBoxBaseTax"}));
    rig.setField("lineEditUser2", "ООО Ромашка");
    rig.next();
    auto* box = rig.summaryPage->findChild<QCheckBox*>("checkBoxCheckIt");

    // Keys reach the page from the widget that has the focus.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_S);
    // Ctrl+Shift+S, Alt+S and S alone must not open the dialog; just Ctrl with S saves.
    QCOMPARE(dialogs.asked.size(), 0);

    const QString bare = tmp->filePath("ромашка");
    dialogs.answers << bare;
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs.asked.size(), 1);
    QVERIFY(dialogs.asked.first().save);
    QCOMPARE(dialogs.asked.first().title, QStringLiteral("Сохранение параметров регистрации ККТ"));
    QCOMPARE(dialogs.asked.first().filter,
             QStringLiteral("Параметры регистрации ККТ (*.fnp);;Все файлы (*)"));
    // The name had no extension, so ".fnp" is added and nothing is written under the bare name.
    QVERIFY(!QFile::exists(bare));
    TRegistrationParameters loaded;
    QCOMPARE(loadRegistrationParameters(bare + ".fnp", loaded), FnpFileResult::Done);
    // The whole record survives the way to the file and back. The three checks after it make sure
    // that this is not merely two empty records being equal.
    QCOMPARE(written(loaded), written(rig.record));
    QCOMPARE(loaded.ffd(), 3);
    QCOMPARE(loaded.user2(), QStringLiteral("ООО Ромашка"));
    QCOMPARE(loaded.taxation(), quint8(1));

    // The button saves as well; a name with an extension keeps it.
    const QString named = tmp->filePath("params.bak");
    dialogs.answers << named;
    rig.summaryPage->findChild<QToolButton*>("pushButtonSave")->click();
    QCOMPARE(dialogs.asked.size(), 2);
    QVERIFY(QFile::exists(named));
    QVERIFY(!QFile::exists(named + ".fnp"));

    // Cancelled: nothing more.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs.asked.size(), 3);
    // The two files are "ромашка.fnp" and "params.bak"; the cancelled third question added none.
    QCOMPARE(QDir(tmp->path()).entryList(QDir::Files).size(), 2);
    QCOMPARE(rig.currentId(), int(PageRig::SummaryPage));
}

// One row per answer to the question whether to overwrite.
void TestRegistrationPages::saveOverAnExistingFileAsks_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the old file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// The platform's own dialog, as the user has it: "X" typed over an existing X.fnp.
void TestRegistrationPages::saveOverAnExistingFileAsks()
{
    QFETCH(bool, replace);
    // Holds a text that is no registration, so that the end of the test can tell the old content
    // from the new.
    QFile old(tmp->filePath("X.fnp"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("first registration");
    old.close();

    PageRig rig;
    rig.choose({});
    rig.goTo(PageRig::SummaryPage);
    QStringList questions;
    bool typed = false;
    // slotSave() does not return while the dialog is open, so the dialog is worked from a timer,
    // which keeps ticking inside the dialog's own event loop. No FileDialogs object is made here,
    // so that the real dialog opens.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this,
            [&]()
            {
                QWidget* modal = QApplication::activeModalWidget();
                // Looked at first: while the overwrite question is open it, and not the file
                // dialog beneath it, is the active modal widget.
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                {
                    // Noted before the click, since the box closes with it.
                    questions << box->text();
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                    return;
                }
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                // Nothing modal is open yet, or a box has just closed; the next tick looks again.
                if (!dialog)
                    return;
                if (typed)
                {
                    // Declined: the dialog stays open until the user gives up.
                    if (!questions.isEmpty())
                        dialog->reject();
                    return;
                }
                // Set before the dialog is touched, so that the name is typed once however many
                // ticks follow.
                typed = true;
                // The folder comes first, so that the bare "X" is taken as a name within the
                // temporary folder.
                dialog->setDirectory(tmp->path());
                // Typed into the name line, as the user does.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("X"));
                // Outside this tick, so that the question it may ask is seen by the next ones.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            });
    driver.start();
    // A limit of 20 seconds: exit() ends the dialog's loop too, so a dialog that is never answered
    // fails the test instead of hanging the run. With the driver as context the call is dropped
    // when the test ends earlier.
    QTimer::singleShot(20000, &driver, [] { QApplication::exit(1); });
    rig.summaryPage->slotSave();
    driver.stop();

    // Exactly one question, and about X.fnp: the extension must be added before the dialog looks
    // for an existing file. With the bare "X" it would find none and the old file would be
    // overwritten unasked.
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QStringLiteral("X.fnp")), qPrintable(questions.first()));
    QVERIFY(!QFile::exists(tmp->filePath("X")));
    TRegistrationParameters loaded;
    // After Yes the file must load as a registration; after No it must still hold the old text,
    // byte for byte.
    if (replace)
    {
        QCOMPARE(loadRegistrationParameters(tmp->filePath("X.fnp"), loaded), FnpFileResult::Done);
        return;
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("first registration"));
}

void TestRegistrationPages::defaultFileName_data()
{
    // "phase" and "made" are set on the rig; "name" is the proposed file name, whose last part
    // depends on them.
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("made");
    QTest::addColumn<QString>("name");
    // In phase 1 the ending is 0 although "made" is 2; in phases 3 and 7 it is the value of "made"
    // itself.
    QTest::newRow("phase 1") << 1 << 2 << "9999078900001234-0";
    QTest::newRow("phase 3, two registrations") << 3 << 2 << "9999078900001234-2";
    QTest::newRow("phase 7") << 7 << 12 << "9999078900001234-12";
}

void TestRegistrationPages::defaultFileName()
{
    QFETCH(int, phase);
    QFETCH(int, made);
    QFETCH(QString, name);
    FileDialogs dialogs;
    PageRig rig;
    // Set before the summary page is reached, so that the page sees these values whenever it asks
    // for them.
    rig.phase = quint8(phase);
    rig.made = quint8(made);
    rig.choose({});
    rig.goTo(PageRig::SummaryPage);
    // No answer is queued, so the dialog counts as cancelled and nothing is written to the
    // person's folders; the proposal is all the test needs.
    rig.summaryPage->slotSave();
    QCOMPARE(dialogs.asked.size(), 1);
    // Proposed in the person's own folders, never in the program's (bin/ when installed).
    const QString proposed = dialogs.asked.first().name;
    // The slash makes sure that the whole file name matches, not just its end.
    QVERIFY2(proposed.endsWith(QLatin1Char('/') + name), qPrintable(proposed));
    const QString folder = QFileInfo(proposed).absolutePath();
    // A folder that does not exist would be no use as a start for the dialog. init() leaves the
    // home folder as it is, so this is the home of whoever runs the tests.
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(proposed));
    QVERIFY2(folder.startsWith(QDir::homePath()), qPrintable(proposed));
    QVERIFY2(folder != QCoreApplication::applicationDirPath() && folder != QDir::currentPath(),
             qPrintable(proposed));
}

void TestRegistrationPages::unwritableFile_data()
{
    // Two ways for writing to fail that do not depend on the rights of the user running the tests,
    // as a read-only folder would.
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << "no-such-folder/x.fnp";
    QTest::newRow("folder in the file's place") << "taken.fnp";
}

void TestRegistrationPages::unwritableFile()
{
    QFETCH(QString, where);
    // Made for both rows, so that the checks at the end can be the same. The file inside keeps the
    // folder from being empty, and an empty one could be removed or replaced more easily.
    QVERIFY(QDir(tmp->path()).mkdir("taken.fnp"));
    QFile old(tmp->filePath("taken.fnp/inside"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    FileDialogs dialogs;
    ErrorBoxes boxes;
    PageRig rig;
    rig.choose({});
    rig.goTo(PageRig::SummaryPage);
    // Taken after the summary page has filled the record, so that a later difference can only come
    // from the failed save.
    const QJsonObject before = written(rig.record);
    dialogs.answers << tmp->filePath(where);
    rig.summaryPage->slotSave();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Ошибка записи файла"));
    // A failure, shown as one.
    QCOMPARE(boxes.boxes.first().icon, TError::BoxIcon::Critical);
    QVERIFY(!boxes.boxes.first().text.isEmpty());
    // The cast gives both sides the same pointer type, which QCOMPARE needs. The box must belong
    // to the page, not stand alone.
    QCOMPARE(boxes.boxes.first().owner, static_cast<QObject*>(rig.summaryPage));
    // A failed save leaves no trace: the missing folder is not created, the folder in the way is
    // still a folder, and no partly written file lies beside it. The file "inside" is one level
    // down and not counted.
    QVERIFY(!QFile::exists(tmp->filePath("no-such-folder")));
    QVERIFY(QFileInfo(tmp->filePath("taken.fnp")).isDir());
    QCOMPARE(QDir(tmp->path()).entryList(QDir::Files).size(), 0);
    // The user loses nothing by the failure: the record is unchanged and the wizard stays on the
    // page, from where saving can be tried again.
    QCOMPARE(written(rig.record), before);
    QCOMPARE(rig.currentId(), int(PageRig::SummaryPage));
}

// Pictures of pages 9 to 11 filled and of the dialog, for a run that asks for them.
void TestRegistrationPages::screenshots()
{
    // An unset variable and an empty one both skip the test, so an ordinary run writes no
    // pictures.
    if (qEnvironmentVariableIsEmpty("KD_SHOTS_DIR"))
        QSKIP("no KD_SHOTS_DIR");
    PageRig rig;
    fillRecord(rig.record, merged(goodRequisites(), {{"user1", "ООО «Ромашка»"},
                                                     {"user2", "ИНН 1234567894"},
                                                     {"address1", "г. Москва, ул. Тверская, д. 1"},
                                                     {"place1", "Магазин «Ромашка»"},
                                                     {"operator2", "Пётр Иванович"}}));
    rig.choose(
        flags({"radioButtonRegistration", "checkBoxBaseTax", "checkBoxPayAgent", "checkBoxInternetMode"}));
    rig.goTo(PageRig::UserPage);
    QVERIFY(rig.nextEnabled());
    saveShot(&rig, "page9.png");
    rig.next();
    QVERIFY(rig.nextEnabled());
    saveShot(&rig, "page10.png");

    // Opened directly from page 10's fields and with show() instead of through the button, so the
    // test goes on while the dialog stands and no driver is needed.
    TDialogRNGen dialog(rig.field("lineEditRN").toString(), rig.field("lineEditINN").toString(),
                        rig.field("lineEditNumberCR").toString(), &rig);
    dialog.show();
    // The picture is taken after the window has been exposed; before that it may not have been
    // laid out and painted.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    saveShot(&dialog, "dialogrngen.png");
    dialog.close();

    rig.next();
    // Confirmed before the shot, so that page 11 is pictured with Next open.
    rig.setField("checkBoxCheckIt", true);
    QVERIFY(rig.nextEnabled());
    saveShot(&rig, "page11.png");
}

// Makes a QApplication, which the widgets need, and runs the slots. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestRegistrationPages)
#include "tst_registrationpages.moc"
