/*
 * Reads the register's state, asks for the cashier, then sends one correction built from the
 * form's fields. Opening runs in steps, each started by the answer to the one before: the outcome
 * check, the status read, the registration read, the cashier dialog, the page. The session number
 * tells this page's answers from those of other reads. Sending goes through the outcome object,
 * which decides when signalCorrection is emitted, while the lock holds Ok.
 */
#include "formshortcorrection.h"
#include "ui_formshortcorrection.h"

#include "lmathf.h"
#include "tamountspinbox.h"
#include "tdialogoperator.h"
#include "tdocumentoutcome.h"
#include "treceiptsheet.h"
#include "trequestlock.h"

#include <QPushButton>

FormShortCorrection::FormShortCorrection(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormShortCorrection), pLock(new TRequestLock(this)),
      pOutcome(new TDocumentOutcome(FiscalDocument::Kind::Correction, SessionOutcome, this))
{
    ui->setupUi(this);
    // The correction document has no place for a description: it is not sent, and says so.
    ui->lineEditDescription->setEnabled(false);
    ui->lineEditDescription->setToolTip(QStringLiteral("Описание коррекции не передаётся в ККТ"));
    // The lock holds the box; the guard holds its Ok while a sum is no number.
    pLock->addWidget(ui->buttonBox);
    // The guard watches all eleven boxes, the five payments and the six VAT amounts, since each of
    // them goes into the document.
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), amountBoxes());

    for (QDoubleSpinBox* box : {ui->doubleSpinBoxCash, ui->doubleSpinBoxNonCash, ui->doubleSpinBoxPrepayment,
                                ui->doubleSpinBoxPostpayment, ui->doubleSpinBoxCounterclaims})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &FormShortCorrection::slotCashTextChanged);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormShortCorrection::slotCorrection);
    // The slot ignores its argument and adds up the boxes itself, so this call only puts the
    // starting total into the label before the first edit.
    slotCashTextChanged(0.0);
    // What became of a correction whose answer was lost, in words; the work it started ends then.
    connect(pOutcome, &TDocumentOutcome::signalTold, this,
            [this](FiscalDocument::Fate, QString qstrText) { emit signalInformation(qstrText); });
    connect(pOutcome, &TDocumentOutcome::signalDone, this, &TBaseWidget::signalCompleted);
}

FormShortCorrection::~FormShortCorrection()
{
    delete ui;
}

QList<TAmountSpinBox*> FormShortCorrection::amountBoxes() const
{
    return {ui->doubleSpinBoxCash,        ui->doubleSpinBoxNonCash,       ui->doubleSpinBoxPrepayment,
            ui->doubleSpinBoxPostpayment, ui->doubleSpinBoxCounterclaims, ui->doubleSpinBoxTax18,
            ui->doubleSpinBoxTax10,       ui->doubleSpinBoxTax0,          ui->doubleSpinBoxNotTax,
            ui->doubleSpinBoxTax18_118,   ui->doubleSpinBoxTax10_110};
}

void FormShortCorrection::slotGoToShortCorrection()
{
    // A correction whose fate is kept unknown is asked about and told first.
    pOutcome->check(
        [this]()
        {
            // The signal takes the queue by non-const reference, so it has to be a named variable
            // and not a temporary.
            QQueue<quint16> parameters;
            parameters.enqueue(200);
            emit signalGetSettings(SessionStatus, parameters);
        });
}

void FormShortCorrection::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    // Only keeps the phase; slotSessionCompleted decides on it once the session has ended.
    if (quint16Session == SessionStatus)
        quint8Phase = obj.quint8Phase;
}

void FormShortCorrection::slotSessionCompleted(quint16 quint16Session)
{
    // The end of the registration session needs nothing here: slotGetFiscalizationResultFN has its
    // own answer to act on.
    if (quint16Session != SessionStatus)
        return;
    if (quint8Phase == LS::PhaseFN::Fiscal)
    {
        QQueue<quint16> parameters;
        parameters.enqueue(201);
        emit signalGetSettings(SessionRegistration, parameters);
        return;
    }
    // The work is ended before the message is shown, as no further read follows on this branch.
    emit signalCompleted();
    TReceiptSheet::tellNotFiscal(this);
}

void FormShortCorrection::slotGetFiscalizationResultFN(quint16 quint16Session,
                                                       LS::TFiscalizationResultFN& obj)
{
    if (quint16Session != SessionRegistration)
        return;
    // exec() below blocks until the cashier is chosen, so the finished read is reported first.
    emit signalCompleted();
    // Only arrival and expense: the short correction knows no refunds.
    TDialogOperator dialog(obj.quint8TaxSystems, true, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelOperator->setText(dialog.getOperator());
    ui->labelOperatorINN->setText(dialog.getOperatorINN());
    ui->labelTaxationSystem->setText(dialog.getTaxationSystemText());
    // The taxation system and the sign are kept as codes because their labels hold only wording.
    // The cashier's name and INN have no fields: their labels are the store slotCorrection reads.
    quint8TaxSystem = dialog.getTaxationSystem();
    ui->labelFlagCalculation->setText(dialog.getCalculationSignText());
    iCalculationSign = dialog.getCalculationSign();
    slotGoToPage();
}

void FormShortCorrection::slotCashTextChanged(double)
{
    // Adds whole kopecks, not doubles, so that binary fractions don't pile up: 100.10 and 0.20
    // give 10010 + 20 = 10030 kopecks.
    qint64 kopecks = 0;
    for (const QDoubleSpinBox* box :
         {ui->doubleSpinBoxCash, ui->doubleSpinBoxNonCash, ui->doubleSpinBoxPrepayment,
          ui->doubleSpinBoxPostpayment, ui->doubleSpinBoxCounterclaims})
        kopecks += moneyToKopecks(box->value());
    ui->labelTotal->setText(kopecksText(kopecks));
}

void FormShortCorrection::slotCorrection()
{
    // Checked here as well as by the guard on Ok, before any value is copied into the correction.
    if (!TAmountSpinBox::allAmounts(amountBoxes()))
        return;
    LS::TCorrectionCheck& c = objCorrection;
    c.iCalculationSign = iCalculationSign;
    c.dCash = ui->doubleSpinBoxCash->value();
    c.dElectronic = ui->doubleSpinBoxNonCash->value();
    c.dPrepayment = ui->doubleSpinBoxPrepayment->value();
    c.dCredit = ui->doubleSpinBoxPostpayment->value();
    c.dCounterProvision = ui->doubleSpinBoxCounterclaims->value();
    c.quint8TaxSystem = quint8TaxSystem;
    c.dVAT20 = ui->doubleSpinBoxTax18->value();
    c.dVAT10 = ui->doubleSpinBoxTax10->value();
    c.dVAT0 = ui->doubleSpinBoxTax0->value();
    c.dVATNone = ui->doubleSpinBoxNotTax->value();
    c.dVAT20_120 = ui->doubleSpinBoxTax18_118->value();
    c.dVAT10_110 = ui->doubleSpinBoxTax10_110->value();
    c.quint8CorrectionType = quint8(ui->comboBoxTypeCorrection->currentIndex());
    c.qint64CorrectionDate = TReceiptSheet::basisDate(ui->dateEdit->date());
    c.qstrCorrectionNumber = ui->lineEditDocumentNumber->text();
    c.qstrCashier = ui->labelOperator->text();
    c.qstrCashierINN = ui->labelOperatorINN->text();
    // Until the register has answered, a second Ok cannot send a second correction.
    if (pOutcome->isBusy())
        return;
    // Locked only after the busy check, so an Ok that is turned away doesn't take the lock.
    pLock->lock();
    // The document's sum is the five payments alone; the VAT amounts are parts of it and are not
    // added again.
    const double dSum = c.dCash + c.dElectronic + c.dPrepayment + c.dCredit + c.dCounterProvision;
    // The lambda holds only this, not a copy: it sends objCorrection as it stands when the outcome
    // object runs it.
    pOutcome->send([this]() { emit signalCorrection(objCorrection); }, dSum);
}
