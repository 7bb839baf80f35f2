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
const QString EmailPattern = QStringLiteral("^[0-9a-zA-Z]+([0-9a-zA-Z]*[-._+])*[0-9a-zA-Z]+@[0-9a-zA-Z]+([-.]"
                                            "[0-9a-zA-Z]+)*([0-9a-zA-Z]*[.])[a-zA-Z]{2,6}$");
const QString PhoneMask = QStringLiteral("+999999999999999999;");
} // namespace

TDialogPayment::TDialogPayment(LS::TCheck& objCheck, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogPayment)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (QDoubleSpinBox* box : amountBoxes())
        box->setMaximum(kMoneyLimit);
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), amountBoxes());
    ui->lineEditBuyerINN->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), ui->lineEditBuyerINN));
    ui->lineEditBuyerINN->setMaxLength(12);
    ui->lineEditFP->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,15}")), ui->lineEditFP));

    dCash = objCheck.dCash;
    dElectronic = objCheck.dElectronic;
    dPrepayment = objCheck.dPrepayment;
    dCredit = objCheck.dCredit;
    dCounterProvision = objCheck.dCounterProvision;
    dPaymentSum = objCheck.dPaymentSum;
    qstrBuyer = objCheck.qstrBuyer;
    qstrBuyerINN = objCheck.qstrBuyerINN;
    qstrBuyerContact = objCheck.qstrBuyerContact;
    iContactKind = int(objCheck.quint32ContactKind);
    dTotal = objCheck.dTotal;
    // The fiscal sign belongs to one refund only.
    qstrAdditionalRequisite.clear();

    const bool boolRefund = objCheck.iCalculationSign == 2 || objCheck.iCalculationSign == 4;
    ui->labelFP->setVisible(boolRefund);
    ui->lineEditFP->setVisible(boolRefund);
    if (objCheck.iCalculationSign == 2)
        ui->labelFP->setText(QStringLiteral("ФП документа прихода"));
    else if (objCheck.iCalculationSign == 4)
        ui->labelFP->setText(QStringLiteral("ФП документа расхода"));

    ui->doubleSpinBoxCash->setValue(dCash);
    ui->doubleSpinBoxNonCash->setValue(dElectronic);
    ui->doubleSpinBoxPrepayment->setValue(dPrepayment);
    ui->doubleSpinBoxPostpayment->setValue(dCredit);
    ui->doubleSpinBoxCounterclaims->setValue(dCounterProvision);
    ui->labelTotal->setText(kopecksText(sumOfPayments()));

    slotCurrentIndexChanged(iContactKind);
    ui->comboBoxTypeAddress->setCurrentIndex(iContactKind == Phone ? Phone : Email);
    ui->lineEditEmailOrPhone->setText(qstrBuyerContact);

    for (QDoubleSpinBox* box : amountBoxes())
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &TDialogPayment::slotPaySumTextChanged);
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
    qint64 kopecks = 0;
    for (const QDoubleSpinBox* box : amountBoxes())
        kopecks += moneyToKopecks(box->value());
    return kopecks;
}

void TDialogPayment::readPayments()
{
    dCash = ui->doubleSpinBoxCash->value();
    dElectronic = ui->doubleSpinBoxNonCash->value();
    dPrepayment = ui->doubleSpinBoxPrepayment->value();
    dCredit = ui->doubleSpinBoxPostpayment->value();
    dCounterProvision = ui->doubleSpinBoxCounterclaims->value();
    dPaymentSum = kopecksToMoney(sumOfPayments());
    iContactKind = ui->comboBoxTypeAddress->currentIndex();
    qstrBuyerContact = ui->lineEditEmailOrPhone->text();
}

TPayment TDialogPayment::getPayment()
{
    readPayments();
    TPayment payment;
    payment.dCash = dCash;
    payment.dElectronic = dElectronic;
    payment.dPrepayment = dPrepayment;
    payment.dCredit = dCredit;
    payment.dCounterProvision = dCounterProvision;
    payment.dPaymentSum = dPaymentSum;
    payment.qstrBuyer = qstrBuyer;
    payment.qstrBuyerINN = qstrBuyerINN;
    payment.qstrBuyerContact = qstrBuyerContact;
    payment.iContactKind = iContactKind;
    payment.qstrAdditionalRequisite = qstrAdditionalRequisite;
    return payment;
}

void TDialogPayment::slotPaySumTextChanged(double d)
{
    Q_UNUSED(d)
    ui->labelTotal->setText(kopecksText(sumOfPayments()));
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
        edit->setInputMask(QString());
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(EmailPattern), edit));
        edit->setMaxLength(64);
    }
    edit->clear();
}

bool TDialogPayment::isHalfTypedEmail() const
{
    if (ui->comboBoxTypeAddress->currentIndex() == Phone || qstrBuyerContact.isEmpty())
        return false;
    return !QRegularExpression(EmailPattern).match(qstrBuyerContact).hasMatch();
}

void TDialogPayment::slotAccepted()
{
    if (!TAmountSpinBox::allAmounts(amountBoxes()))
    {
        showRefusal(this, TAmountSpinBox::refusalText());
        return;
    }
    readPayments();
    if (compareMoney(dTotal, dPaymentSum) > 0)
    {
        showRefusal(this, QStringLiteral("Итоговая сумма чека больше суммы оплаты."));
        return;
    }
    // The first letter is the Latin C, as the program has always shown it.
    const qint64 kopecksNotCash = moneyToKopecks(dElectronic) + moneyToKopecks(dPrepayment) +
                                  moneyToKopecks(dCredit) + moneyToKopecks(dCounterProvision);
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
    qstrBuyer = ui->lineEditBuyer->text();
    qstrBuyerINN = ui->lineEditBuyerINN->text();
    qstrAdditionalRequisite = ui->lineEditFP->text();
    accept();
}
