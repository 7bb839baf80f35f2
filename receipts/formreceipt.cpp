#include "formreceipt.h"
#include "ui_formreceipt.h"

#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tdocument.h"
#include "tdocumentfn.h"
#include "treceiptsheet.h"

FormReceipt::FormReceipt(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormReceipt)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalSum);
}

FormReceipt::~FormReceipt()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormReceipt::requestLock() const
{
    return pSheet->requestLock();
}

void FormReceipt::slotReceipt()
{
    pSheet->open();
}

void FormReceipt::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormReceipt::slotCompleted()
{
    pSheet->completed();
}

void FormReceipt::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormReceipt::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormReceipt::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormReceipt::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormReceipt::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormReceipt::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormReceipt::askCashier()
{
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

void FormReceipt::slotProduct()
{
    TDialogProduct dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LS::TGoods goods;
    if (dialog.getGoods(goods))
        return;
    pSheet->addLine(goods, {goods.qstrVAT, goods.qstrName, QString::number(goods.dQuantity, 'f', 3),
                            QString::number(goods.dPrice, 'f', 2), QString::number(goods.dTotal, 'f', 2)});
    if (TReceiptSheet::portionMode())
        pSheet->sendPortion(
            [this]()
            {
                setActiveOwnerId(OwnerId::Receipt);
                emit signalPartionReceipt(objCheck);
            });
}

void FormReceipt::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormReceipt::slotPayment()
{
    // A document whose answer was lost may be with the ФН: it tells first.
    if (pSheet->checkFirst())
        return;
    TDialogPayment dialog(objCheck, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    pSheet->takePayment(dialog.getPayment());
    pSheet->sendWhole(
        [this]()
        {
            setActiveOwnerId(OwnerId::Receipt);
            emit signalReceipt(objCheck);
        });
}

void FormReceipt::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::Receipt);
            emit signalCancelReceipt();
        });
}

void FormReceipt::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormReceipt::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
