/*
 * Collects one service line with its agent and supplier. Ok runs getGoods on a scratch object and
 * closes the dialog only if nothing is refused; the caller then calls getGoods again for the real
 * line. Prices and names come from the widgets, agent phones and operators from the document
 * requisites, and the supplier from the provider list. They gather in objWorkGoods, which is
 * copied out only when complete.
 */
#include "tdialogagentproduct.h"
#include "ui_tdialogagentproduct.h"

#include "refusalbox.h"
#include "tamountspinbox.h"
#include "tdocumentrequisites.h"

#include <QPushButton>

namespace
{
// A static inside a function is built at first use, so the clock can be set at any time during
// start-up. It is common to all dialogs; while it is empty, the system time counts.
TDialogAgentProduct::Clock& wallClock()
{
    static TDialogAgentProduct::Clock c;
    return c;
}

// Agent kinds whose operation and money-transfer operator are asked for.
constexpr int LastBankAgentIndex = 1;
// An index of the payment combo box, not the value sent: getGoods adds 1, so index 2 goes out as
// 3.
constexpr int AdvanceIndex = 2;
} // namespace

void TDialogAgentProduct::setClock(Clock c)
{
    // The clock is read once, in the constructor, so a new one affects only dialogs made
    // afterwards.
    wallClock() = std::move(c);
}

TDialogAgentProduct::TDialogAgentProduct(FormProgramSettings* settings, bool showAgent, bool showProvider,
                                         QWidget* parent)
    : QDialog(parent), ui(new Ui::TDialogAgentProduct), pSettings(settings), boolShowAgent(showAgent)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The fixed size constraint ties the window to its layout's size hint, so it shrinks and grows
    // as rows are hidden and shown.
    ui->verticalLayout->setSizeConstraint(QLayout::SetFixedSize);

    for (QWidget* widget :
         {static_cast<QWidget*>(ui->labelFlagAgent), static_cast<QWidget*>(ui->comboBoxFlagAgent),
          static_cast<QWidget*>(ui->labelAgentOperation), static_cast<QWidget*>(ui->lineEditAgentOperation),
          static_cast<QWidget*>(ui->labelSeparator)})
        widget->setVisible(showAgent);
    ui->labelProvider->setVisible(showAgent || showProvider);
    ui->comboBoxProvider->setVisible(showAgent || showProvider);

    const QDateTime now = wallClock() ? wallClock()() : QDateTime::currentDateTime();
    if (now < QDateTime(QDate(2019, 1, 1), QTime(0, 0)))
    {
        // The rates' wording before 2019.
        ui->comboBoxTaxGroup->clear();
        ui->comboBoxTaxGroup->addItems({QStringLiteral("20%"), QStringLiteral("10%"), QStringLiteral("0%"),
                                        QStringLiteral("без НДС"), QStringLiteral("рассчётная 20/120"),
                                        QStringLiteral("рассчётная 10/110")});
    }
    adjustSize();
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxPrice},
                          ui->labelAmountRule);

    objProviders.load(true);
    objProviders.tellLoadProblem(this);
    // The first item added to an empty combo box becomes current, but its signal isn't connected
    // yet, so provider 0 is taken by hand. Rows are added in list order because the row number is
    // used as the list index.
    slotProviderChanged(0);
    for (int i = 0; i < objProviders.count(); ++i)
        ui->comboBoxProvider->addItem(objProviders.at(i).name());

    connect(ui->comboBoxFlagAgent, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogAgentProduct::slotFlagAgentChanged);
    connect(ui->comboBoxProvider, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogAgentProduct::slotProviderChanged);
    connect(ui->comboBoxFlagPayment, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogAgentProduct::slotFlagPaymentChanged);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Goes to slotAccepted and not straight to accept, so refused input keeps the dialog open with
    // what was typed.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogAgentProduct::slotAccepted);
}

TDialogAgentProduct::~TDialogAgentProduct()
{
    delete ui;
}

void TDialogAgentProduct::slotFlagAgentChanged(int intIndex)
{
    // Indexes 0 and 1 show the operation row; the others hide it, as does -1, which means no
    // choice.
    const bool bank = intIndex >= 0 && intIndex <= LastBankAgentIndex;
    ui->labelAgentOperation->setVisible(bank);
    ui->lineEditAgentOperation->setVisible(bank);
}

void TDialogAgentProduct::slotFlagPaymentChanged(int intIndex)
{
    // The name stays in the line even while hidden.
    ui->labelName->setVisible(intIndex != AdvanceIndex);
    ui->lineEditName->setVisible(intIndex != AdvanceIndex);
}

void TDialogAgentProduct::slotProviderChanged(int intIndex)
{
    const TProvider provider = objProviders.at(intIndex);
    qstrProviderName = provider.name();
    qstrProviderPhone = provider.phone();
    qstrProviderINN = provider.id();
}

void TDialogAgentProduct::slotAccepted()
{
    // This pass is only a check, and its result is dropped. getGoods reports its own refusals, so
    // nothing more is shown here.
    LS::TGoods scratch;
    if (!getGoods(scratch))
        accept();
}

// Stores the value first and tests it afterwards, so a refusal leaves the empty value in
// objWorkGoods; the caller's goods are not touched. Returns true when the value is filled, the
// reverse of getGoods.
bool TDialogAgentProduct::take(QString& qstrField, const QString& qstrValue, const char* pMessage)
{
    qstrField = qstrValue;
    if (!qstrValue.isEmpty())
        return true;
    showRefusal(this, QString::fromUtf8(pMessage));
    return false;
}

// The chains of && stop at the first empty value, so the user sees one message at a time. Only the
// operation is typed in this dialog; the rest is read from the document requisites.
bool TDialogAgentProduct::takeAgentRequisites()
{
    const TDocumentRequisites& r = documentRequisites();
    auto read = [](const TDocumentRequisites::Getter& getter) { return TDocumentRequisites::read(getter); };
    LS::TGoods& g = objWorkGoods;
    const char* const operatorPhone = "Введите телефон оператора по приему платежей";
    const char* const transferName = "Введите наименование оператора перевода";
    const char* const transferAddress = "Введите адрес оператора перевода";
    const char* const transferINN = "Введите ИНН  оператора перевода";
    switch (ui->comboBoxFlagAgent->currentIndex())
    {
    case 0:
        return take(g.qstrAgentPhones, read(r.getBAPhone), "Введите банковского платёжного агента") &&
               take(g.qstrOperatorPhones, read(r.getBOPhone), operatorPhone) &&
               take(g.qstrOperation, ui->lineEditAgentOperation->text(),
                    "Введите наименование операции агента") &&
               take(g.qstrTransferOperatorName, read(r.getBOName), transferName) &&
               take(g.qstrTransferOperatorAddress, read(r.getBOAddress), transferAddress) &&
               take(g.qstrTransferOperatorINN, read(r.getBOINN), transferINN);
    case 1:
        return take(g.qstrAgentPhones, read(r.getBSPhone), "Введите банковского платёжного субагента") &&
               take(g.qstrOperatorPhones, read(r.getBSOPhone), operatorPhone) &&
               take(g.qstrOperation, ui->lineEditAgentOperation->text(),
                    "Введите наименование операции субагента") &&
               take(g.qstrTransferOperatorName, read(r.getBSOName), transferName) &&
               take(g.qstrTransferOperatorAddress, read(r.getBSOAddress), transferAddress) &&
               take(g.qstrTransferOperatorINN, read(r.getBSOINN), transferINN);
    case 2:
        // Indexes 2 and 3 need just two phones: no operation and no money-transfer operator.
        return take(g.qstrAgentPhones, read(r.getPPhone), "Введите телефон платежного агента") &&
               take(g.qstrOperatorPhones, read(r.getPOPhone), operatorPhone);
    case 3:
        return take(g.qstrAgentPhones, read(r.getPSPhone), "Введите телефон платежного субагента") &&
               take(g.qstrOperatorPhones, read(r.getPSOPhone), operatorPhone);
    default:
        return true;
    }
}

// Returns true on refusal, after the message has been shown, and false when objGoods has been
// filled.
bool TDialogAgentProduct::getGoods(LS::TGoods& objGoods)
{
    if (!TAmountSpinBox::allAmounts({ui->doubleSpinBoxPrice}))
    {
        showRefusal(this, TAmountSpinBox::refusalText());
        return true;
    }
    LS::TGoods& g = objWorkGoods;
    // The index itself is sent, so the order of the combo box items matters, not their wording.
    g.quint8VAT = quint8(ui->comboBoxTaxGroup->currentIndex());
    g.qstrVAT = ui->comboBoxTaxGroup->currentText();
    if (!take(g.qstrName, ui->lineEditName->text(), "Введите наименование товара."))
        return true;
    g.dPrice = ui->doubleSpinBoxPrice->value();
    // The line is always one piece, so its total equals the price.
    g.dQuantity = 1.0;
    g.dTotal = g.dPrice;
    g.quint8Subject = quint8(ui->comboBoxFlagProduct->currentIndex() + 1);
    g.qbaItemCode.clear();
    g.qstrUnit.clear();
    g.quint8PaymentMethod = quint8(ui->comboBoxFlagPayment->currentIndex() + 1);
    // One bit per agent kind: index 0 gives 1, index 1 gives 2, index 3 gives 8. The index must
    // stay within 0 to 7 to fit the byte.
    g.quint8AgentSign = quint8(1u << ui->comboBoxFlagAgent->currentIndex());
    g.qstrAgentSign = ui->comboBoxFlagAgent->currentText();
    // A receipt of one agent kind sends its agent requisites with the receipt, not per line.
    if (boolShowAgent && !takeAgentRequisites())
        return true;
    // The supplier's values were kept by slotProviderChanged at the last choice; || stops at the
    // first one missing.
    if (!take(g.qstrSupplierName, qstrProviderName, "Введите наименование поставщика") ||
        !take(g.qstrSupplierPhones, qstrProviderPhone, "Введите телефон поставщика") ||
        !take(g.qstrSupplierINN, qstrProviderINN, "Введите ИНН поставщика"))
        return true;
    g.quint8Sent = 0;
    // The only write to the caller's object, made after the last check, so a refused line never
    // arrives half filled.
    objGoods = g;
    return false;
}
