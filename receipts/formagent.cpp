#include "formagent.h"
#include "ui_formagent.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdocument.h"
#include "treceiptsheet.h"

namespace
{
// Agent kinds by bit: bank paying agent and subagent, paying agent and subagent, the others.
constexpr quint8 BankKinds = 0x03;
constexpr quint8 PayingKinds = 0x0C;
constexpr quint8 OtherKinds = 0x70;
} // namespace

FormAgent::FormAgent(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormAgent)
{
    ui->setupUi(this);
    ui->labelOperation->hide();
    ui->lineEditOperation->hide();
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalSum);
}

FormAgent::~FormAgent()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormAgent::requestLock() const
{
    return pSheet->requestLock();
}

void FormAgent::slotAgent()
{
    pSheet->open();
}

void FormAgent::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormAgent::slotCompleted()
{
    pSheet->completed();
}

void FormAgent::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormAgent::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormAgent::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormAgent::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormAgent::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormAgent::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormAgent::askCashier()
{
    const quint8 quint8Kinds = pSheet->agentKindsOrTell();
    if (quint8Kinds == 0)
        return;
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, quint8Kinds, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->takeAgent(dialog, ui->labelAgent, ui->labelProvider, {ui->labelOperation, ui->lineEditOperation});
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

void FormAgent::slotProduct()
{
    TDialogAgentProduct dialog(nullptr, false, true, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LS::TGoods goods;
    if (dialog.getGoods(goods))
        return;
    pSheet->addLine(goods, {goods.qstrVAT, goods.qstrName, QString::number(goods.dQuantity, 'f', 3),
                            QString::number(goods.dPrice, 'f', 2), QString::number(goods.dTotal, 'f', 2)});
    if (TReceiptSheet::portionMode())
        pSheet->sendPortion([this]() { emitByKind(true); });
}

void FormAgent::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormAgent::emitByKind(bool boolPortion)
{
    setActiveOwnerId(OwnerId::AgentReceipt);
    const quint8 sign = objCheck.quint8AgentSign;
    if (sign & BankKinds)
        boolPortion ? emit signalPartionBankAgent(objCheck) : emit signalBankAgent(objCheck);
    if (sign & PayingKinds)
        boolPortion ? emit signalPartionAgent(objCheck) : emit signalAgent(objCheck);
    if (sign & OtherKinds)
        boolPortion ? emit signalPartionOtherAgent(objCheck) : emit signalOtherAgent(objCheck);
}

void FormAgent::slotPayment()
{
    // A document whose answer was lost may be with the ФН: it tells first.
    if (pSheet->checkFirst())
        return;
    TDialogPayment dialog(objCheck, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Taken as they stand: the register judges a document that lacks what its kind needs.
    TReceiptSheet::takeAgentRequisites(objCheck, ui->lineEditOperation->text());
    pSheet->takePayment(dialog.getPayment());
    pSheet->sendWhole([this]() { emitByKind(false); });
}

void FormAgent::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::AgentReceipt);
            emit signalCancelReceipt();
        });
}

void FormAgent::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormAgent::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
