/*
 * Checks how TDialogOperator turns its constructor arguments and the saved supplier list into
 * choices, and what its getters return for them. The taxation and agent arguments are bit masks: a
 * set bit shows its radio button, and the highest one shown starts out checked. Other tests click
 * the calculation signs, type the cashier's name and INN before pressing OK, and pick suppliers
 * from the combo box. The supplier file is removed before each test and each table row, so no row
 * sees a list saved by another.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "programstore.h"
#include "tdialogoperator.h"
#include "tproviderstore.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

class TestDialogOperator : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first init(), so the program store is set to the temporary directory
    // before a supplier file is removed or saved.
    void initTestCase();
    void init();
    void taxation_data();
    void taxation();
    void agents_data();
    void agents();
    void refundsBarred();
    void cashierName_data();
    void cashierName();
    void suppliers();

private:
    // Lives as long as the test object; its destructor deletes the directory with what the tests
    // saved there.
    QTemporaryDir tmp;
};

namespace
{
// Finds a child widget by its object name and type. A wrong name stops the whole program with that
// name in the message, so callers can use the result without a null check.
template <class T> T* field(QDialog& dialog, const QString& name)
{
    T* widget = dialog.findChild<T*>(name);
    if (!widget)
        qFatal("no field %s", qPrintable(name));
    return widget;
}

// Listed by rising bit, with the bit in hex at the end of the name. shown() keeps this order, so
// the rows have to list their buttons in the same order.
const QStringList kTaxation = {"radioButton_01", "radioButton_02", "radioButton_04",
                               "radioButton_08", "radioButton_10", "radioButton_20"};
// Also in bit order, from 0x01 for the bank agent to 0x40 for the last.
const QStringList kAgents = {"radioButtonBankAgent",   "radioButtonBankSubagent", "radioButtonPayAgent",
                             "radioButtonPaySubagent", "radioButtonProcurator",   "radioButtonCommission",
                             "radioButtonAgent"};

// The names of the buttons shown, and of the one checked.
QStringList shown(TDialogOperator& dialog, const QStringList& names)
{
    QStringList result;
    // isHidden() also works on a dialog that has not been shown, as in the tests that call this;
    // isVisible() would be false for each button there.
    for (const QString& name : names)
        if (!field<QRadioButton>(dialog, name)->isHidden())
            result << name;
    return result;
}

// Returns an empty string when no button in the list is checked.
QString checked(TDialogOperator& dialog, const QStringList& names)
{
    for (const QString& name : names)
        if (field<QRadioButton>(dialog, name)->isChecked())
            return name;
    return QString();
}
} // namespace

void TestDialogOperator::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestDialogOperator::init()
{
    // The result is ignored, since having no file to remove is fine.
    QFile::remove(TProviderStore::fileName(true));
}

// The value is the bit of the checked button. For a mask of 6, bits 2 and 4 are shown and 4, the
// higher, is checked.
void TestDialogOperator::taxation_data()
{
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("checkedButton");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("both simplified") << 6 << QStringList{"radioButton_02", "radioButton_04"}
                                     << "radioButton_04" << 4 << "Упрощенная Доход минус Расход";
    // With no bit set no button is shown or checked, and the getters fall back to 1, the general
    // system.
    QTest::newRow("none") << 0 << QStringList{} << "" << 1 << "Общая";
    QTest::newRow("general only") << 1 << QStringList{"radioButton_01"} << "radioButton_01" << 1 << "Общая";
    QTest::newRow("all six") << 63 << kTaxation << "radioButton_20" << 32
                             << "Патентная система налогообложения";
    // 0xC8 is 0x80 + 0x40 + 0x08. Only the low six bits have buttons, so 0x08 alone remains.
    QTest::newRow("upper bits ignored") << 0xC8 << QStringList{"radioButton_08"} << "radioButton_08" << 8
                                        << "Единый налог на вмененный доход";
}

void TestDialogOperator::taxation()
{
    QFETCH(int, allowed);
    QFETCH(QStringList, buttons);
    QFETCH(QString, checkedButton);
    QFETCH(int, value);
    QFETCH(QString, text);
    // No agent bits are passed, and the calculation sign checked below is the one the dialog opens
    // with.
    TDialogOperator dialog(quint8(allowed), false, 0, nullptr);
    QCOMPARE(shown(dialog, kTaxation), buttons);
    QCOMPARE(checked(dialog, kTaxation), checkedButton);
    QCOMPARE(int(dialog.getTaxationSystem()), value);
    QCOMPARE(dialog.getTaxationSystemText(), text);
    QCOMPARE(dialog.getCalculationSign(), 1);
    QCOMPARE(dialog.getCalculationSignText(), QString("Приход"));
}

// Works like the taxation mask, but without a fallback: with no usable bit the sign is 0, the text
// is empty and the whole group is hidden.
void TestDialogOperator::agents_data()
{
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("sign");
    QTest::addColumn<QString>("text");
    QTest::newRow("no agent kind") << 0 << QStringList{} << 0 << "";
    QTest::newRow("only the unused top bit") << 0x80 << QStringList{} << 0 << "";
    // 0x0C is 0x04 + 0x08, so two buttons show and the higher bit gives the sign 8.
    QTest::newRow("paying agents") << 0x0C << QStringList{"radioButtonPayAgent", "radioButtonPaySubagent"}
                                   << 8 << "Платежный субагент";
    QTest::newRow("bank agent") << 0x01 << QStringList{"radioButtonBankAgent"} << 1
                                << "Банковский платежный агент";
    QTest::newRow("all") << 0x7F << kAgents << 64 << "Агент";
}

void TestDialogOperator::agents()
{
    QFETCH(int, allowed);
    QFETCH(QStringList, buttons);
    QFETCH(int, sign);
    QFETCH(QString, text);
    TDialogOperator dialog(1, false, quint8(allowed), nullptr);
    QCOMPARE(field<QGroupBox>(dialog, "groupBoxAgent")->isHidden(), buttons.isEmpty());
    QCOMPARE(shown(dialog, kAgents), buttons);
    QCOMPARE(int(dialog.getAgentSign()), sign);
    QCOMPARE(dialog.getAgentText(), text);
    // With two or more buttons the first is not the one checked at the start, so clicking it shows
    // that the text follows the choice.
    if (buttons.size() > 1)
    {
        field<QRadioButton>(dialog, buttons.first())->click();
        QCOMPARE(dialog.getAgentText(), field<QRadioButton>(dialog, buttons.first())->text());
    }
}

void TestDialogOperator::refundsBarred()
{
    for (const bool barred : {true, false})
    {
        TDialogOperator dialog(1, barred, 0, nullptr);
        dialog.show();
        QCOMPARE(field<QRadioButton>(dialog, "radioButtonReturnSale")->isEnabled(), !barred);
        QCOMPARE(field<QRadioButton>(dialog, "radioButtonReturnPurchasing")->isEnabled(), !barred);
        QVERIFY(field<QRadioButton>(dialog, "radioButtonSale")->isChecked());
        // When refunds are barred the button is disabled and the click has no effect, so the sign
        // stays 1 for a sale instead of becoming 2.
        QTest::mouseClick(field<QRadioButton>(dialog, "radioButtonReturnSale"), Qt::LeftButton);
        QCOMPARE(dialog.getCalculationSign(), barred ? 1 : 2);
        field<QRadioButton>(dialog, "radioButtonPurchasing")->click();
        QCOMPARE(dialog.getCalculationSign(), 3);
        QCOMPARE(dialog.getCalculationSignText(), QString("Расход"));
        if (!barred)
        {
            field<QRadioButton>(dialog, "radioButtonReturnPurchasing")->click();
            QCOMPARE(dialog.getCalculationSign(), 4);
            QCOMPARE(dialog.getCalculationSignText(), QString("Возврат расхода"));
        }
    }
}

// Only an empty name is refused. A name of blanks passes, and so does an INN that is short.
void TestDialogOperator::cashierName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as it opens") << "Кассиров И.И"
                                 << "123456789012" << true;
    QTest::newRow("empty name") << ""
                                << "123456789012" << false;
    QTest::newRow("blanks are a name") << "   "
                                       << "" << true;
    QTest::newRow("short INN") << "Петрова А.В."
                               << "77070" << true;
}

void TestDialogOperator::cashierName()
{
    QFETCH(QString, name);
    QFETCH(QString, inn);
    QFETCH(bool, accepted);
    ErrorBoxes boxes;
    TDialogOperator dialog(1, false, 0, nullptr);
    dialog.show();
    QCOMPARE(field<QLineEdit>(dialog, "lineEditOperator")->text(), QString("Кассиров И.И"));
    QCOMPARE(field<QLineEdit>(dialog, "lineEditOperatorINN")->text(), QString("123456789012"));
    typeInto(field<QLineEdit>(dialog, "lineEditOperator"), name);
    // The extra "9x9" tests the field's filter. After 77070 the x is dropped, giving 7707099;
    // after twelve digits nothing more fits.
    typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), inn + "9x9");
    press(&dialog, QDialogButtonBox::Ok);
    if (!accepted)
    {
        // This also proves that a box was caught, so first() is valid on the next lines.
        QCOMPARE(boxes.texts(), QString("<h3>Введите Ф.И.О. кассира</h3>"));
        QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
        QCOMPARE(boxes.boxes.first().owner, &dialog);
        QVERIFY(dialog.isVisible());
        return;
    }
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getOperator(), name);
    // The INN field takes twelve digits at most and nothing else.
    QCOMPARE(dialog.getOperatorINN(), QString(inn + "99").left(12));
}

// The list is read from the file, so the first dialog, made before anything is saved, has no
// suppliers and returns an empty phone.
void TestDialogOperator::suppliers()
{
    {
        TDialogOperator dialog(1, false, 0x04, nullptr);
        QCOMPARE(field<QComboBox>(dialog, "comboBoxProvider")->count(), 0);
        QCOMPARE(dialog.getProviderPhone(), QString());
    }
    TProviderStore store;
    // The blank supplier in the middle keeps its row. If it were left out, the rows after it would
    // move up and index 2 would no longer be the third supplier.
    store = QList<TProvider>{{"ООО Поставка", "7707083893", "+74951234567"},
                             {"", "", ""},
                             {"ИП Сидоров", "500100732259", "+79001112233+79004445566"}};
    QVERIFY(store.save(true));

    TDialogOperator dialog(1, false, 0x04, nullptr);
    auto* combo = field<QComboBox>(dialog, "comboBoxProvider");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QString("ООО Поставка"));
    QCOMPARE(combo->itemText(1), QString());
    QCOMPARE(combo->itemText(2), QString("ИП Сидоров"));
    QCOMPARE(dialog.getProviderPhone(), QString("+74951234567"));
    combo->setCurrentIndex(2);
    // Both numbers come back in one string, just as they were saved.
    QCOMPARE(dialog.getProviderPhone(), QString("+79001112233+79004445566"));
    combo->setCurrentIndex(1);
    QCOMPARE(dialog.getProviderPhone(), QString());
}

QTEST_MAIN(TestDialogOperator)
#include "tst_tdialogoperator.moc"
