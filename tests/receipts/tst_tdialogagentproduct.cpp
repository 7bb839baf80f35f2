/*
 * Drives the dialog that builds one service line of an agent's receipt and checks both its
 * results: a filled LS::TGoods or a refusal in an error box. The dialog draws on state outside
 * itself, namely the supplier file, the program-wide agent requisites and a replaceable clock, so
 * init puts all three back before each row. The line rows blank one requisite at a time to provoke
 * one particular refusal. The other tests cover which fields are shown, the rate wording by date,
 * the explanation beside a greyed Ok and a missing supplier file.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "programstore.h"
#include "tdialogagentproduct.h"
#include "tdocumentrequisites.h"
#include "tproviderstore.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The agent requisites of the program settings page, by getter name.
const QMap<QString, QString> kRequisites = {
    {"BAPhone", "+7001"},     {"BOPhone", "+7002"},       {"BOName", "Перевод-Сервис"},
    {"BOAddress", "г. Тула"}, {"BOINN", "7100000001"},    {"BSPhone", "+7003"},
    {"BSOPhone", "+7004"},    {"BSOName", "Субоператор"}, {"BSOAddress", "г. Орёл"},
    {"BSOINN", "5700000002"}, {"PPhone", "+7005"},        {"POPhone", "+7006"},
    {"PSPhone", "+7007"},     {"PSOPhone", "+7008"},
};

// Installs a getter for each agent requisite, with the one named by blank returning an empty text.
// A name that matches no key, such as the default QString from init, leaves all of them filled.
// The names passed below must match the keys of kRequisites exactly, since a key that is not found
// also reads as empty.
void setRequisites(const QString& blank)
{
    auto value = [blank](const char* name) -> TDocumentRequisites::Getter
    {
        const QString key = QString::fromLatin1(name);
        const QString text = key == blank ? QString() : kRequisites.value(key);
        // The text is copied into the getter, which goes on being called after this function has
        // returned.
        return [text] { return text; };
    };
    TDocumentRequisites r;
    r.getBAPhone = value("BAPhone");
    r.getBOPhone = value("BOPhone");
    r.getBOName = value("BOName");
    r.getBOAddress = value("BOAddress");
    r.getBOINN = value("BOINN");
    r.getBSPhone = value("BSPhone");
    r.getBSOPhone = value("BSOPhone");
    r.getBSOName = value("BSOName");
    r.getBSOAddress = value("BSOAddress");
    r.getBSOINN = value("BSOINN");
    r.getPPhone = value("PPhone");
    r.getPOPhone = value("POPhone");
    r.getPSPhone = value("PSPhone");
    r.getPSOPhone = value("PSOPhone");
    // Replaces the whole set, so a requisite blanked for an earlier row is filled again.
    setDocumentRequisites(r);
}

// Ends the program if no child has both this name and this class, so a renamed widget is reported
// by name instead of crashing the test.
template <class T> T* field(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}
} // namespace

class TestDialogAgentProduct : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void line_data();
    void line();
    void fieldsShown_data();
    void fieldsShown();
    void rateWording_data();
    void rateWording();
    void noSupplierList();
    void greyedOkSaysWhy();

private:
    QTemporaryDir tmp;
};

void TestDialogAgentProduct::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Comes before the first init, which already saves a supplier list.
    useTemporaryProgramStore(tmp.path());
}

// Needed before each row: line blanks requisites, rateWording pins the clock and noSupplierList
// deletes the supplier file.
void TestDialogAgentProduct::init()
{
    TProviderStore suppliers;
    // The supplier column of line_data is an index into this list: 0 is complete, 1 has no phone.
    suppliers = QList<TProvider>{{"ООО Энергосбыт", "7700000003", "+74950000000"},
                                 {"ИП Без телефона", "500100732259", ""}};
    QVERIFY(suppliers.save(true));
    setRequisites(QString());
    TDialogAgentProduct::setClock(nullptr);
}

void TestDialogAgentProduct::cleanupTestCase()
{
    // Requisites and clock are shared by the whole program and outlive any dialog, so the test's
    // values are removed at the end.
    setDocumentRequisites(TDocumentRequisites());
    TDialogAgentProduct::setClock(nullptr);
}

// A row with a refusal expects one box and no line; its sign and agent fields are fillers, since
// line returns before comparing them. In the other rows the sign is one bit shifted by the list
// index: index 0 gives 1, index 1 gives 2, index 3 gives 8 and index 4 gives 16.
void TestDialogAgentProduct::line_data()
{
    QTest::addColumn<bool>("showAgent");
    QTest::addColumn<int>("agent");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<int>("supplier");
    QTest::addColumn<int>("payment");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    // Empty: the line is built.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("sign");
    QTest::addColumn<QStringList>("agentFields");

    const QString service = QStringLiteral("Оплата электроэнергии");
    // Six entries, in the order in which line gathers them: agent phones, operator phones,
    // operation, then the transfer operator's name, address and INN.
    const QStringList none{"", "", "", "", "", ""};
    // The third entry is not a requisite; it is the text already standing in the dialog's
    // operation field.
    QTest::newRow("bank agent") << true << 0 << "" << 0 << 3 << service << 1000.0 << "" << 1
                                << QStringList{"+7001",          "+7002",   "Перевод денежных средств",
                                               "Перевод-Сервис", "г. Тула", "7100000001"};
    QTest::newRow("bank agent without phone") << true << 0 << "BAPhone" << 0 << 3 << service << 1000.0
                                              << "Введите банковского платёжного агента" << 0 << none;
    QTest::newRow("bank agent without operator") << true << 0 << "BOName" << 0 << 3 << service << 1000.0
                                                 << "Введите наименование оператора перевода" << 0 << none;
    // Subagents have requisites of their own, the BS keys, so none of the bank agent's values may
    // appear here.
    QTest::newRow("bank subagent") << true << 1 << "" << 0 << 3 << service << 1000.0 << "" << 2
                                   << QStringList{"+7003",       "+7004",   "Перевод денежных средств",
                                                  "Субоператор", "г. Орёл", "5700000002"};
    // The box text is compared exactly, so the two spaces after ИНН are part of the expectation.
    QTest::newRow("bank subagent without INN") << true << 1 << "BSOINN" << 0 << 3 << service << 1000.0
                                               << "Введите ИНН  оператора перевода" << 0 << none;
    QTest::newRow("paying agent without operator phone")
        << true << 2 << "POPhone" << 0 << 3 << service << 1000.0
        << "Введите телефон оператора по приему платежей" << 0 << none;
    // A paying subagent fills the two phones and nothing else. The operation stays empty in the
    // line although its hidden field still holds a text.
    QTest::newRow("paying subagent") << true << 3 << "" << 0 << 3 << service << 1000.0 << "" << 8
                                     << QStringList{"+7007", "+7008", "", "", "", ""};
    // The blank phone shows that this kind is accepted without the requisite that a bank agent is
    // refused for.
    QTest::newRow("attorney needs no requisites")
        << true << 4 << "BAPhone" << 0 << 3 << service << 1000.0 << "" << 16 << none;
    // With the agent list hidden the index still gives the sign 1, but the requisites are neither
    // demanded nor copied, so the blank phone does no harm.
    QTest::newRow("agent list hidden: no requisites read")
        << false << 0 << "BAPhone" << 0 << 3 << service << 1000.0 << "" << 1 << none;
    QTest::newRow("supplier without phone")
        << false << 0 << "" << 1 << 3 << service << 1000.0 << "Введите телефон поставщика" << 0 << none;
    // Index 2 hides the name field, as fieldsShown checks, yet an empty name is refused all the
    // same.
    QTest::newRow("advance without name")
        << true << 0 << "" << 0 << 2 << "" << 1000.0 << "Введите наименование товара." << 0 << none;
    // A zero price is no reason for refusal; the line is built with a total of 0.
    QTest::newRow("price 0") << false << 0 << "" << 0 << 3 << service << 0.0 << "" << 1 << none;
}

void TestDialogAgentProduct::line()
{
    QFETCH(bool, showAgent);
    QFETCH(int, agent);
    QFETCH(QString, blank);
    QFETCH(int, supplier);
    QFETCH(int, payment);
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(QString, refusal);
    QFETCH(int, sign);
    QFETCH(QStringList, agentFields);
    // Replaces the full set from init before the dialog is created.
    setRequisites(blank);
    ErrorBoxes boxes;

    // Exactly one of the two flags is on. Either one brings up the supplier list, so the supplier
    // can be chosen in every row.
    TDialogAgentProduct dialog(nullptr, showAgent, !showAgent, nullptr);
    field<QComboBox>(&dialog, "comboBoxFlagAgent")->setCurrentIndex(agent);
    field<QComboBox>(&dialog, "comboBoxProvider")->setCurrentIndex(supplier);
    field<QComboBox>(&dialog, "comboBoxFlagPayment")->setCurrentIndex(payment);
    field<QComboBox>(&dialog, "comboBoxTaxGroup")->setCurrentIndex(3);
    field<QComboBox>(&dialog, "comboBoxFlagProduct")->setCurrentIndex(3);
    field<QLineEdit>(&dialog, "lineEditName")->setText(name);
    typeAmount(field<QDoubleSpinBox>(&dialog, "doubleSpinBoxPrice"), price);
    // Shown and not run with exec, so the test keeps control after Ok and can see whether the
    // dialog stayed open.
    dialog.show();
    press(&dialog, QDialogButtonBox::Ok);

    LS::TGoods goods;
    // A marker that shows whether getGoods wrote into the caller's record.
    goods.qstrName = QStringLiteral("untouched");
    if (!refusal.isEmpty())
    {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes.boxes.first().text, "<h3>" + refusal + "</h3>");
        // Stays open with the cashier's input; the caller's record is left alone.
        QVERIFY(dialog.isVisible());
        // getGoods returns true when there is no line to hand over and false when it has filled
        // the record.
        QVERIFY(dialog.getGoods(goods));
        QCOMPARE(goods.qstrName, QStringLiteral("untouched"));
        return;
    }
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.getGoods(goods));
    QCOMPARE(goods.qstrName, name);
    QCOMPARE(goods.dPrice, price);
    // The quantity was left at its opening value of 1, so the total equals the price.
    QCOMPARE(goods.dTotal, price);
    QCOMPARE(goods.dQuantity, 1.0);
    // The rate is the list index itself, while the subject and the payment method are the index
    // plus one: index 3 gives rate 3 but subject 4.
    QCOMPARE(goods.quint8VAT, quint8(3));
    QCOMPARE(goods.qstrVAT, QStringLiteral("без НДС"));
    QCOMPARE(goods.quint8Subject, quint8(4));
    QCOMPARE(goods.quint8PaymentMethod, quint8(payment + 1));
    QCOMPARE(int(goods.quint8AgentSign), sign);
    QCOMPARE(goods.quint8Sent, quint8(0));
    QVERIFY(goods.qbaItemCode.isEmpty());
    QVERIFY(goods.qstrUnit.isEmpty());
    QCOMPARE(goods.quint8Excise, quint8(0));
    QCOMPARE(QStringList({goods.qstrAgentPhones, goods.qstrOperatorPhones, goods.qstrOperation,
                          goods.qstrTransferOperatorName, goods.qstrTransferOperatorAddress,
                          goods.qstrTransferOperatorINN}),
             agentFields);
    // The rows that get this far all choose supplier 0, so its details can be written out here.
    QCOMPARE(goods.qstrSupplierName, QStringLiteral("ООО Энергосбыт"));
    QCOMPARE(goods.qstrSupplierPhones, QStringLiteral("+74950000000"));
    QCOMPARE(goods.qstrSupplierINN, QStringLiteral("7700000003"));
}

void TestDialogAgentProduct::fieldsShown_data()
{
    QTest::addColumn<bool>("showAgent");
    QTest::addColumn<bool>("showProvider");
    QTest::addColumn<int>("agent");
    QTest::addColumn<bool>("operationShown");
    QTest::addColumn<bool>("providerShown");
    QTest::newRow("multi-agent, bank agent") << true << false << 0 << true << true;
    QTest::newRow("multi-agent, paying agent") << true << false << 2 << false << true;
    QTest::newRow("multi-agent, other agent") << true << false << 6 << false << true;
    QTest::newRow("one agent kind") << false << true << 0 << false << true;
    // With both flags off the supplier list disappears too; either flag alone is enough to show
    // it.
    QTest::newRow("neither") << false << false << 0 << false << false;
}

void TestDialogAgentProduct::fieldsShown()
{
    QFETCH(bool, showAgent);
    QFETCH(bool, showProvider);
    QFETCH(int, agent);
    QFETCH(bool, operationShown);
    QFETCH(bool, providerShown);
    TDialogAgentProduct dialog(nullptr, showAgent, showProvider, nullptr);
    // isVisible is false for any child of a window that is not shown, so the dialog has to be up
    // before the checks.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Услуга"));
    field<QComboBox>(&dialog, "comboBoxFlagAgent")->setCurrentIndex(agent);
    QCOMPARE(field<QComboBox>(&dialog, "comboBoxFlagAgent")->isVisible(), showAgent);
    QCOMPARE(field<QLineEdit>(&dialog, "lineEditAgentOperation")->isVisible(), operationShown);
    QCOMPARE(field<QComboBox>(&dialog, "comboBoxProvider")->isVisible(), providerShown);
    // The operation keeps its text while hidden.
    QCOMPARE(field<QLineEdit>(&dialog, "lineEditAgentOperation")->text(),
             QStringLiteral("Перевод денежных средств"));
    // "Аванс" hides the name.
    field<QComboBox>(&dialog, "comboBoxFlagPayment")->setCurrentIndex(2);
    QVERIFY(!field<QLineEdit>(&dialog, "lineEditName")->isVisible());
    field<QComboBox>(&dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
    QVERIFY(field<QLineEdit>(&dialog, "lineEditName")->isVisible());
}

// One second lies between the rows, so the change of wording must fall exactly at midnight of 1
// January 2019. The two words differ by a single letter: рассчётная before it, расчётная after.
void TestDialogAgentProduct::rateWording_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("computed");
    QTest::newRow("last second of 2018")
        << QDateTime(QDate(2018, 12, 31), QTime(23, 59, 59)) << "рассчётная 20/120";
    QTest::newRow("first second of 2019") << QDateTime(QDate(2019, 1, 1), QTime(0, 0)) << "расчётная 20/120";
}

void TestDialogAgentProduct::rateWording()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, computed);
    // Set before the dialog is built, because the test reads the list straight after construction.
    // The time is captured by copy, as the clock stays installed after this function returns,
    // until the next reset.
    TDialogAgentProduct::setClock([now] { return now; });
    TDialogAgentProduct dialog(nullptr, true, false, nullptr);
    auto* rates = field<QComboBox>(&dialog, "comboBoxTaxGroup");
    QCOMPARE(rates->count(), 6);
    QCOMPARE(rates->itemText(4), computed);
    QCOMPARE(rates->itemText(3), QStringLiteral("без НДС"));
}

// A price with three decimals greys OK, and the dialog says beside it which field and why.
void TestDialogAgentProduct::greyedOkSaysWhy()
{
    TDialogAgentProduct dialog(nullptr, true, false, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* rule = field<QLabel>(&dialog, "labelAmountRule");
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(!rule->isVisible());
    // Sent as text so that the third decimal reaches the field as a cashier would type it, with a
    // comma.
    typeInto(field<QDoubleSpinBox>(&dialog, "doubleSpinBoxPrice"), QStringLiteral("12,685"));
    QVERIFY(!ok->isEnabled());
    QVERIFY(rule->isVisible());
    // The field's name is taken from its own caption, so the expected sentence follows the form if
    // that caption changes.
    const QString why = QStringLiteral("В поле «%1» не больше 2 знаков после запятой.")
                            .arg(field<QLabel>(&dialog, "label_11")->text());
    QCOMPARE(rule->text(), why);
    QCOMPARE(ok->toolTip(), QStringLiteral("Кнопка недоступна: ") + why);
    // Dropping the third decimal must enable Ok again and take the explanation away without any
    // other action.
    typeInto(field<QDoubleSpinBox>(&dialog, "doubleSpinBoxPrice"), QStringLiteral("12,68"));
    QVERIFY(ok->isEnabled());
    QVERIFY(!rule->isVisible());
}

void TestDialogAgentProduct::noSupplierList()
{
    // init has just saved the list, so a successful removal also proves that fileName(true) is the
    // file save(true) writes. It has to be gone before the dialog is built.
    QVERIFY(QFile::remove(TProviderStore::fileName(true)));
    ErrorBoxes boxes;
    TDialogAgentProduct dialog(nullptr, false, true, nullptr);
    QCOMPARE(field<QComboBox>(&dialog, "comboBoxProvider")->count(), 0);
    dialog.show();
    press(&dialog, QDialogButtonBox::Ok);
    // One box, about the supplier's name: with an empty list the dialog must refuse and stay open,
    // not build a line without a supplier.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("<h3>Введите наименование поставщика</h3>"));
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestDialogAgentProduct)
#include "tst_tdialogagentproduct.moc"
