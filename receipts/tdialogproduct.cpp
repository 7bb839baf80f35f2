/*
 * Collects one goods line from the form and keeps the dialog open while the input fails a check.
 * slotMakeItemCode stores the marking code in qbaItemCode and may lock quantity and price;
 * getGoods later joins that code with the form's values in objWorkGoods. OK runs getGoods through
 * slotAccepted just as a check, and a caller runs it again for the result, so it has to stay
 * repeatable.
 */
#include "tdialogproduct.h"
#include "ui_tdialogproduct.h"

#include "lmathf.h"
#include "refusalbox.h"
#include "tamountspinbox.h"
#include "tdialogitemcode.h"

#include <QPushButton>

namespace
{
// Codes of goods marked piece by piece: Data Matrix, fur, EGAIS 2.0 and 3.0. Such a line is
// always one piece.
bool isPieceMarked(const QByteArray& qbaCode)
{
    // A code shorter than two bytes, an empty one included, counts as not marked by piece.
    if (qbaCode.size() < 2)
        return false;
    const QByteArray qbaPrefix = qbaCode.left(2);
    return qbaPrefix == "DM" || qbaPrefix == "RF" || qbaPrefix == QByteArray("\xC5\x14", 2) ||
           qbaPrefix == QByteArray("\xC5\x1E", 2);
}
} // namespace

TDialogProduct::TDialogProduct(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogProduct)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->doubleSpinBoxPrice->setMaximum(kMoneyLimit);
    ui->doubleSpinBoxExcise->setMaximum(kMoneyLimit);
    qbaItemCode.clear();
    // slotExcise runs only when the check box changes, so the starting state is set here.
    ui->doubleSpinBoxExcise->setEnabled(false);
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), amountBoxes(), ui->labelAmountRule);
    connect(ui->toolButtonItemCode, &QToolButton::clicked, this, &TDialogProduct::slotMakeItemCode);
    connect(ui->checkBoxExcise, &QCheckBox::stateChanged, this, &TDialogProduct::slotExcise);
    connect(ui->comboBoxFlagPayment, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogProduct::slotFlagPaymentChanged);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogProduct::slotAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogProduct::~TDialogProduct()
{
    delete ui;
}

QList<TAmountSpinBox*> TDialogProduct::amountBoxes() const
{
    return {ui->doubleSpinBoxQuantity, ui->doubleSpinBoxPrice, ui->doubleSpinBoxExcise};
}

bool TDialogProduct::getGoods(LS::TGoods& objGoods)
{
    if (!TAmountSpinBox::allAmounts(amountBoxes()))
    {
        showRefusal(this, TAmountSpinBox::refusalText());
        return true;
    }
    objWorkGoods.quint8VAT = quint8(ui->comboBoxTaxGroup->currentIndex());
    objWorkGoods.qstrVAT = ui->comboBoxTaxGroup->currentText();
    // objWorkGoods outlives the call, so an advance clears the name an earlier call may have left;
    // text still in the hidden field is ignored.
    if (ui->comboBoxFlagPayment->currentIndex() == AdvanceIndex)
        objWorkGoods.qstrName.clear();
    else
    {
        objWorkGoods.qstrName = ui->lineEditName->text();
        if (objWorkGoods.qstrName.isEmpty())
        {
            showRefusal(this, QStringLiteral("Введите наименование товара."));
            return true;
        }
    }
    objWorkGoods.dPrice = ui->doubleSpinBoxPrice->value();
    objWorkGoods.dQuantity = ui->doubleSpinBoxQuantity->value();
    // A true result means the total could not be computed, and the line is refused.
    if (multiplyPriceByQuantity(objWorkGoods.dTotal, objWorkGoods.dPrice, objWorkGoods.dQuantity))
    {
        showRefusal(this, QStringLiteral("Переполнение денежного счётчика."));
        return true;
    }
    // Subject and payment method are the list row plus one, unlike VAT, which keeps the row
    // itself: "Аванс" at row 2 gives payment method 3.
    objWorkGoods.quint8Subject = quint8(ui->comboBoxFlagProduct->currentIndex() + 1);
    objWorkGoods.qbaItemCode = qbaItemCode;
    objWorkGoods.qstrUnit = ui->lineEditUnitQuantity->text();
    objWorkGoods.quint8PaymentMethod = quint8(ui->comboBoxFlagPayment->currentIndex() + 1);
    objWorkGoods.qstrCountry = QString::number(ui->spinBoxCountryCode->value());
    objWorkGoods.qstrDeclaration = ui->lineEditNumberCustomsDeclaration->text();
    if (ui->checkBoxExcise->isChecked())
    {
        objWorkGoods.quint8Excise = 1;
        objWorkGoods.dExcise = ui->doubleSpinBoxExcise->value();
    }
    else
        objWorkGoods.quint8Excise = 0;
    objWorkGoods.quint8Sent = 0;
    // The caller's object is assigned only here, after the last check, which keeps it untouched on
    // every refusal.
    objGoods = objWorkGoods;
    return false;
}

void TDialogProduct::slotExcise(int intState)
{
    // The state is a Qt::CheckState, where 0 is unchecked.
    ui->doubleSpinBoxExcise->setEnabled(intState != 0);
}

void TDialogProduct::slotFlagPaymentChanged(int intIndex)
{
    // Hiding keeps the typed name, so it is back when another payment method is chosen.
    const bool boolNamed = intIndex != AdvanceIndex;
    ui->labelName->setVisible(boolNamed);
    ui->lineEditName->setVisible(boolNamed);
}

void TDialogProduct::slotMakeItemCode(bool bln)
{
    Q_UNUSED(bln)
    TDialogItemCode* dialog = new TDialogItemCode(this);
    // When the code dialog is cancelled, the previous code, its label and both locks stay as they
    // were.
    if (dialog->exec() == QDialog::Accepted)
    {
        qbaItemCode = dialog->getItemCode();
        ui->labelItemCodeView->setText(dialog->getItemCodeText());
        if (isPieceMarked(qbaItemCode))
        {
            // A code starting with "DM" sets quantity to 1 and locks it; a later code of another
            // kind unlocks the box but leaves the 1 in it.
            ui->doubleSpinBoxQuantity->setValue(1.0);
            ui->doubleSpinBoxQuantity->setEnabled(false);
        }
        else
            ui->doubleSpinBoxQuantity->setEnabled(true);
        // A Data Matrix code with a price fixes the line's price; any other code gives the
        // price box back, so that a line whose code changed can be priced again.
        if (qbaItemCode.startsWith("DM") && compareMoneyWithZero(dialog->getPrice()) != 0)
        {
            ui->doubleSpinBoxPrice->setValue(dialog->getPrice());
            ui->doubleSpinBoxPrice->setEnabled(false);
        }
        else
            ui->doubleSpinBoxPrice->setEnabled(true);
    }
    // Without this, each opened code dialog would live on as a child until this one is destroyed.
    delete dialog;
}

void TDialogProduct::slotAccepted()
{
    LS::TGoods objScratch;
    if (!getGoods(objScratch))
        accept();
}
