#include "formagentcorrection.h"
#include "ui_formagentcorrection.h"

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

FormAgentCorrection::FormAgentCorrection(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormAgentCorrection)
{
    ui->setupUi(this);
    ui->labelOperation->hide();
    ui->lineEditOperation->hide();
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalSum);
}

FormAgentCorrection::~FormAgentCorrection()
{
    pSheet.reset();
    delete ui;
}

TRequestLock* FormAgentCorrection::requestLock() const
{
    return pSheet->requestLock();
}

void FormAgentCorrection::slotGoToAgentCorrectionPage()
{
    pSheet->open();
}

void FormAgentCorrection::slotResetPrintSum()
{
    pSheet->userBreak();
}

void FormAgentCorrection::slotCompleted()
{
    pSheet->completed();
}

void FormAgentCorrection::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void FormAgentCorrection::slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data)
{
    pSheet->version(quint16Session, quint8Data);
}

void FormAgentCorrection::slotGetFiscalizationResultFN(quint16 quint16Session,
                                                       LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void FormAgentCorrection::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void FormAgentCorrection::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void FormAgentCorrection::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void FormAgentCorrection::slotSessionCompleted(quint16 quint16Session)
{
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

void FormAgentCorrection::askCashier()
{
    const quint8 quint8Kinds = pSheet->agentKindsOrTell();
    if (quint8Kinds == 0)
        return;
    // Refund corrections exist from ФФД 3 on.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, pSheet->ffdVersion() < 3,
                           quint8Kinds, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString title = TReceiptSheet::correctionTitle(dialog.getCalculationSign());
    if (!title.isEmpty())
        ui->labelTitleSale->setText(title);
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->takeAgent(dialog, ui->labelAgent, ui->labelProvider, {ui->labelOperation, ui->lineEditOperation});
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

void FormAgentCorrection::slotProduct()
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

void FormAgentCorrection::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void FormAgentCorrection::emitByKind(bool boolPortion)
{
    setActiveOwnerId(OwnerId::AgentCorrection);
    const quint8 sign = objCheck.quint8AgentSign;
    if (sign & BankKinds)
        boolPortion ? emit signalPartionCorrectionBankAgent(objCheck) : emit signalBankAgent(objCheck);
    if (sign & PayingKinds)
        boolPortion ? emit signalPartionCorrectionAgent(objCheck) : emit signalAgent(objCheck);
    if (sign & OtherKinds)
        boolPortion ? emit signalPartionCorrectionOtherAgent(objCheck) : emit signalOtherAgent(objCheck);
}

void FormAgentCorrection::slotPayment()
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
    // The basis goes with the closing document only, never with a portion.
    pSheet->takeBasis(ui->dateEdit->date(), ui->comboBoxTypeCorrection->currentIndex(),
                      ui->lineEditDocumentNumber->text());
    pSheet->sendWhole([this]() { emitByKind(false); });
}

void FormAgentCorrection::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            setActiveOwnerId(OwnerId::AgentCorrection);
            emit signalCancelReceipt();
        });
}

void FormAgentCorrection::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}

void FormAgentCorrection::slotDocumentRefused(quint16 quint16Error)
{
    pSheet->refused(quint16Error);
}
