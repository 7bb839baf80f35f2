// The registration pages from the import source to the agent kinds, in a wizard of their own:
// which sources each phase offers and what each leaves in the record, the reasons of a
// re-registration, and how the work-mode, taxation and agent pages show the record and decide
// whether the user may go on.
#include "errorboxes.h"
#include "filedialogs.h"
#include "registrationpage5_0.h"
#include "registrationpage5_01.h"
#include "registrationpage5_1.h"
#include "registrationpage5_11.h"
#include "registrationpage5_12.h"
#include "registrationparametersfile.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWizard>
#include <QtTest>

namespace
{
// Not a value that filled() produces ("sn-value"), so a test can tell whether the record's serial
// number came from the wizard or from a file.
const QString SerialNumber = QStringLiteral("00161803");

// The operation page as far as the registration pages see it: the three registration choices
// under their field names.
class ChoicePage : public QWizardPage
{
public:
    ChoicePage()
    {
        auto* layout = new QVBoxLayout(this);
        // Iterates over the addresses of the members, so the new buttons land in the members
        // themselves. Sharing one parent makes the radio buttons exclusive: checking one unchecks
        // the others.
        for (QRadioButton** button : {&registration, &withReplacement, &withoutReplacement})
        {
            *button = new QRadioButton(this);
            layout->addWidget(*button);
        }
        registration->setChecked(true);
        // The registration pages look the operation up by these field names, so the strings must
        // match theirs exactly.
        registerField(QStringLiteral("radioButtonRegistration"), registration);
        registerField(QStringLiteral("radioButtonChangeParametrsWithReplacementFN"), withReplacement);
        registerField(QStringLiteral("radioButtonChangeParametrsWithoutReplacementFN"), withoutReplacement);
    }
    // Fixed, so page 4 follows whichever operation is chosen; the branching under test happens
    // from page 4 on.
    int nextId() const override { return 4; }

    // Public so that choose() can check them directly. The page is their parent and deletes them.
    QRadioButton* registration = nullptr;
    QRadioButton* withReplacement = nullptr;
    QRadioButton* withoutReplacement = nullptr;
};

// The wizard with what the operation page read: a phase, a serial number, and registration
// values "in the ФН" that the import copies as the operation page does (not "ffd", "fsa", "fmt").
class PagesWizard : public QWizard, public TWizardAccessors
{
public:
    // The ids 3 to 9 are part of the tests: the pages' own nextId() results are compared with
    // them, so renumbering here breaks the expectations.
    PagesWizard()
    {
        setPage(3, choice = new ChoicePage);
        setPage(4, new RegistrationPage5_0(this));
        setPage(5, new RegistrationPage5_01);
        setPage(6, new RegistrationPage5_1(this));
        setPage(7, new RegistrationPage5_11(this));
        setPage(8, new RegistrationPage5_12(this));
        // A plain page at the end, so that page 8 has somewhere to go and its Next button can be
        // tested.
        setPage(9, new QWizardPage);
        setStartId(3);
        // The pages hide and show this button as they are entered; without the option there would
        // be nothing visible to check on page 3.
        setOption(QWizard::HaveCustomButton1, true);
    }

    // The accessors answer with fixed values or do nothing, except registrationParameters(),
    // phaseFN() and importFromFN(), which work on the public members that the tests set.
    bool startDeviceSearch() override { return false; }
    QString foundDeviceInfo(int) const override { return QString(); }
    quint8 interfaceType() const override { return 1; }
    void takeSelectedDevice() override {}
    void connectSelectedDevice() override {}
    void unbindInterface() override {}
    // A reference, so what the pages write lands in the same object that the tests fill beforehand
    // and inspect afterwards.
    TRegistrationParameters& registrationParameters() override { return record; }
    quint8 phaseFN() const override { return phase; }
    QString serialNumber() const override { return SerialNumber; }
    QString numberFN() const override { return QString(); }
    quint8 registrationsMade() const override { return 0; }
    quint8 workModes() const override { return 0; }
    time_t firstDocumentDateTime() const override { return 0; }
    time_t lastDocumentDateTime() const override { return 0; }
    quint32 lastDocumentNumber() const override { return 0; }
    QString addressOFD() const override { return QString(); }
    quint16 portOFD() const override { return 0; }
    quint16 unsentMessageCount() const override { return 0; }
    // Goes through JSON to replace the whole record with inFN apart from three keys. These are
    // taken from the record before read() overwrites it: with fsa true in the record and false in
    // inFN, it stays true. A test that wants one of the three set must therefore set it in record,
    // not in inFN.
    void importFromFN() override
    {
        ++imports;
        QJsonObject json;
        inFN.write(json);
        json.insert(QStringLiteral("ffd"), record.ffd());
        json.insert(QStringLiteral("fsa"), record.severalAutomates());
        json.insert(QStringLiteral("fmt"), record.mobileTraiding());
        record.read(json);
    }

    ChoicePage* choice = nullptr;
    quint8 phase = 1;
    TRegistrationParameters record;
    TRegistrationParameters inFN;
    // Lets a test show that no import was made, which the resulting values alone might not prove.
    int imports = 0;
};

// Turns the record into its saved form, so that one comparison covers all the fields it writes and
// a mismatch in any of them fails the test.
QJsonObject written(const TRegistrationParameters& record)
{
    QJsonObject json;
    record.write(json);
    return json;
}

// Something in every field.
TRegistrationParameters filled(int ffd)
{
    QJsonObject json;
    json.insert(QStringLiteral("ffd"), ffd);
    // Bit masks with several bits set and others clear: 0x2D is 1 + 4 + 8 + 32, 0x12 is 2 + 16,
    // and 0x44 is 4 + 64.
    json.insert(QStringLiteral("mode"), 0x2D);
    json.insert(QStringLiteral("taxation"), 0x12);
    json.insert(QStringLiteral("agent"), 0x44);
    for (const char* key : {"fe", "fg", "fl", "fsa", "fmt"})
        json.insert(QLatin1String(key), true);
    // Each text's value is derived from its own key, for example "user3-value", so two fields
    // mixed up while saving or loading would show as a difference.
    QStringList texts{"machine", "rn", "inn", "sn", "site", "ofd", "innofd", "email", "oinn"};
    for (int i = 1; i <= 6; ++i)
        texts << QStringLiteral("user%1").arg(i) << QStringLiteral("address%1").arg(i)
              << QStringLiteral("place%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        texts << QStringLiteral("operator%1").arg(i);
    for (const QString& key : texts)
        json.insert(key, key + QStringLiteral("-value"));
    TRegistrationParameters record;
    record.read(json);
    return record;
}

enum class Operation
{
    Registration,
    WithReplacement,
    WithoutReplacement
};
} // namespace
// QTest::addColumn and QFETCH carry the enum in a QVariant, which needs this declaration. It has
// to stand at global scope, after the enum and before its first use as a column type.
Q_DECLARE_METATYPE(Operation)

class TestSourcePages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sourcesAndNextPage_data();
    void sourcesAndNextPage();
    void noImportKeepsOnlyWhatTheFNCannotGive();
    void fnSourceGoneWithTheFN();
    void fileSource_data();
    void fileSource();
    void reasons_data();
    void reasons();
    void workModesShowTheRecord_data();
    void workModesShowTheRecord();
    void workModeRules();
    void taxation_data();
    void taxation();
    void agents_data();
    void agents();

private:
    void choose(Operation operation);
    // From the operation page to the work modes, through the ФН source (phase 3).
    void toWorkModes(const TRegistrationParameters& inFN);
    // Looks a widget up by object name within one page. findChild() returns null when the name or
    // the type does not match, and callers dereference the result at once, so renaming a widget on
    // a page crashes the test instead of failing it.
    template <typename T> T* on(int id, const char* name) const
    {
        return wizard->page(id)->findChild<T*>(QLatin1String(name));
    }
    // The wizard keeps this button in step with the current page's isComplete(), so it tells
    // whether the page lets the user go on.
    bool nextEnabled() const { return wizard->button(QWizard::NextButton)->isEnabled(); }
    QString writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<PagesWizard> wizard;
    // Replaced in init(), so the files of one case remain until the next case starts.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestSourcePages::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    wizard.reset(new PagesWizard);
    // Showing the wizard makes it enter its start page; until then there is no current page. It is
    // also needed by the isVisible() checks, which are false for any widget whose window is not
    // shown.
    wizard->show();
    QCOMPARE(wizard->currentId(), 3);
}

void TestSourcePages::cleanup()
{
    wizard.reset();
}

// Meant for page 3, where the operation is still open. Checking one button unchecks the other two,
// so a later call replaces an earlier choice.
void TestSourcePages::choose(Operation operation)
{
    QRadioButton* button = operation == Operation::Registration      ? wizard->choice->registration
                           : operation == Operation::WithReplacement ? wizard->choice->withReplacement
                                                                     : wizard->choice->withoutReplacement;
    button->setChecked(true);
}

void TestSourcePages::toWorkModes(const TRegistrationParameters& inFN)
{
    // The phase and the values must be in place before next(), because page 4 decides on entry
    // whether to offer the ФН as a source, and leaving it makes the import.
    wizard->phase = 3;
    wizard->inFN = inFN;
    wizard->next();
    on<QRadioButton>(4, "radioButtonImportFN")->setChecked(true);
    wizard->next();
    // Page 5 is skipped because the operation is still the default, registration. A caller that
    // chose a re-registration first would fail here.
    QCOMPARE(wizard->currentId(), 6);
}

// Returns an empty path on failure. The file is closed when the QFile goes out of scope, so it is
// complete on disk when the caller uses the path. Empty bytes are fine: 0 written equals size 0,
// and an empty file is left behind.
QString TestSourcePages::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// ---- page 4: the source

void TestSourcePages::sourcesAndNextPage_data()
{
    // The phase decides whether the ФН is offered (3 and 7 yes, 0 and 1 no), and the operation
    // decides the next page: 6 for a registration, 5 for a re-registration, which has reasons to
    // state.
    QTest::addColumn<int>("phase");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("fromFN");
    QTest::addColumn<int>("next");
    QTest::newRow("phase 1, registration") << 1 << Operation::Registration << false << 6;
    QTest::newRow("phase 1, with replacement") << 1 << Operation::WithReplacement << false << 5;
    QTest::newRow("phase 0") << 0 << Operation::Registration << false << 6;
    QTest::newRow("phase 3, without replacement") << 3 << Operation::WithoutReplacement << true << 5;
    QTest::newRow("phase 7") << 7 << Operation::Registration << true << 6;
}

void TestSourcePages::sourcesAndNextPage()
{
    QFETCH(int, phase);
    QFETCH(Operation, operation);
    QFETCH(bool, fromFN);
    QFETCH(int, next);

    // Set while page 3 is still current, so that page 4 sees this phase when it is first entered.
    wizard->phase = quint8(phase);
    choose(operation);
    QVERIFY(wizard->button(QWizard::CustomButton1)->isVisible());
    wizard->next();
    QCOMPARE(wizard->currentId(), 4);
    QVERIFY(!wizard->button(QWizard::CustomButton1)->isVisible());
    QCOMPARE(on<QRadioButton>(4, "radioButtonImportFN")->isVisible(), fromFN);
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isVisible());
    // Importing nothing is the choice on the first visit, whether or not the ФН is offered.
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());

    // Back to the operation page brings "Обновить" back and keeps the choice.
    on<QRadioButton>(4, "radioButtonImportFile")->setChecked(true);
    // QWizard calls cleanupPage() on the page being left backwards, and its default resets the
    // registered fields. Keeping the choice across this step is therefore not a matter of course.
    wizard->back();
    QCOMPARE(wizard->currentId(), 3);
    QVERIFY(wizard->button(QWizard::CustomButton1)->isVisible());
    wizard->next();
    QVERIFY(!wizard->button(QWizard::CustomButton1)->isVisible());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFile")->isChecked());

    // Set back to no import, since leaving with the file source would ask for a file.
    on<QRadioButton>(4, "radioButtonImportNone")->setChecked(true);
    wizard->next();
    QCOMPARE(wizard->currentId(), next);
}

// Starts with a record full of old values and leaves page 4 with its default choice. Everything
// must be emptied except the three values the import from the ФН does not supply either, and the
// serial number, which comes from the wizard.
void TestSourcePages::noImportKeepsOnlyWhatTheFNCannotGive()
{
    wizard->record = filled(4);
    wizard->next();
    wizard->next();
    QCOMPARE(wizard->currentId(), 6);
    QCOMPARE(wizard->imports, 0);

    // Built from a blank record, so a field missing from the list below is expected to be at its
    // default: the old "inn-value", for instance, must be gone.
    TRegistrationParameters expected;
    QJsonObject json = written(expected);
    json.insert(QStringLiteral("ffd"), 4);
    json.insert(QStringLiteral("fsa"), true);
    json.insert(QStringLiteral("fmt"), true);
    json.insert(QStringLiteral("sn"), SerialNumber);
    QCOMPARE(written(wizard->record), json);
}

void TestSourcePages::fnSourceGoneWithTheFN()
{
    // The ФН chosen while a registered ФН was read ...
    wizard->phase = 3;
    wizard->inFN = filled(0);
    choose(Operation::WithoutReplacement);
    wizard->next();
    on<QRadioButton>(4, "radioButtonImportFN")->setChecked(true);
    wizard->back();
    // ... and a new one read since: nothing of the ФН is offered or taken.
    wizard->phase = 1;
    choose(Operation::WithReplacement);
    wizard->next();
    // isHidden() asks about the button itself, whereas isVisible() would also be false because of
    // a hidden parent.
    QVERIFY(on<QRadioButton>(4, "radioButtonImportFN")->isHidden());
    // Hiding is not enough: a hidden button that stayed checked would still select the import when
    // the user goes on.
    QVERIFY(!on<QRadioButton>(4, "radioButtonImportFN")->isChecked());
    QVERIFY(on<QRadioButton>(4, "radioButtonImportNone")->isChecked());
    wizard->next();
    QCOMPARE(wizard->currentId(), 5);
    QCOMPARE(wizard->imports, 0);
    // An import would have left "inn-value" here.
    QCOMPARE(wizard->record.inn(), QString());
    QCOMPARE(wizard->record.serialNumber(), SerialNumber);
}

void TestSourcePages::fileSource_data()
{
    QTest::addColumn<QString>("file"); // "" cancels the dialog
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("boxTitle");

    // Differs from the record the test starts with in ffd, 5 against 2, which is how a load is
    // told from an untouched record.
    TRegistrationParameters saved = filled(5);
    QTest::newRow("a parameter file") << "kkt.fnp" << registrationParametersBytes(saved) << true << "";
    QTest::newRow("cancelled") << "" << QByteArray() << false << "";
    QTest::newRow("missing") << "missing.fnp" << QByteArray() << false << "Ошибка открытия файла.";
    // The right content in the wrong form: the file must hold Qt's binary JSON, not text.
    QTest::newRow("plain JSON text") << "text.fnp" << QJsonDocument(written(saved)).toJson() << false
                                     << "Ошибка чтения файла";
    QTest::newRow("empty") << "empty.fnp" << QByteArray("") << false << "Ошибка чтения файла";
    // Readable as binary JSON, but its top level is an array where the record needs an object.
    QTest::newRow("binary JSON array")
        << "array.fnp" << QJsonDocument(QJsonArray{1, 2}).toBinaryData() << false << "Ошибка чтения файла";
    // Half of a good file, so it begins correctly and must still be refused as a whole.
    QByteArray damaged = registrationParametersBytes(saved);
    damaged.truncate(damaged.size() / 2);
    QTest::newRow("cut short") << "short.fnp" << damaged << false << "Ошибка чтения файла";
}

// One path through page 4 for good files, bad files and a cancelled dialog. A load moves on;
// everything else must leave both the page and the record as they were.
void TestSourcePages::fileSource()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(QString, boxTitle);

    QString path;
    // The missing file gets a path but is never created. An empty path is what a cancelled dialog
    // returns, so it has to come from an empty name alone.
    if (!file.isEmpty())
        path = file == QLatin1String("missing.fnp") ? dir->filePath(file) : writeFile(file, bytes);
    // Both helpers must exist before the next() that opens the dialog: one supplies the answer
    // queued below, the other collects the message boxes, so no modal window waits for a user.
    ErrorBoxes boxes;
    FileDialogs dialogs;
    dialogs.answers << path;
    wizard->record = filled(2);
    // Taken before the wizard moves, to compare with after a failed load.
    const QJsonObject before = written(wizard->record);

    wizard->phase = 3;
    wizard->next();
    on<QRadioButton>(4, "radioButtonImportFile")->setChecked(true);
    wizard->next();

    // Asked exactly once, with no suggested name; a failed load does not bring the dialog up again
    // by itself.
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(dialogs.asked.first().title, QStringLiteral("Открытие файла параметров регистрации ККТ"));
    QCOMPARE(dialogs.asked.first().filter,
             QStringLiteral("Параметры регистрации ККТ (*.fnp);;Все файлы (*)"));
    QCOMPARE(dialogs.asked.first().name, QString());
    if (loaded)
    {
        QCOMPARE(wizard->currentId(), 6);
        // The record equals the file in full. That includes the serial number: the file's
        // "sn-value" stands and is not replaced by the wizard's, unlike when nothing is imported.
        QCOMPARE(written(wizard->record), QJsonObject(QJsonDocument::fromBinaryData(bytes).object()));
        QCOMPARE(wizard->record.ffd(), 5);
        QCOMPARE(boxes.count(), 0);
        return;
    }
    QCOMPARE(wizard->currentId(), 4);
    QCOMPARE(written(wizard->record), before);
    // Cancelling is not an error and shows no box; each real failure shows one.
    QCOMPARE(boxes.count(), boxTitle.isEmpty() ? 0 : 1);
    if (!boxTitle.isEmpty())
    {
        QCOMPARE(boxes.boxes.first().title, boxTitle);
        QCOMPARE(boxes.boxes.first().icon, TError::BoxIcon::Information);
        QVERIFY(!boxes.boxes.first().text.isEmpty());
    }
}

// ---- page 5: the reasons

void TestSourcePages::reasons_data()
{
    // Replacing the ФН is not for the user to tick: the operation chosen on page 3 decides both
    // whether the box is shown and whether it is checked.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("replaceShown");
    QTest::addColumn<bool>("replaceChecked");
    QTest::newRow("with replacement") << Operation::WithReplacement << true << true;
    QTest::newRow("without replacement") << Operation::WithoutReplacement << false << false;
}

void TestSourcePages::reasons()
{
    QFETCH(Operation, operation);
    QFETCH(bool, replaceShown);
    QFETCH(bool, replaceChecked);

    choose(operation);
    wizard->next();
    wizard->next();
    QCOMPARE(wizard->currentId(), 5);
    QCheckBox* replaceFN = on<QCheckBox>(5, "checkBoxReplaceFN");
    QCOMPARE(replaceFN->isVisible(), replaceShown);
    // Disabled in both cases, so the reason cannot contradict the operation.
    QVERIFY(!replaceFN->isEnabled());
    // Read as a wizard field because that is how later pages get it; it must be false, not just
    // hidden, when the ФН stays.
    QCOMPARE(wizard->field(QStringLiteral("checkBoxReplaceFN")).toBool(), replaceChecked);
    for (const char* name : {"checkBoxReplaceOFD", "checkBoxChangeUserRecvizit", "checkBoxChangeSetup"})
    {
        QVERIFY(on<QCheckBox>(5, name)->isVisible());
        QVERIFY(on<QCheckBox>(5, name)->isEnabled());
        QVERIFY(!on<QCheckBox>(5, name)->isChecked());
    }
    // No reason at all: the user may still go on.
    QVERIFY(nextEnabled());
    on<QCheckBox>(5, "checkBoxChangeSetup")->setChecked(true);
    wizard->next();
    QCOMPARE(wizard->currentId(), 6);
    QVERIFY(wizard->field(QStringLiteral("checkBoxChangeSetup")).toBool());
}

// ---- page 6: work modes

void TestSourcePages::workModesShowTheRecord_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fsa");
    QTest::addColumn<QString>("machine");
    // Checked boxes as C(rypto) O(ffline) S(ervice) B(SO) I(nternet) A(utomat) s(everal).
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("severalShown");
    QTest::addColumn<bool>("numberShown");
    QTest::addColumn<bool>("complete");

    QTest::newRow("nothing") << 0 << false << ""
                             << "" << false << false << true;
    // Mode 3 has both bits, 1 for encryption and 2 for autonomy, but the boxes exclude each other,
    // and autonomy wins.
    QTest::newRow("encryption and autonomous") << 3 << false << ""
                                               << "O" << false << false << true;
    QTest::newRow("encryption") << 1 << false << ""
                                << "C" << false << false << true;
    // 0x38 is 8 + 16 + 32, one bit for each of the three boxes.
    QTest::newRow("service, BSO, internet") << 0x38 << false << ""
                                            << "SBI" << false << false << true;
    QTest::newRow("automat with its number") << 4 << false << "A-17"
                                             << "A" << true << true << true;
    // The one row that blocks Next: automatic mode, a single automat and no number.
    QTest::newRow("automat without a number") << 4 << false << ""
                                              << "A" << true << true << false;
    // One of several needs no number, so the field disappears and the page is complete without it.
    QTest::newRow("one of several automats") << 4 << true << ""
                                             << "As" << true << false << true;
    // The flag from the record has no effect unless automatic mode is on; the box is then hidden
    // and unchecked.
    QTest::newRow("several without automatic mode") << 0 << true << ""
                                                    << "" << false << false << true;
    QTest::newRow("a number without automatic mode") << 0 << false << "A-17"
                                                     << "" << false << false << true;
    // Bits 64 and 128 have no box and must not disturb the others.
    QTest::newRow("upper bits") << 0xC0 << false << ""
                                << "" << false << false << true;
}

void TestSourcePages::workModesShowTheRecord()
{
    QFETCH(int, mode);
    QFETCH(bool, fsa);
    QFETCH(QString, machine);
    QFETCH(QString, checked);
    QFETCH(bool, severalShown);
    QFETCH(bool, numberShown);
    QFETCH(bool, complete);

    TRegistrationParameters inFN;
    inFN.setMode(quint8(mode));
    inFN.setAutomatNumber(machine);
    inFN.setSaleOfExcisableGoods(true);
    inFN.setFlagOfLottery(true);
    // Set in the record and not in inFN, because importFromFN() keeps the record's own values for
    // these two.
    wizard->record.setSeveralAutomates(fsa);
    wizard->record.setMobileTraiding(true);
    toWorkModes(inFN);
    QVERIFY(!wizard->button(QWizard::CustomButton1)->isVisible());

    const QList<QPair<char, const char*>> boxes{
        {'C', "checkBoxCryptoMode"},           {'O', "checkBoxOfflineMode"},
        {'S', "checkBoxUseServiceSectorMode"}, {'B', "checkBoxBSOMode"},
        {'I', "checkBoxInternetMode"},         {'A', "checkBoxAutomatMode"},
        {'s', "checkBoxSeveralAutomates"}};
    QString seen;
    // The order of the list fixes the order of the letters, so the expected strings must follow
    // it: "SBI", not "BIS".
    for (const auto& box : boxes)
        if (wizard->field(QLatin1String(box.second)).toBool())
            seen += QLatin1Char(box.first);
    QCOMPARE(seen, checked);
    QCOMPARE(on<QCheckBox>(6, "checkBoxSeveralAutomates")->isVisible(), severalShown);
    QCOMPARE(on<QLineEdit>(6, "lineEditAutomatNumber")->isVisible(), numberShown);
    QCOMPARE(on<QWidget>(6, "labelAutomatNumber")->isVisible(), numberShown);
    // Shown or not, the number is the record's.
    QCOMPARE(wizard->field(QStringLiteral("lineEditAutomatNumber")).toString(), machine);
    QCOMPARE(nextEnabled(), complete);
    // The first two came through the import and the third from the record. The gambling flag was
    // never set, so it must read false.
    for (const char* flag :
         {"checkBoxSaleOfExcisableGoods", "checkBoxFlagOfLottery", "checkBoxMobileTraiding"})
        QVERIFY(wizard->field(QLatin1String(flag)).toBool());
    QVERIFY(!wizard->field(QStringLiteral("checkBoxFlagOfGambling")).toBool());
}

void TestSourcePages::workModeRules()
{
    TRegistrationParameters inFN;
    // The mode stays 0, so the page opens with the number hidden but kept, which the
    // automatic-mode steps below depend on.
    inFN.setAutomatNumber(QStringLiteral("A-17"));
    toWorkModes(inFN);
    QCheckBox* crypto = on<QCheckBox>(6, "checkBoxCryptoMode");
    QCheckBox* offline = on<QCheckBox>(6, "checkBoxOfflineMode");
    QCheckBox* automat = on<QCheckBox>(6, "checkBoxAutomatMode");
    QCheckBox* several = on<QCheckBox>(6, "checkBoxSeveralAutomates");
    QLineEdit* number = on<QLineEdit>(6, "lineEditAutomatNumber");
    QCOMPARE(number->maxLength(), 20);
    QCOMPARE(automat->text(), QStringLiteral("Автоматический режим") + QString(49, QLatin1Char(' ')));

    // Encryption and autonomous mode exclude each other; both may be off.
    crypto->click();
    offline->click();
    QVERIFY(offline->isChecked());
    QVERIFY(!crypto->isChecked());
    crypto->click();
    QVERIFY(crypto->isChecked());
    QVERIFY(!offline->isChecked());
    crypto->click();
    QVERIFY(!crypto->isChecked());
    QVERIFY(!offline->isChecked());

    // Automatic mode brings back the number kept while hidden.
    automat->click();
    QVERIFY(several->isVisible());
    QVERIFY(number->isVisible());
    QCOMPARE(number->text(), QStringLiteral("A-17"));
    QVERIFY(nextEnabled());
    // Completeness has to follow each edit of the number, so it is checked after clearing it and
    // again after a single typed digit.
    number->clear();
    QVERIFY(!nextEnabled());
    QTest::keyClick(number, Qt::Key_7);
    QVERIFY(nextEnabled());
    number->clear();
    // One of several: no number asked for.
    several->click();
    QVERIFY(!number->isVisible());
    QVERIFY(!on<QWidget>(6, "labelAutomatNumber")->isVisible());
    QVERIFY(nextEnabled());
    // The number was cleared before, so asking for it again blocks Next at once.
    several->click();
    QVERIFY(number->isVisible());
    QVERIFY(!nextEnabled());
    // Off again: the several-automats box goes unchecked with the number.
    several->click();
    automat->click();
    QVERIFY(!several->isChecked());
    QVERIFY(!several->isVisible());
    QVERIFY(!number->isVisible());
    QVERIFY(nextEnabled());
    wizard->next();
    QCOMPARE(wizard->currentId(), 7);
    QVERIFY(!wizard->field(QStringLiteral("checkBoxSeveralAutomates")).toBool());
}

// ---- pages 7 and 8

void TestSourcePages::taxation_data()
{
    // Bit n of the value belongs to the nth box of the page, counted from the lowest: 0x12 is 2 +
    // 16, the second and the fifth. 0xFF also sets 64 and 128, which have no box.
    QTest::addColumn<int>("taxation");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("none") << 0 << QStringList{};
    QTest::newRow("ОСН") << 0x01 << QStringList{"checkBoxBaseTax"};
    QTest::newRow("УСН доход, ЕСХН") << 0x12
                                     << QStringList{"checkBoxSimplifiedTaxIncome",
                                                    "checkBoxSingleTaxAgricurtual"};
    QTest::newRow("all and above") << 0xFF << QStringList{"checkBoxBaseTax",
                                                          "checkBoxSimplifiedTaxIncome",
                                                          "checkBoxSimplifiedTaxIncomeMinusExpenses",
                                                          "checkBoxSingleTax",
                                                          "checkBoxSingleTaxAgricurtual",
                                                          "checkBoxPatentTax"};
}

void TestSourcePages::taxation()
{
    QFETCH(int, taxation);
    QFETCH(QStringList, checked);

    TRegistrationParameters inFN;
    inFN.setTaxation(quint8(taxation));
    toWorkModes(inFN);
    wizard->next();
    QCOMPARE(wizard->currentId(), 7);
    QVERIFY(!wizard->button(QWizard::CustomButton1)->isVisible());
    // The cast is sound as long as PagesWizard puts this class at id 7. boxes() pairs each check
    // box with further data, and the box's object name doubles as its field name.
    auto* page = static_cast<RegistrationPage5_11*>(wizard->page(7));
    QStringList seen;
    for (const auto& box : page->boxes())
        if (wizard->field(box.first->objectName()).toBool())
            seen << box.first->objectName();
    QCOMPARE(seen, checked);
    // At least one taxation system is required, so only the row without any blocks Next.
    QCOMPARE(nextEnabled(), !checked.isEmpty());
    if (checked.isEmpty())
    {
        // Any one system will do.
        page->boxes().at(5).first->click();
        QVERIFY(nextEnabled());
        page->boxes().at(5).first->click();
        QVERIFY(!nextEnabled());
        page->boxes().at(0).first->click();
    }
    wizard->next();
    QCOMPARE(wizard->currentId(), 8);
}

void TestSourcePages::agents_data()
{
    // Seven kinds on the bits from 1 to 64: 0x44 is 4 + 64, the third and the seventh. 128 alone
    // ticks nothing.
    QTest::addColumn<int>("agent");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("none") << 0 << QStringList{};
    QTest::newRow("128 alone") << 0x80 << QStringList{};
    QTest::newRow("payment agent and agent") << 0x44 << QStringList{"checkBoxPayAgent", "checkBoxAgent"};
    QTest::newRow("every kind") << 0x7F << QStringList{"checkBoxBankPayAgent", "checkBoxBankPaySubAgent",
                                                       "checkBoxPayAgent",     "checkBoxPaySubAgent",
                                                       "checkBoxProcurator",   "checkBoxCommissionAgent",
                                                       "checkBoxAgent"};
}

void TestSourcePages::agents()
{
    QFETCH(int, agent);
    QFETCH(QStringList, checked);

    TRegistrationParameters inFN;
    // Page 7 would not let the wizard through without a taxation system, so one is set just to
    // reach page 8.
    inFN.setTaxation(0x01);
    inFN.setAgent(quint8(agent));
    toWorkModes(inFN);
    wizard->next();
    wizard->next();
    QCOMPARE(wizard->currentId(), 8);
    QVERIFY(!wizard->button(QWizard::CustomButton1)->isVisible());
    auto* page = static_cast<RegistrationPage5_12*>(wizard->page(8));
    QStringList seen;
    for (const auto& box : page->boxes())
        if (wizard->field(box.first->objectName()).toBool())
            seen << box.first->objectName();
    QCOMPARE(seen, checked);
    // No agent kind at all is a choice too.
    QVERIFY(nextEnabled());
    wizard->next();
    QCOMPARE(wizard->currentId(), 9);
}

// The macro supplies main() with the application object that the wizard's widgets need; the moc
// output below belongs to the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestSourcePages)
#include "tst_sourcepages.moc"
