/*
 * Exercises the settings page against a real QSettings store that is moved into a temporary
 * folder. The page's edits, boxes and slots are driven as a user would drive them, and the outcome
 * is read back through separate short-lived store objects, so a check sees what was stored and not
 * what the page remembers. Many tests build a second page or call the static accessors afterwards,
 * which stands for the next start of the program. The store is emptied before each test row, and
 * the page's static hooks are reset after it, so rows do not depend on each other. Redirecting the
 * store has to come first, because emptying it would otherwise hit real settings.
 */
#include "errorboxes.h"
#include "formprogramsettings.h"
#include "fulldisk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace
{

using Getter = QString (FormProgramSettings::*)() const;

// Ties one settings key to the edit that shows it, its length limit and the accessor that returns
// it. The fresh store, keystroke and full disk tests all run over the same table of these, so a
// new row is covered by all three.
struct TextKey
{
    const char* key;
    const char* edit;
    // Compared with the edit's own limit. It also picks the sample text: a limit of 12 or less
    // gets a ten-digit number, because a longer sample could be cut while typing.
    int maxLength;
    bool phone;
    Getter getter; // null for the address and place lines, which are read as a block
};

// The order matters in two ways. The keystroke test passes a row's index from its data function to
// its body, and the page declares its save slots in this same order, which the method order test
// samples. The keys double as test row names.
const TextKey kTextKeys[] = {
    {"Address1", "lineEditAddress1", 40, false, nullptr},
    {"Address2", "lineEditAddress2", 40, false, nullptr},
    {"Address3", "lineEditAddress3", 40, false, nullptr},
    {"Address4", "lineEditAddress4", 40, false, nullptr},
    {"Address5", "lineEditAddress5", 40, false, nullptr},
    {"Address6", "lineEditAddress6", 40, false, nullptr},
    {"Place1", "lineEditPlace1", 40, false, nullptr},
    {"Place2", "lineEditPlace2", 40, false, nullptr},
    {"Place3", "lineEditPlace3", 40, false, nullptr},
    {"Place4", "lineEditPlace4", 40, false, nullptr},
    {"Place5", "lineEditPlace5", 40, false, nullptr},
    {"Place6", "lineEditPlace6", 40, false, nullptr},
    {"Automat", "lineEditAutomatNumber", 20, false, &FormProgramSettings::getAutomat},
    {"BAPhone", "lineEditAgentPhone", 38, true, &FormProgramSettings::getBAPhone},
    {"BOPhone", "lineEditOperatorPhone", 38, true, &FormProgramSettings::getBOPhone},
    {"BOName", "lineEditOperatorName", 64, false, &FormProgramSettings::getBOName},
    {"BOINN", "lineEditOperatorINN", 12, false, &FormProgramSettings::getBOINN},
    {"BOAddress", "lineEditOperatorAddress", 256, false, &FormProgramSettings::getBOAddress},
    {"BSPhone", "lineEditAgentPhone1", 38, true, &FormProgramSettings::getBSPhone},
    {"BSOPhone", "lineEditOperatorPhone1", 38, true, &FormProgramSettings::getBSOPhone},
    {"BSOName", "lineEditOperatorName1", 64, false, &FormProgramSettings::getBSOName},
    {"BSOINN", "lineEditOperatorINN1", 12, false, &FormProgramSettings::getBSOINN},
    {"BSOAddress", "lineEditOperatorAddress1", 256, false, &FormProgramSettings::getBSOAddress},
    {"PPhone", "lineEditPayAgentPhone", 38, true, &FormProgramSettings::getPPhone},
    {"POPhone", "lineEditPayOperatorPhone", 38, true, &FormProgramSettings::getPOPhone},
    {"PSPhone", "lineEditPayAgentPhone1", 38, true, &FormProgramSettings::getPSPhone},
    {"PSOPhone", "lineEditPayOperatorPhone1", 38, true, &FormProgramSettings::getPSOPhone},
};

// The caller owns the returned object. The organization and application names must be set before
// the call, since they select the file. This constructor uses the native format and user scope,
// which is what the redirected paths in initTestCase cover.
QSettings* openStore()
{
    return new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// A missing key comes back as an invalid QVariant, while a key stored with empty text is valid.
// Tests that tell "removed" from "emptied" depend on this difference, so they check isValid()
// before converting.
QVariant stored(const QString& key)
{
    QScopedPointer<QSettings> store(openStore());
    return store->value(key);
}

// The store object is destroyed on return, and QSettings writes pending changes out at that point.
// A page built afterwards therefore starts from the new value.
void store(const QString& key, const QVariant& value)
{
    QScopedPointer<QSettings> settings(openStore());
    settings->setValue(key, value);
}

// Finds a descendant at any depth by object name and type, and does not return null, so callers
// may dereference the result at once.
template <typename T> T* child(const QWidget& page, const char* name)
{
    T* widget = page.findChild<T*>(QString::fromLatin1(name));
    // QVERIFY cannot be used here because it leaves the function with a plain return, and this one
    // has to return a pointer. Ending the whole run names the missing widget instead of crashing
    // at the caller.
    if (!widget)
        qFatal("page has no %s", name);
    return widget;
}

// The widgets that inspector mode hides.
const char* const kRegistrationWidgets[] = {
    "labelSparator1",      "groupBoxRegistration", "checkBoxPortionPrintSales", "checkBoxLastDocumentEGAIS",
    "groupBoxBankAgent",   "groupBoxBankSubAgent", "groupBoxPayAgent",          "groupBoxPaySubAgent",
    "pushButtonProviders",
};

// Builds one expected address line with the padding spelled out by the caller instead of computed,
// so the test does not repeat the page's own arithmetic. For a full line the three parts add up to
// 40: centred(20, "A", 19) is 20 + 1 + 19.
QString centred(int left, const QString& text, int right)
{
    return QString(left, QLatin1Char(' ')) + text + QString(right, QLatin1Char(' '));
}

} // namespace

// Qt Test finds these slots through the meta-object and runs the tests in declared order. A slot
// ending in _data fills the rows for the test of the same name, and init() and cleanup() run
// around every row, not just once for each test.
class tst_FormProgramSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void methodOrder();
    void freshStore();
    void textKeyStoredAtEachChange_data();
    void textKeyStoredAtEachChange();
    void programChangeIsStored();
    void checkBoxKeyStoredAndReopened_data();
    void checkBoxKeyStoredAndReopened();
    void updateModeStoredAndReopened();
    void invalidStatesResetOnOpening_data();
    void invalidStatesResetOnOpening();
    void strayStatesDoNotMakeTriState_data();
    void strayStatesDoNotMakeTriState();
    void staticAccessors_data();
    void staticAccessors();
    void printerToggles();
    void inspectorModeHidesGroupsAndTellsStack();
    void inspectorModeSurvivesRestart();
    void dataFolderCreated();
    void emptyDataFolderFallsBack();
    void folderChooser_data();
    void folderChooser();
    void longStoredTextIsCut();
    void phoneValidator();
    void storedPhoneWithLettersKept();
    void accessorsReadEditsNotStore();
    void addressBlock_data();
    void addressBlock();
    void placeText_data();
    void placeText();
    void providersButton();
    void fieldsLineUp();
    void homeNamedInAnotherEncoding();
    void fullDiskToldOnceChangeKept_data();
    void fullDiskToldOnceChangeKept();

private:
    // Lives as long as the test object and is deleted with its contents at the end. Folders that
    // tests make directly under it stay until then; only the store and dataHome are emptied
    // between rows.
    QTemporaryDir tmp;
    // Stands in for the user's data location. The default data folder is expected beneath it,
    // under the organization and application names.
    QString dataHome;
};

// Names, store paths and environment are set before the first QSettings object is made, because
// setPath() does not affect objects that already exist. The Cyrillic application name makes the
// file and folder paths go through non-ASCII encoding in all the tests.
void tst_FormProgramSettings::initTestCase()
{
    QVERIFY(tmp.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
    const QString configHome = tmp.path() + QStringLiteral("/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome);
    dataHome = tmp.path() + QStringLiteral("/data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    // Never touch the user's own store.
    QScopedPointer<QSettings> settings(openStore());
    // If this fails, Qt Test does not go on to the test functions. That matters because init()
    // clears whatever store the names lead to.
    QVERIFY2(settings->fileName().startsWith(tmp.path()), qPrintable(settings->fileName()));
}

// Gives each row an empty store and no data folder. The sync() puts the clearing into the file at
// once, and removing the folder lets a test prove that the page created it.
void tst_FormProgramSettings::init()
{
    QScopedPointer<QSettings> settings(openStore());
    settings->clear();
    settings->sync();
    QDir(dataHome).removeRecursively();
}

// Both hooks are static and outlive the page that used them. The functions installed by the tests
// capture local variables by reference, so leaving one in place would let a later page call into
// variables that no longer exist. This also runs after a failed row.
void tst_FormProgramSettings::cleanup()
{
    FormProgramSettings::setProvidersDialogFactory({});
    FormProgramSettings::setDirectoryChooser({});
}

// The stack's wiring and older code rely on the declared order of the page's own methods.
void tst_FormProgramSettings::methodOrder()
{
    // methodOffset() skips what is inherited, so the indexes below count the page's own methods
    // only. The total of 40 is 1 signal, 12 slots in the list below and 27 save slots, one for
    // each row of kTextKeys.
    const QMetaObject& mo = FormProgramSettings::staticMetaObject;
    const int offset = mo.methodOffset();
    QCOMPARE(mo.methodCount() - offset, 40);
    QCOMPARE(mo.method(offset).methodSignature(), QByteArray("signalInspectorMode(int)"));
    QCOMPARE(mo.method(offset).methodType(), QMetaMethod::Signal);
    const QByteArray expected[] = {"slotProgramSettings()",
                                   "slotInspectorModeChanged(int)",
                                   "slotPortionPrintSalesChanged(int)",
                                   "slotPrintRequisiteInvoiceChanged(int)",
                                   "slotPrintRequisiteSalesSlipChanged(int)",
                                   "slotPrintReceiptToggle(bool)",
                                   "slotPrintSlipToggle(bool)",
                                   "slotLastDocumentEGAISChanged(int)",
                                   "slotSelectPath()",
                                   "slotSaveSettings(QString)",
                                   "slotUpdateModeChanged(int)",
                                   "slotProviders()"};
    // The signal sits at the offset itself, hence the extra 1: entry 0 of the list is method 1 and
    // entry 11 is method 12.
    for (int i = 0; i < int(std::size(expected)); ++i)
    {
        QCOMPARE(mo.method(offset + 1 + i).methodSignature(), expected[i]);
        QCOMPARE(mo.method(offset + 1 + i).methodType(), QMetaMethod::Slot);
    }
    // The save slots start at 13 and follow the table, so a key's slot is 13 plus its row. Automat
    // is row 12 and gives 25, BOINN is row 16 and gives 29, and PSOPhone is row 26 and gives 39.
    // Inserting a slot in the middle shifts these numbers.
    QCOMPARE(mo.method(offset + 13).methodSignature(), QByteArray("slotSaveAddress1(QString)"));
    QCOMPARE(mo.method(offset + 25).methodSignature(), QByteArray("slotSaveAutomat(QString)"));
    QCOMPARE(mo.method(offset + 29).methodSignature(), QByteArray("slotSaveBankOperatorINN(QString)"));
    QCOMPARE(mo.method(offset + 39).methodSignature(), QByteArray("slotSavePaySubOperatorPhone(QString)"));
}

// Separates the two stages of a page's life. Construction fills the text edits and makes the data
// folder, while slotProgramSettings() opens the page and fills the boxes, the update list and the
// path. The store must still be empty between the two.
void tst_FormProgramSettings::freshStore()
{
    FormProgramSettings page;
    // Construction loads the texts but stores nothing; the data folder exists already.
    {
        QScopedPointer<QSettings> settings(openStore());
        QCOMPARE(settings->allKeys(), QStringList());
    }
    // The data location is followed by the organization and then the application name. init()
    // removed everything under dataHome, so the folder can only exist here because the constructor
    // made it.
    const QString expectedFolder = dataHome + QStringLiteral("/Quorvane/Кассадеск");
    QVERIFY(QDir(expectedFolder).exists());

    // Requisites start empty, so nothing invented reaches a fiscal document.
    for (const TextKey& key : kTextKeys)
        QCOMPARE(child<QLineEdit>(page, key.edit)->text(), QString());
    QCOMPARE(page.getAddressBlock(), QString());
    QCOMPARE(page.getPlaceText(), QString());
    QCOMPARE(page.getAutomat(), QString());

    page.slotProgramSettings();
    QCOMPARE(child<QCheckBox>(page, "checkBoxInspectorMode")->checkState(), Qt::Unchecked);
    QCOMPARE(child<QCheckBox>(page, "checkBoxPortionPrintSales")->checkState(), Qt::Unchecked);
    QCOMPARE(child<QCheckBox>(page, "checkBoxLastDocumentEGAIS")->checkState(), Qt::Unchecked);
    auto* combo = child<QComboBox>(page, "comboBoxUpdate");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("Проверять наличие обновления"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Не проверять наличие обновления"));
    // The path edit starts empty, so the first opening stores the folder it shows.
    QCOMPARE(stored(QStringLiteral("dFolder")).toString(), expectedFolder);
    QCOMPARE(FormProgramSettings::getDataFolder(), expectedFolder);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be no use, since
    // the page is not shown in this test and all of its children would count as invisible.
    QVERIFY(child<QWidget>(page, "groupBoxFolder")->isHidden());
    QVERIFY(child<QWidget>(page, "lineEditPath")->isHidden());
    QVERIFY(child<QWidget>(page, "toolButtonPath")->isHidden());
}

// Chooses a sample that each edit accepts in full, since the test expects every typed character to
// arrive. Phone edits take only a plus and digits, so theirs has a second plus in the middle. The
// samples stay in Latin characters because keyClicks() cannot send Cyrillic ones.
void tst_FormProgramSettings::textKeyStoredAtEachChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    for (int i = 0; i < int(std::size(kTextKeys)); ++i)
    {
        const TextKey& key = kTextKeys[i];
        QString typed = QStringLiteral("ul. Lenina 1");
        if (key.phone)
            typed = QStringLiteral("+79121+7495");
        else if (key.maxLength <= 12)
            typed = QStringLiteral("7707083893");
        QTest::newRow(key.key) << i << typed;
    }
}

// The first page lives in its own block, so it is gone before the second is built. The text the
// second one shows can then only have come from the store.
void tst_FormProgramSettings::textKeyStoredAtEachChange()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    const TextKey& key = kTextKeys[row];
    const QString name = QString::fromLatin1(key.key);
    {
        FormProgramSettings page;
        auto* edit = child<QLineEdit>(page, key.edit);
        QCOMPARE(edit->maxLength(), key.maxLength);
        QCOMPARE(edit->validator() != nullptr, key.phone);
        // Read after construction and before typing. It shows that filling the edit did not write
        // the key, so the values seen in the loop come from the keystrokes.
        QVERIFY(!stored(name).isValid());

        // Each keystroke stores the whole text at once.
        for (int i = 0; i < typed.size(); ++i)
        {
            // After step i both the edit and the store hold the first i + 1 characters. For
            // "+7912..." that is "+", then "+7", then "+79", so closing the program in the middle
            // of a word loses nothing.
            QTest::keyClicks(edit, typed.mid(i, 1));
            QCOMPARE(edit->text(), typed.left(i + 1));
            QCOMPARE(stored(name).toString(), typed.left(i + 1));
        }
        if (key.getter)
            QCOMPARE((page.*key.getter)(), typed);
    }
    // The next opening of the program shows and uses the stored text.
    FormProgramSettings reopened;
    QCOMPARE(child<QLineEdit>(reopened, key.edit)->text(), typed);
    if (key.getter)
        QCOMPARE((reopened.*key.getter)(), typed);
}

// setText() and clear() emit textChanged but not textEdited. This fails if the page listens only
// for user edits, which the typing tests would not notice.
void tst_FormProgramSettings::programChangeIsStored()
{
    FormProgramSettings page;
    child<QLineEdit>(page, "lineEditAddress2")->setText(QStringLiteral(" ул. Ленина, д. 1 "));
    child<QLineEdit>(page, "lineEditOperatorName1")->setText(QStringLiteral("ООО «Ромашка»"));
    // Stored unchanged: no trimming.
    QCOMPARE(stored(QStringLiteral("Address2")).toString(), QStringLiteral(" ул. Ленина, д. 1 "));
    QCOMPARE(stored(QStringLiteral("BSOName")).toString(), QStringLiteral("ООО «Ромашка»"));
    child<QLineEdit>(page, "lineEditAddress2")->clear();
    // An emptied text edit keeps its key with an empty value. The data folder behaves differently:
    // there the key is removed, as emptyDataFolderFallsBack checks.
    QVERIFY(stored(QStringLiteral("Address2")).isValid());
    QCOMPARE(stored(QStringLiteral("Address2")).toString(), QString());
}

void tst_FormProgramSettings::checkBoxKeyStoredAndReopened_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("inspector") << "checkBoxInspectorMode"
                               << "InspectorMode";
    QTest::newRow("portion") << "checkBoxPortionPrintSales"
                             << "PortionPrintSales";
    QTest::newRow("EGAIS last") << "checkBoxLastDocumentEGAIS"
                                << "Report";
}

// Stored values are Qt check states, so ticked is 2 and unticked is 0. Three clicks leave the box
// ticked, which gives the reopened page something other than the default to show.
void tst_FormProgramSettings::checkBoxKeyStoredAndReopened()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    {
        FormProgramSettings page;
        page.slotProgramSettings();
        auto* check = page.findChild<QCheckBox*>(box);
        QVERIFY(check);
        check->click();
        QCOMPARE(stored(key).toInt(), 2);
        check->click();
        QCOMPARE(stored(key).toInt(), 0);
        check->click();
        QCOMPARE(stored(key).toInt(), 2);
    }
    // Checks all three accessors, though only one box was clicked. The other two must still be 0,
    // which would fail if two boxes wrote the same key or an accessor read the wrong one.
    QCOMPARE(FormProgramSettings::getInspectorMode(), key == "InspectorMode" ? 2 : 0);
    QCOMPARE(FormProgramSettings::getPortionPrintSales(), key == "PortionPrintSales" ? 2 : 0);
    QCOMPARE(FormProgramSettings::getLastDocumentEGAIS(), key == "Report" ? 2 : 0);

    FormProgramSettings reopened;
    QCOMPARE(reopened.findChild<QCheckBox*>(box)->checkState(), Qt::Unchecked); // loaded on opening only
    reopened.slotProgramSettings();
    QCOMPARE(reopened.findChild<QCheckBox*>(box)->checkState(), Qt::Checked);
    // Setting the box during opening may run the same slot as a click does. The stored value must
    // come out of that unchanged.
    QCOMPARE(stored(key).toInt(), 2);
}

// The index in the list is itself the stored value: 0 checks for updates and 1 does not.
// Reordering the entries would change the meaning of stores that already exist.
void tst_FormProgramSettings::updateModeStoredAndReopened()
{
    {
        FormProgramSettings page;
        page.slotProgramSettings();
        child<QComboBox>(page, "comboBoxUpdate")->setCurrentIndex(1);
        QCOMPARE(stored(QStringLiteral("Update")).toInt(), 1);
        QCOMPARE(FormProgramSettings::getUpdateMode(), 1);
    }
    FormProgramSettings reopened;
    reopened.slotProgramSettings();
    QCOMPARE(child<QComboBox>(reopened, "comboBoxUpdate")->currentIndex(), 1);
    child<QComboBox>(reopened, "comboBoxUpdate")->setCurrentIndex(0);
    QCOMPARE(stored(QStringLiteral("Update")).toInt(), 0);
}

// For the three keys in the loop only 2 survives opening, and 1, 5 and -1 all become 0.
// InspectorMode and Report follow other rules, so each has its own row.
void tst_FormProgramSettings::invalidStatesResetOnOpening_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("after");
    for (const char* key : {"PortionPrintSales", "SalesSlip", "Invoice"})
    {
        QTest::addRow("%s 1", key) << key << 1 << 0;
        QTest::addRow("%s 5", key) << key << 5 << 0;
        QTest::addRow("%s -1", key) << key << -1 << 0;
        QTest::addRow("%s 2 kept", key) << key << 2 << 2;
    }
    // Not reset to 0. The EGAIS box shows any non-zero as ticked and so stores 2, same meaning.
    QTest::newRow("InspectorMode 1 kept") << "InspectorMode" << 1 << 1;
    QTest::newRow("Report 5 stays on") << "Report" << 5 << 2;
}

// The value is planted before the page exists and read twice, after construction and after
// opening, to pin down which of the two steps corrects it.
void tst_FormProgramSettings::invalidStatesResetOnOpening()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(int, after);
    store(key, value);
    FormProgramSettings page;
    QCOMPARE(stored(key).toInt(), value); // construction does not reset
    page.slotProgramSettings();
    QCOMPARE(stored(key).toInt(), after);
    if (key == "PortionPrintSales")
        QCOMPARE(child<QCheckBox>(page, "checkBoxPortionPrintSales")->checkState(),
                 after == 2 ? Qt::Checked : Qt::Unchecked);
}

// A stored 1 equals Qt::PartiallyChecked. Passing that straight to setCheckState() would switch
// the box to three states, and a user could then click it into the middle one. The page has to
// turn the number into ticked or unticked first.
void tst_FormProgramSettings::strayStatesDoNotMakeTriState_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    // The shell hides its groups only for 2; the EGAIS page reports on the last receipt for any non-zero.
    QTest::newRow("inspector 1") << "checkBoxInspectorMode"
                                 << "InspectorMode" << 1 << int(Qt::Unchecked);
    QTest::newRow("report 1") << "checkBoxLastDocumentEGAIS"
                              << "Report" << 1 << int(Qt::Checked);
}

void tst_FormProgramSettings::strayStatesDoNotMakeTriState()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(int, shown);
    store(key, value);
    FormProgramSettings page;
    page.slotProgramSettings();
    auto* check = page.findChild<QCheckBox*>(box);
    QVERIFY(!check->isTristate());
    QCOMPARE(int(check->checkState()), shown);
}

void tst_FormProgramSettings::staticAccessors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("accessor");
    QTest::addColumn<int>("expected");
    // The order must match the accessors array in staticAccessors(), where the value is used as an
    // index. The rows cast to int because the column is declared as int.
    enum
    {
        Inspector,
        Portion,
        Report,
        Invoice,
        SalesSlip,
        Printer,
        Operator,
        Update
    };
    // An empty key tells the test to store nothing, so these rows cover an accessor reading a key
    // that does not exist.
    QTest::newRow("portion missing") << "" << QVariant() << int(Portion) << 0;
    QTest::newRow("portion 2") << "PortionPrintSales" << QVariant(2) << int(Portion) << 2;
    // A settings file in text form gives numbers back as strings, so "2" has to read as 2. Text
    // that is no number converts to 0, the same as a missing key.
    QTest::newRow("portion as text") << "PortionPrintSales" << QVariant(QStringLiteral("2")) << int(Portion)
                                     << 2;
    QTest::newRow("portion unreadable")
        << "PortionPrintSales" << QVariant(QStringLiteral("x")) << int(Portion) << 0;
    QTest::newRow("inspector 2") << "InspectorMode" << QVariant(2) << int(Inspector) << 2;
    QTest::newRow("report 2") << "Report" << QVariant(2) << int(Report) << 2;
    QTest::newRow("invoice 2") << "Invoice" << QVariant(2) << int(Invoice) << 2;
    QTest::newRow("sales slip 2") << "SalesSlip" << QVariant(2) << int(SalesSlip) << 2;
    QTest::newRow("printer 1") << "Printer" << QVariant(1) << int(Printer) << 1;
    // Numbers out of range are reduced and not rejected. Operator is expected to keep the
    // remainder by 4, so 7 gives 3 and 6 gives 2. Update keeps the remainder by 2, so 3 gives 1
    // and 2 gives 0.
    QTest::newRow("operator 7") << "Operator" << QVariant(7) << int(Operator) << 3;
    QTest::newRow("operator 6") << "Operator" << QVariant(6) << int(Operator) << 2;
    QTest::newRow("update 3") << "Update" << QVariant(3) << int(Update) << 1;
    QTest::newRow("update 2") << "Update" << QVariant(2) << int(Update) << 0;
    QTest::newRow("update missing") << "" << QVariant() << int(Update) << 0;
}

void tst_FormProgramSettings::staticAccessors()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, accessor);
    QFETCH(int, expected);
    if (!key.isEmpty())
        store(key, value);
    int (*const accessors[])() = {
        &FormProgramSettings::getInspectorMode,     &FormProgramSettings::getPortionPrintSales,
        &FormProgramSettings::getLastDocumentEGAIS, &FormProgramSettings::getInvoice,
        &FormProgramSettings::getSalesSlip,         &FormProgramSettings::getPrinter,
        &FormProgramSettings::getOperator,          &FormProgramSettings::getUpdateMode,
    };
    QCOMPARE(accessors[accessor](), expected);
}

// The two printer slots share one key, and only a true argument writes: receipt stores 1 and slip
// stores 0. A false one leaves the value alone, so the order in which one button goes off and the
// other comes on does not matter.
void tst_FormProgramSettings::printerToggles()
{
    FormProgramSettings page;
    page.slotPrintReceiptToggle(true);
    QCOMPARE(stored(QStringLiteral("Printer")).toInt(), 1);
    page.slotPrintSlipToggle(false);
    QCOMPARE(stored(QStringLiteral("Printer")).toInt(), 1);
    page.slotPrintSlipToggle(true);
    QCOMPARE(stored(QStringLiteral("Printer")).toInt(), 0);
    page.slotPrintReceiptToggle(false);
    QCOMPARE(FormProgramSettings::getPrinter(), 0);

    page.slotPrintRequisiteInvoiceChanged(2);
    page.slotPrintRequisiteSalesSlipChanged(2);
    QCOMPARE(FormProgramSettings::getInvoice(), 2);
    QCOMPARE(FormProgramSettings::getSalesSlip(), 2);
    // Here the reduction takes place when writing: 3 is stored as 1, so the raw value is already
    // in range for other readers of the key.
    FormProgramSettings::setUpdateMode(3);
    QCOMPARE(stored(QStringLiteral("Update")).toInt(), 1);
}

// Puts the page in a real stack behind another widget, so that becoming the current one is a
// visible change. The stack takes ownership of both widgets, which is why the page is made with
// new and not deleted here.
void tst_FormProgramSettings::inspectorModeHidesGroupsAndTellsStack()
{
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    auto* page = new FormProgramSettings;
    stack.addWidget(page);
    // The signal carries an index that the stack accepts directly. Opening the page is expected to
    // emit it, and that alone brings the page to the front.
    connect(page, &TBaseWidget::signalShowMe, &stack, &QStackedWidget::setCurrentIndex);
    stack.show();

    page->slotProgramSettings();
    QCOMPARE(stack.currentWidget(), page);
    for (const char* name : kRegistrationWidgets)
        QVERIFY2(!child<QWidget>(*page, name)->isHidden(), name);

    // Created after the opening, so it records only what the clicks below cause. The argument is
    // the check state, first 2 and then 0.
    QSignalSpy spy(page, &FormProgramSettings::signalInspectorMode);
    auto* box = child<QCheckBox>(*page, "checkBoxInspectorMode");
    box->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(FormProgramSettings::getInspectorMode(), 2);
    for (const char* name : kRegistrationWidgets)
        QVERIFY2(child<QWidget>(*page, name)->isHidden(), name);
    // The inspector box itself and the update settings stay reachable.
    QVERIFY(!box->isHidden());
    QVERIFY(!child<QWidget>(*page, "groupBoxUpdate")->isHidden());

    box->click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 0);
    QCOMPARE(FormProgramSettings::getInspectorMode(), 0);
    for (const char* name : kRegistrationWidgets)
        QVERIFY2(!child<QWidget>(*page, name)->isHidden(), name);
}

// The spy is attached before the opening this time. A mode remembered from the last run must be
// announced once while the page opens, or whoever listens would not learn of it until the box is
// next clicked.
void tst_FormProgramSettings::inspectorModeSurvivesRestart()
{
    store(QStringLiteral("InspectorMode"), 2);
    FormProgramSettings page;
    QSignalSpy spy(&page, &FormProgramSettings::signalInspectorMode);
    page.slotProgramSettings();
    QCOMPARE(child<QCheckBox>(page, "checkBoxInspectorMode")->checkState(), Qt::Checked);
    for (const char* name : kRegistrationWidgets)
        QVERIFY2(child<QWidget>(page, name)->isHidden(), name);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(stored(QStringLiteral("InspectorMode")).toInt(), 2);
}

// Setting the folder only records the path, and asking for it creates the folder with any missing
// parents. The two existence checks around getDataFolder() show which call does it.
void tst_FormProgramSettings::dataFolderCreated()
{
    const QString nested = tmp.path() + QStringLiteral("/downloads/a/b");
    FormProgramSettings::setDataFolder(nested);
    QVERIFY(!QDir(nested).exists());
    QCOMPARE(FormProgramSettings::getDataFolder(), nested);
    QVERIFY(QDir(nested).exists());

    // A folder that cannot be made is still returned; the caller's file operation reports it.
    const QString blocked = tmp.path() + QStringLiteral("/file/sub");
    // An ordinary file takes the place of the parent folder, so creating "sub" below it must fail
    // whatever rights the user running the test has.
    QFile file(tmp.path() + QStringLiteral("/file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FormProgramSettings::setDataFolder(blocked);
    QCOMPARE(FormProgramSettings::getDataFolder(), blocked);
}

// An empty stored path counts as no path. Reading falls back to the default folder, and opening
// the page replaces the empty value with that default, so the edit and the store agree again.
void tst_FormProgramSettings::emptyDataFolderFallsBack()
{
    const QString defaultFolder = dataHome + QStringLiteral("/Quorvane/Кассадеск");
    store(QStringLiteral("dFolder"), QString());
    QCOMPARE(FormProgramSettings::getDataFolder(), defaultFolder);

    FormProgramSettings page;
    page.slotProgramSettings();
    QCOMPARE(stored(QStringLiteral("dFolder")).toString(), defaultFolder);
    // Emptying the path removes the key rather than storing a folder that means the root.
    child<QLineEdit>(page, "lineEditPath")->clear();
    QVERIFY(!stored(QStringLiteral("dFolder")).isValid());
    QCOMPARE(FormProgramSettings::getDataFolder(), defaultFolder);
}

void tst_FormProgramSettings::folderChooser_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("changes");
    // A null string is what Qt's folder dialog returns when the user cancels. The page must then
    // leave both the store and the edit alone.
    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("chosen") << tmp.path() + QStringLiteral("/chosen") << true;
}

void tst_FormProgramSettings::folderChooser()
{
    QFETCH(QString, answer);
    QFETCH(bool, changes);
    FormProgramSettings page;
    page.slotProgramSettings();
    const QString before = FormProgramSettings::getDataFolder();

    QString seenTitle;
    QString seenStart;
    QWidget* seenParent = nullptr;
    // Replaces the real dialog, which would wait for a user. The captured variables show that the
    // dialog would belong to the page and start in the folder now in use.
    FormProgramSettings::setDirectoryChooser(
        [&](QWidget* parent, const QString& title, const QString& start)
        {
            seenParent = parent;
            seenTitle = title;
            seenStart = start;
            return answer;
        });
    page.slotSelectPath();

    QCOMPARE(seenParent, &page);
    QCOMPARE(seenTitle, QStringLiteral("Обзор папок"));
    QCOMPARE(seenStart, before);
    const QString expected = changes ? answer : before;
    QCOMPARE(stored(QStringLiteral("dFolder")).toString(), expected);
    QCOMPARE(child<QLineEdit>(page, "lineEditPath")->text(), expected);
    // No step of this test creates the chosen folder, so its existence shows that the page did
    // after storing the path.
    QVERIFY(QDir(expected).exists());
}

// The edit holds 40 of the 50 characters, yet the store keeps all 50. Loading must therefore not
// save the shortened text back, although a later change of the edit does store it. The printed
// block uses the cut text, so a line cannot exceed its width.
void tst_FormProgramSettings::longStoredTextIsCut()
{
    const QString longText(50, QLatin1Char('x'));
    store(QStringLiteral("Address1"), longText);
    FormProgramSettings page;
    QCOMPARE(child<QLineEdit>(page, "lineEditAddress1")->text(), longText.left(40));
    QCOMPARE(stored(QStringLiteral("Address1")).toString(), longText);
    QCOMPARE(page.getAddressBlock(), longText.left(40));
}

void tst_FormProgramSettings::phoneValidator()
{
    FormProgramSettings page;
    auto* edit = child<QLineEdit>(page, "lineEditOperatorPhone1");
    // Refused characters are dropped one by one and do not stop the typing. From "+7a9 -b1" the a,
    // the space, the minus and the b go, leaving "+791", and only that reaches the store.
    QTest::keyClicks(edit, QStringLiteral("+7a9 -b1"));
    QCOMPARE(edit->text(), QStringLiteral("+791"));
    QCOMPARE(stored(QStringLiteral("BSOPhone")).toString(), QStringLiteral("+791"));
    edit->clear();
    // One digit more than the limit of 38, so the last keystroke has no effect.
    QTest::keyClicks(edit, QString(39, QLatin1Char('9')));
    QCOMPARE(edit->text(), QString(38, QLatin1Char('9')));
}

void tst_FormProgramSettings::storedPhoneWithLettersKept()
{
    // The validator acts on typing only; a stored value is shown and used as it is.
    store(QStringLiteral("PPhone"), QStringLiteral("tel 123"));
    FormProgramSettings page;
    QCOMPARE(page.getPPhone(), QStringLiteral("tel 123"));
}

// The store is changed behind the page's back after the edits are set. The accessors must return
// what the operator sees on screen, even when another store object has written something else.
void tst_FormProgramSettings::accessorsReadEditsNotStore()
{
    FormProgramSettings page;
    child<QLineEdit>(page, "lineEditAutomatNumber")->setText(QStringLiteral("A-17"));
    child<QLineEdit>(page, "lineEditPayOperatorPhone1")->setText(QStringLiteral("+7495"));
    store(QStringLiteral("Automat"), QStringLiteral("other"));
    store(QStringLiteral("PSOPhone"), QStringLiteral("+1"));
    QCOMPARE(page.getAutomat(), QStringLiteral("A-17"));
    QCOMPARE(page.getPSOPhone(), QStringLiteral("+7495"));
}

// Each non-empty line is centred in 40 columns and the lines follow one another with no separator.
// An odd spare column goes to the left: "A" leaves 39, split 20 and 19, and "ABC" leaves 37, split
// 19 and 18. A full line of 40 gets no padding.
void tst_FormProgramSettings::addressBlock_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    const QString e;
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    QTest::newRow("all empty") << QStringList{e, e, e, e, e, e} << QString();
    QTest::newRow("one character") << QStringList{"A", e, e, e, e, e} << centred(20, "A", 19);
    QTest::newRow("two characters") << QStringList{"AB", e, e, e, e, e} << centred(19, "AB", 19);
    QTest::newRow("three characters") << QStringList{"ABC", e, e, e, e, e} << centred(19, "ABC", 18);
    QTest::newRow("twenty characters")
        << QStringList{forty.left(20), e, e, e, e, e} << centred(10, forty.left(20), 10);
    QTest::newRow("39 characters") << QStringList{forty.left(39), e, e, e, e, e}
                                   << centred(1, forty.left(39), 0);
    QTest::newRow("40 characters") << QStringList{forty, e, e, e, e, e} << forty;
    // The empty second line takes no space, so the block is 80 characters and not 120. The first
    // line has 6 letters and leaves 34, split 17 and 17. The other has 15 characters and leaves
    // 25, split 13 and 12.
    QTest::newRow("lines 1 and 3") << QStringList{"Москва", e, "ул. Тверская, 1", e, e, e}
                                   << centred(17, "Москва", 17) + centred(13, "ул. Тверская, 1", 12);
    QTest::newRow("last line only") << QStringList{e, e, e, e, e, "Z"} << centred(20, "Z", 19);
    QTest::newRow("spaces count") << QStringList{"  A", e, e, e, e, e} << centred(19, "  A", 18);
    // A line counts as empty only when it has no characters. One holding a single space still
    // yields a full row of 40 blanks, so nothing is trimmed before the check.
    QTest::newRow("a space alone") << QStringList{" ", e, e, e, e, e} << QString(40, QLatin1Char(' '));
    QStringList six;
    QString sixExpected;
    for (int i = 1; i <= 6; ++i)
    {
        six << QString::number(i);
        sixExpected += centred(20, QString::number(i), 19);
    }
    QTest::newRow("all six") << six << sixExpected;
}

void tst_FormProgramSettings::addressBlock()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    FormProgramSettings page;
    for (int i = 0; i < 6; ++i)
        child<QLineEdit>(page, qPrintable(QStringLiteral("lineEditAddress%1").arg(i + 1)))->setText(lines[i]);
    const QString block = page.getAddressBlock();
    QCOMPARE(block, expected);
    // A reader can cut the block into rows of 40 without looking for separators. This also holds
    // for an empty block, whose size is 0.
    QCOMPARE(block.size() % 40, 0);
}

void tst_FormProgramSettings::placeText_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    const QString e;
    QTest::newRow("all empty") << QStringList{e, e, e, e, e, e} << QString();
    QTest::newRow("2 and 5") << QStringList{e, "Магазин", e, e, "касса 2", e}
                             << QStringLiteral("Магазин\nкасса 2");
    QTest::newRow("one") << QStringList{" Киоск ", e, e, e, e, e} << QStringLiteral(" Киоск ");
    QTest::newRow("all six") << QStringList{"1", "2", "3", "4", "5", "6"}
                             << QStringLiteral("1\n2\n3\n4\n5\n6");
}

void tst_FormProgramSettings::placeText()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    FormProgramSettings page;
    for (int i = 0; i < 6; ++i)
        child<QLineEdit>(page, qPrintable(QStringLiteral("lineEditPlace%1").arg(i + 1)))->setText(lines[i]);
    QCOMPARE(page.getPlaceText(), expected);
}

// The button follows whether a factory is installed when the page is built. That is why the first
// page is made without one and the second only after the hook is set.
void tst_FormProgramSettings::providersButton()
{
    {
        FormProgramSettings page;
        QVERIFY(!child<QPushButton>(page, "pushButtonProviders")->isEnabled());
        page.slotProviders(); // no dialog to show: nothing happens
    }

    QPointer<QDialog> shown;
    QWidget* seenParent = nullptr;
    int executed = 0;
    FormProgramSettings::setProvidersDialogFactory(
        [&](QWidget* parent)
        {
            seenParent = parent;
            auto* dialog = new QDialog(parent);
            connect(dialog, &QDialog::finished, [&executed] { ++executed; });
            // click() does not return until the dialog has finished. The zero timer fires inside
            // the dialog's own event loop and closes it; without the timer the test would hang
            // there.
            QTimer::singleShot(0, dialog, &QDialog::reject);
            shown = dialog;
            return dialog;
        });
    FormProgramSettings page;
    auto* button = child<QPushButton>(page, "pushButtonProviders");
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(seenParent, &page);
    QCOMPARE(executed, 1);
    // Checked with no event loop run in between, so the dialog must already be destroyed when the
    // click returns. Without that, each click would leave another dialog attached to the page
    // until the page itself went.
    QVERIFY(shown.isNull()); // deleted after its run
}

// The agent groups have separate form layouts; their fields and the automat field share one column.
void tst_FormProgramSettings::fieldsLineUp()
{
    FormProgramSettings page;
    page.resize(534, 1134);
    page.show();
    // Layouts settle their final geometry when the window is shown, so positions measured earlier
    // would not be the ones the user sees.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto leftOf = [&page](const char* name)
    {
        QWidget* edit = child<QWidget>(page, name);
        // Each edit's own x counts from its group box, and the groups are separate parents.
        // Mapping to the page gives numbers that can be compared.
        return edit->mapTo(&page, QPoint(0, 0)).x();
    };
    const int column = leftOf("lineEditAgentPhone");
    for (const char* name : {"lineEditOperatorName", "lineEditAgentPhone1", "lineEditOperatorAddress1",
                             "lineEditPayAgentPhone", "lineEditPayOperatorPhone1", "lineEditAutomatNumber"})
        QVERIFY2(leftOf(name) == column, name);
    // Nothing is squeezed: every label gets at least the width its text needs.
    for (QLabel* label : page.findChildren<QLabel*>())
        QVERIFY2(label->text().isEmpty() || label->width() >= label->minimumSizeHint().width(),
                 qPrintable(label->text()));
}

// A home folder whose name is no UTF-8 reads back through Qt with replacement characters, which
// name another folder beside it: nothing is made there.
void tst_FormProgramSettings::homeNamedInAnotherEncoding()
{
    // The folder is made with ::mkdir on raw bytes because a QString cannot carry this name
    // unchanged. Only the parent, whose name converts cleanly, is made through Qt.
    const QByteArray parent = QFile::encodeName(tmp.path() + QStringLiteral("/homes"));
    const QByteArray home = parent + "/\xcf\xf0\xee\xe4\xe0\xe2\xe5\xf6"; // "Продавец" in Windows-1251
    QVERIFY(QDir().mkpath(QFile::decodeName(parent)));
    QCOMPARE(::mkdir(home.constData(), 0700), 0);
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home);
    // With this variable unset, Qt derives the data location from HOME, which is the path under
    // test. Leaving it set would keep the odd home folder out of play.
    qunsetenv("XDG_DATA_HOME");
    {
        FormProgramSettings page;
        // Called for its side effect, since asking for the folder normally creates it. The
        // returned path does not matter here.
        FormProgramSettings::getDataFolder();
    }
    // Restored before the checks below, because a failing check leaves the function at once and
    // later tests would then run with this HOME.
    qputenv("HOME", savedHome);
    qputenv("XDG_DATA_HOME", savedData);
    // The folder Qt's reading of the name stands for, which is not the home folder.
    const QString misread = QFile::decodeName(home);
    // Confirms the premise of the test: the name must not survive the trip through QString. Under
    // a locale where it did, the next check would be about the real home folder.
    QVERIFY(QFile::encodeName(misread) != home);
    QVERIFY2(!QFileInfo::exists(misread), qPrintable(misread));
    struct stat st;
    QCOMPARE(::stat(home.constData(), &st), 0);
}

// The expected column is what the key must hold once there is room again. The typed digits suit
// every edit, the twelve-character ones included. An invalid value, as in the emptied folder row,
// means the key must be gone. Rows without typed text are driven by a click, a list choice or a
// slot call.
void tst_FormProgramSettings::fullDiskToldOnceChangeKept_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    // How the change is made: an edit typed into, a box clicked, or a slot called.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("typed");
    for (const TextKey& key : kTextKeys)
    {
        const QString typed = key.phone ? QStringLiteral("+7912") : QStringLiteral("77070");
        QTest::newRow(key.key) << key.key << QVariant(typed) << key.edit << typed;
    }
    QTest::newRow("InspectorMode") << "InspectorMode" << QVariant(2) << "checkBoxInspectorMode" << QString();
    QTest::newRow("PortionPrintSales")
        << "PortionPrintSales" << QVariant(2) << "checkBoxPortionPrintSales" << QString();
    QTest::newRow("Report") << "Report" << QVariant(2) << "checkBoxLastDocumentEGAIS" << QString();
    QTest::newRow("Update") << "Update" << QVariant(1) << "comboBoxUpdate" << QString();
    QTest::newRow("dFolder") << "dFolder" << QVariant("/srv/kassa") << "slotSaveSettings"
                             << "/srv/kassa";
    QTest::newRow("dFolder emptied") << "dFolder" << QVariant() << "slotSaveSettings" << QString();
    QTest::newRow("Invoice") << "Invoice" << QVariant(2) << "slotPrintRequisiteInvoiceChanged" << QString();
    QTest::newRow("SalesSlip") << "SalesSlip" << QVariant(2) << "slotPrintRequisiteSalesSlipChanged"
                               << QString();
    QTest::newRow("Printer") << "Printer" << QVariant(1) << "slotPrintReceiptToggle" << QString();
}

// Each write of the page on a full disk: told once, naming the file and why; the change stays on
// screen and reaches the file with the next save once there is room.
void tst_FormProgramSettings::fullDiskToldOnceChangeKept()
{
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QString, widget);
    QFETCH(QString, typed);
    const QString folder = tmp.path() + QStringLiteral("/config/Quorvane");
    // Declared before the page, so it is destroyed after it and the file system is still there if
    // the page touches the store on its way out.
    FullDisk disk;
    QString why;
    if (!disk.mount(folder, why))
        QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + why));
    // Makes the settings file on the newly mounted file system while there is still room. It hides
    // whatever the folder held before, and the full disk case should be about changing an existing
    // file.
    store(QStringLiteral("interface"), 1);
    const QString file = QScopedPointer<QSettings>(openStore())->fileName();
    QVERIFY(file.startsWith(folder));

    ErrorBoxes boxes;
    FormProgramSettings page;
    page.slotProgramSettings();
    // Taken after the opening, which may itself write, for example the default data folder.
    // Filling the disk comes after that too, so the first write that fails is the change under
    // test.
    const QVariant before = stored(key);
    QVERIFY(disk.fill());

    QLineEdit* edit = page.findChild<QLineEdit*>(widget);
    // The widget column is tried as an edit, a check box and a list in turn, and only then read as
    // a slot name. Slots taking an int are called by name with 2, the value of a ticked box.
    if (edit)
        QTest::keyClicks(edit, typed);
    else if (auto* box = page.findChild<QCheckBox*>(widget))
        box->click();
    else if (auto* combo = page.findChild<QComboBox*>(widget))
        combo->setCurrentIndex(1);
    else if (widget == "slotSaveSettings")
        page.slotSaveSettings(typed);
    else if (widget == "slotPrintReceiptToggle")
        page.slotPrintReceiptToggle(true);
    else
        QVERIFY(QMetaObject::invokeMethod(&page, qPrintable(widget), Q_ARG(int, 2)));

    // Typing "77070" makes five failing writes, one for each key press, but only one box may
    // appear.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.boxes.first().text.startsWith(
                 QStringLiteral("Не удалось сохранить файл настроек «%1»: Недостаточно места на диске")
                     .arg(QDir::toNativeSeparators(file))),
             qPrintable(boxes.texts()));
    // The box must belong to the page, so that it appears over the window where the change was
    // made.
    QCOMPARE(boxes.boxes.first().owner, static_cast<QObject*>(&page));
    if (edit)
        QCOMPARE(edit->text(), typed);
    // The store reads as the file does, not as a cache that a later store object would save.
    QCOMPARE(stored(key), before);

    // A further change on the full disk is not told again.
    QLineEdit* other =
        child<QLineEdit>(page, key == "Automat" ? "lineEditAddress1" : "lineEditAutomatNumber");
    // A different edit from the one under test: the Automat row uses the first address line, and
    // the others use the automat number. Otherwise this typing would overwrite the change that is
    // being followed.
    QTest::keyClicks(other, QStringLiteral("7"));
    QCOMPARE(boxes.count(), 1);

    // Room again: the next save takes both changes along.
    disk.free();
    // This single key press is the only save after room returns. It must bring along the earlier
    // change to the tested key and the "7" typed while the disk was full, so the other edit's key
    // ends up as "78".
    QTest::keyClicks(other, QStringLiteral("8"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(stored(key), expected);
    QCOMPARE(stored(other == child<QLineEdit>(page, "lineEditAutomatNumber") ? QStringLiteral("Automat")
                                                                             : QStringLiteral("Address1"))
                 .toString(),
             other->text());
    // Only rows that typed into an edit have text to compare on a new page. Boxes, lists and slots
    // are covered by the stored value above.
    if (edit && edit != other)
    {
        FormProgramSettings reopened;
        QCOMPARE(child<QLineEdit>(reopened, qPrintable(widget))->text(), typed);
    }
}

// Builds the application object before the test object runs, which the widgets need. The moc
// output is included below because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(tst_FormProgramSettings)
#include "tst_formprogramsettings.moc"
