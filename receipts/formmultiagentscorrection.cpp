#include "formmultiagentscorrection.h"
#include "ui_formmultiagentscorrection.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormMultiAgentsCorrection::FormMultiAgentsCorrection(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormMultiAgentsCorrection)
{
    ui->setupUi(this);
    // The form's "Электронными: " is never seen: the label shows after a payment only. Set
    // before the sheet, which keeps the labels' texts as the payments' captions.
    ui->labelNonCashPayment->setText(QStringLiteral("Безналичными: "));
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormMultiAgentsCorrection::~FormMultiAgentsCorrection()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormMultiAgentsCorrection::requestLock() const
{
    return pSheet->requestLock();
}

void FormMultiAgentsCorrection::slotGoToMultiAgentsCorrectionPage()
{
    pSheet->open();
}

void FormMultiAgentsCorrection::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormMultiAgentsCorrection::slotCompleted()
{
    pSheet->completed();
}

void FormMultiAgentsCorrection::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormMultiAgentsCorrection::slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data)
{
    pSheet->version(quint16Session, quint8Data);
}

void FormMultiAgentsCorrection::slotGetFiscalizationResultFN(quint16 quint16Session,
                                                             LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormMultiAgentsCorrection::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormMultiAgentsCorrection::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormMultiAgentsCorrection::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormMultiAgentsCorrection::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormMultiAgentsCorrection::askCashier()
{
    if (pSheet->agentKindsOrTell() == 0)
        return;
    // The agent is chosen per line, so the cashier dialog offers none; refund corrections exist
    // from ФФД 3 on.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, pSheet->ffdVersion() < 3, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString title = TReceiptSheet::correctionTitle(dialog.getCalculationSign());
    if (!title.isEmpty())
        ui->labelTitleSale->setText(title);
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

void FormMultiAgentsCorrection::slotProduct()
{
    TDialogAgentProduct dialog(nullptr, true, false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LS::TGoods goods;
    if (dialog.getGoods(goods))
        return;
    pSheet->addLine(goods, {goods.qstrAgentSign, goods.qstrVAT, goods.qstrName,
                            QString::number(goods.dPrice, 'f', 2), QString::number(goods.dTotal, 'f', 2)});
    if (TReceiptSheet::portionMode())
        pSheet->sendPortion(
            [this]()
            {
                setActiveOwnerId(OwnerId::MultiAgentsCorrection);
                emit signalPartionCorrection(objCheck);
            });
}

void FormMultiAgentsCorrection::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormMultiAgentsCorrection::slotPayment()
{
    // A document whose answer was lost may be with the ФН: it tells first.
    if (pSheet->checkFirst())
        return;
    TDialogPayment dialog(objCheck, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    pSheet->takePayment(dialog.getPayment());
    // The basis goes with the closing document only, never with a portion.
    pSheet->takeBasis(ui->dateEdit->date(), ui->comboBoxTypeCorrection->currentIndex(),
                      ui->lineEditDocumentNumber->text());
    pSheet->sendWhole(
        [this]()
        {
            setActiveOwnerId(OwnerId::MultiAgentsCorrection);
            emit signalCorrection(objCheck);
        });
}

void FormMultiAgentsCorrection::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::MultiAgentsCorrection);
            emit signalCancelReceipt();
        });
}

void FormMultiAgentsCorrection::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormMultiAgentsCorrection::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
