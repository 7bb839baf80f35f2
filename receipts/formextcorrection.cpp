#include "formextcorrection.h"
#include "ui_formextcorrection.h"

#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tdocument.h"
#include "tdocumentfn.h"
#include "treceiptsheet.h"

FormExtCorrection::FormExtCorrection(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormExtCorrection)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormExtCorrection::~FormExtCorrection()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormExtCorrection::requestLock() const
{
    return pSheet->requestLock();
}

void FormExtCorrection::slotExtCorrection()
{
    pSheet->open();
}

void FormExtCorrection::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormExtCorrection::slotCompleted()
{
    pSheet->completed();
}

void FormExtCorrection::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormExtCorrection::slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data)
{
    pSheet->version(quint16Session, quint8Data);
}

void FormExtCorrection::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormExtCorrection::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormExtCorrection::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormExtCorrection::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormExtCorrection::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormExtCorrection::askCashier()
{
    // Refund corrections exist from ФФД 3 on.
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

void FormExtCorrection::slotProduct()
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
                setActiveOwnerId(OwnerId::Correction);
                emit signalPartionCorrection(objCheck);
            });
}

void FormExtCorrection::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormExtCorrection::slotPayment()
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
            setActiveOwnerId(OwnerId::Correction);
            emit signalCorrection(objCheck);
        });
}

void FormExtCorrection::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::Correction);
            emit signalCancelReceipt();
        });
}

void FormExtCorrection::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormExtCorrection::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
