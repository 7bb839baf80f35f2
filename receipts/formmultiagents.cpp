#include "formmultiagents.h"
#include "ui_formmultiagents.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormMultiAgents::FormMultiAgents(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormMultiAgents)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormMultiAgents::~FormMultiAgents()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormMultiAgents::requestLock() const
{
    return pSheet->requestLock();
}

void FormMultiAgents::slotMultiAgents()
{
    pSheet->open();
}

void FormMultiAgents::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormMultiAgents::slotCompleted()
{
    pSheet->completed();
}

void FormMultiAgents::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormMultiAgents::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormMultiAgents::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormMultiAgents::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormMultiAgents::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormMultiAgents::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormMultiAgents::askCashier()
{
    if (pSheet->agentKindsOrTell() == 0)
        return;
    // The agent is chosen per line, so the cashier dialog offers none.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

void FormMultiAgents::slotProduct()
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
                setActiveOwnerId(OwnerId::MultiAgentsReceipt);
                emit signalPartionMultiAgentsReceipt(objCheck);
            });
}

void FormMultiAgents::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormMultiAgents::slotPayment()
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
            setActiveOwnerId(OwnerId::MultiAgentsReceipt);
            emit signalMultiAgentsReceipt(objCheck);
        });
}

void FormMultiAgents::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::MultiAgentsReceipt);
            emit signalCancelReceipt();
        });
}

void FormMultiAgents::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormMultiAgents::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
