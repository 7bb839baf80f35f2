/*
 * Lets the user split a receipt's total over five kinds of payment and checks the split before
 * accepting it. The constructor copies the payment out of the receipt and fills the fields from
 * it; later edits touch just that copy, which the caller fetches with getPayment(). A change of an
 * amount redraws the total, and OK runs the checks in order, stopping at the first that fails.
 * Amounts are added in whole kopecks.
 */
#include "tdialogpayment.h"
#include "ui_tdialogpayment.h"

#include "lmathf.h"
#include "refusalbox.h"
#include "tamountspinbox.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace
{
// The part before @ needs at least two characters and must begin and end with a letter or digit;
// the last domain label is two to six Latin letters.
const QString EmailPattern = QStringLiteral("^[0-9a-zA-Z]+([0-9a-zA-Z]*[-._+])*[0-9a-zA-Z]+@[0-9a-zA-Z]+([-.]"
                                            "[0-9a-zA-Z]+)*([0-9a-zA-Z]*[.])[a-zA-Z]{2,6}$");
const QString PhoneMask = QStringLiteral("+999999999999999999;");
} // namespace

TDialogPayment::TDialogPayment(LS::TCheck& objCheck, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogPayment)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Raised before any value is set, because a spin box clamps values to its maximum, which is
    // 99.99 by default in QDoubleSpinBox.
    for (QDoubleSpinBox* box : amountBoxes())
        box->setMaximum(kMoneyLimit);
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), amountBoxes());
    ui->lineEditBuyerINN->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), ui->lineEditBuyerINN));
    ui->lineEditBuyerINN->setMaxLength(12);
    ui->lineEditFP->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,15}")), ui->lineEditFP));

    objPayment = objCheck.payment();
    dTotal = objCheck.dTotal;
    // The fiscal sign belongs to one refund only.
    objPayment.qstrAdditionalRequisite.clear();

    const bool boolRefund = objCheck.iCalculationSign == 2 || objCheck.iCalculationSign == 4;
    ui->labelFP->setVisible(boolRefund);
    ui->lineEditFP->setVisible(boolRefund);
    if (objCheck.iCalculationSign == 2)
        ui->labelFP->setText(QStringLiteral("ФП документа прихода"));
    else if (objCheck.iCalculationSign == 4)
        ui->labelFP->setText(QStringLiteral("ФП документа расхода"));

    ui->doubleSpinBoxCash->setValue(objPayment.dCash);
    ui->doubleSpinBoxNonCash->setValue(objPayment.dElectronic);
    ui->doubleSpinBoxPrepayment->setValue(objPayment.dPrepayment);
    ui->doubleSpinBoxPostpayment->setValue(objPayment.dCredit);
    ui->doubleSpinBoxCounterclaims->setValue(objPayment.dCounterProvision);
    showAmounts();

    const int intContactKind = int(objPayment.quint32ContactKind);
    // Run by hand since nothing is connected yet. It clears the contact field, so the stored
    // contact has to be set after it. A kind other than Phone is treated as Email, here and in the
    // combo box alike.
    slotCurrentIndexChanged(intContactKind);
    ui->comboBoxTypeAddress->setCurrentIndex(intContactKind == Phone ? Phone : Email);
    ui->lineEditEmailOrPhone->setText(objPayment.qstrBuyerContact);

    for (TAmountSpinBox* box : amountBoxes())
    {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &TDialogPayment::slotPaySumTextChanged);
        // A box can come to show refused text while keeping its last value, and valueChanged would
        // not report that.
        connect(box, &TAmountSpinBox::amountStateChanged, this, &TDialogPayment::showAmounts);
    }
    connect(ui->comboBoxTypeAddress, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogPayment::slotCurrentIndexChanged);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogPayment::slotAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogPayment::~TDialogPayment()
{
    delete ui;
}

QList<TAmountSpinBox*> TDialogPayment::amountBoxes() const
{
    return {ui->doubleSpinBoxCash, ui->doubleSpinBoxNonCash, ui->doubleSpinBoxPrepayment,
            ui->doubleSpinBoxPostpayment, ui->doubleSpinBoxCounterclaims};
}

qint64 TDialogPayment::sumOfPayments() const
{
    // Each box is converted before adding, so binary fractions cannot pile up: 0.10 and 0.20 add
    // as 10 + 20 = 30.
    qint64 kopecks = 0;
    for (const QDoubleSpinBox* box : amountBoxes())
        kopecks += moneyToKopecks(box->value());
    return kopecks;
}

// Leaves out buyer, INN and fiscal sign, which slotAccepted stores after its checks. The boxes
// should hold amounts by then, as value() would otherwise give an older one.
void TDialogPayment::readPayments()
{
    objPayment.dCash = ui->doubleSpinBoxCash->value();
    objPayment.dElectronic = ui->doubleSpinBoxNonCash->value();
    objPayment.dPrepayment = ui->doubleSpinBoxPrepayment->value();
    objPayment.dCredit = ui->doubleSpinBoxPostpayment->value();
    objPayment.dCounterProvision = ui->doubleSpinBoxCounterclaims->value();
    objPayment.dPaymentSum = kopecksToMoney(sumOfPayments());
    objPayment.quint32ContactKind = quint32(ui->comboBoxTypeAddress->currentIndex());
    objPayment.qstrBuyerContact = ui->lineEditEmailOrPhone->text();
}

TPayment TDialogPayment::getPayment()
{
    readPayments();
    return objPayment;
}

void TDialogPayment::slotPaySumTextChanged(double d)
{
    Q_UNUSED(d)
    showAmounts();
}

void TDialogPayment::showAmounts()
{
    // Paired by position with amountBoxes(), so both lists must change together.
    const QList<QLabel*> captions = {ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_6};
    const QList<TAmountSpinBox*> boxes = amountBoxes();
    QStringList why;
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.at(i)->refusesInput())
        {
            QString reason = boxes.at(i)->refusalReason();
            // The reason continues the sentence begun with the field's caption, hence the small
            // letter. It must not be empty, as its first character is read.
            reason[0] = reason.at(0).toLower();
            why << QStringLiteral("В поле «%1» %2").arg(captions.at(i)->text(), reason);
        }
    // A box's value is its last amount, not what it shows: no total is made of that.
    ui->labelTotal->setText(why.isEmpty() ? kopecksText(sumOfPayments()) : QStringLiteral("—"));
    const QString text = why.join(QLatin1Char('\n'));
    ui->labelAmountRule->setText(text);
    ui->labelAmountRule->setVisible(!why.isEmpty());
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setToolTip(why.isEmpty() ? QString() : QStringLiteral("Кнопка недоступна: ") + text);
}

void TDialogPayment::slotCurrentIndexChanged(int intIndex)
{
    QLineEdit* edit = ui->lineEditEmailOrPhone;
    const QValidator* old = edit->validator();
    edit->setValidator(nullptr);
    delete old;
    if (intIndex == Phone)
    {
        edit->setInputMask(PhoneMask);
        edit->setMaxLength(19);
    }
    else
    {
        // The mask goes before the length is set, because a masked QLineEdit ignores setMaxLength.
        edit->setInputMask(QString());
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(EmailPattern), edit));
        edit->setMaxLength(64);
    }
    edit->clear();
}

bool TDialogPayment::isHalfTypedEmail() const
{
    // Reads the copy, not the field, so readPayments() must run first. The validator lets
    // unfinished text stand during typing; the full match below does not. An empty contact is
    // allowed.
    if (ui->comboBoxTypeAddress->currentIndex() == Phone || objPayment.qstrBuyerContact.isEmpty())
        return false;
    return !QRegularExpression(EmailPattern).match(objPayment.qstrBuyerContact).hasMatch();
}

void TDialogPayment::slotAccepted()
{
    // Comes first because the sums below use the box values, which are outdated while a box shows
    // no amount.
    if (!TAmountSpinBox::allAmounts(amountBoxes()))
    {
        showRefusal(this, TAmountSpinBox::refusalText());
        return;
    }
    readPayments();
    // Paying more than the total is allowed, but just in cash. For a total of 100.00, 60.00
    // electronic with 50.00 cash passes, as 110.00 covers the total and 60.00 is within it; 110.00
    // electronic is refused by the next check.
    if (compareMoney(dTotal, objPayment.dPaymentSum) > 0)
    {
        showRefusal(this, QStringLiteral("Итоговая сумма чека больше суммы оплаты."));
        return;
    }
    // The first letter is the Latin C, as the program has always shown it.
    const qint64 kopecksNotCash =
        moneyToKopecks(objPayment.dElectronic) + moneyToKopecks(objPayment.dPrepayment) +
        moneyToKopecks(objPayment.dCredit) + moneyToKopecks(objPayment.dCounterProvision);
    if (kopecksNotCash > moneyToKopecks(dTotal))
    {
        showRefusal(this, QStringLiteral("Cумма безналичной оплаты больше итоговой сумма чека."));
        return;
    }
    const int intINNLength = ui->lineEditBuyerINN->text().size();
    if (intINNLength != 0 && intINNLength != 10 && intINNLength != 12)
    {
        showRefusal(this, QStringLiteral("ИНН покупателя должен быть 10 или 12 разрядным."));
        return;
    }
    // A half-typed address would go into the receipt and to the mailing as it stands.
    if (isHalfTypedEmail())
    {
        showRefusal(this, QStringLiteral("Неверный адрес электронной почты."));
        return;
    }
    // Reached after all checks, so a refused OK leaves these three as they were. Outside refunds
    // the fiscal sign field is hidden.
    objPayment.qstrBuyer = ui->lineEditBuyer->text();
    objPayment.qstrBuyerINN = ui->lineEditBuyerINN->text();
    objPayment.qstrAdditionalRequisite = ui->lineEditFP->text();
    accept();
}
