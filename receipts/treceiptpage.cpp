/*
 * Passes the answers of the opening reads to the sheet and turns the cashier's actions into
 * changes of the receipt or documents to send. The slots hold almost no state of their own: pSheet
 * decides whether a session is complete and is given each send as a callback, which emits the
 * page's signal. Line, payment and requisites are in place before the matching send is requested.
 */
#include "treceiptpage.h"

#include "tdialogpayment.h"
#include "tdocumentfn.h"
#include "treceiptsheet.h"

// pSheet is still empty here; the derived page has to set it before any slot runs, as they use it
// unchecked.
TReceiptPage::TReceiptPage(int intOwnerId, QWidget* parent) : TBaseWidget(parent), intOwnerId(intOwnerId) {}

// Defined here because unique_ptr needs the complete TReceiptSheet type to delete it, and the
// header only declares it.
TReceiptPage::~TReceiptPage() = default;

TRequestLock* TReceiptPage::requestLock() const
{
    return pSheet->requestLock();
}

TDocumentOutcome* TReceiptPage::outcome() const
{
    return pSheet->outcome();
}

void TReceiptPage::open()
{
    pSheet->open();
}

void TReceiptPage::takeOwnership()
{
    setActiveOwnerId(intOwnerId);
}

void TReceiptPage::slotResetPrintSum()
{
    pSheet->userBreak();
}

void TReceiptPage::slotCompleted()
{
    pSheet->completed();
}

void TReceiptPage::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    pSheet->status(quint16Session, obj);
}

void TReceiptPage::slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj)
{
    pSheet->shift(quint16Session, obj);
}

void TReceiptPage::slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data)
{
    pSheet->version(quint16Session, quint8Data);
}

void TReceiptPage::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    pSheet->registration(quint16Session, obj);
}

void TReceiptPage::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    pSheet->automatNumber(quint16Session, qstr);
}

void TReceiptPage::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    pSheet->address(quint16Session, qstr);
}

void TReceiptPage::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    pSheet->place(quint16Session, qstr);
}

void TReceiptPage::slotSessionCompleted(quint16 quint16Session)
{
    // The cashier is asked only once the sheet reports the session as completed.
    if (pSheet->sessionCompleted(quint16Session))
        askCashier();
}

QStringList TReceiptPage::goodsColumns(const LS::TGoods& goods)
{
    // Quantity has three decimals and money two: 1.5 at 10 shows as "1.500", "10.00" and "15.00".
    return {goods.qstrVAT, goods.qstrName, QString::number(goods.dQuantity, 'f', 3),
            QString::number(goods.dPrice, 'f', 2), QString::number(goods.dTotal, 'f', 2)};
}

QStringList TReceiptPage::agentGoodsColumns(const LS::TGoods& goods)
{
    return {goods.qstrAgentSign, goods.qstrVAT, goods.qstrName, QString::number(goods.dPrice, 'f', 2),
            QString::number(goods.dTotal, 'f', 2)};
}

void TReceiptPage::slotProduct()
{
    LS::TGoods goods;
    QStringList columns;
    if (!askGoods(goods, columns))
        return;
    // The line joins the sheet before the portion is requested; outside portion mode it waits
    // there for the payment.
    pSheet->addLine(goods, columns);
    if (TReceiptSheet::portionMode())
        pSheet->sendPortion([this]() { emitDocument(true); });
}

void TReceiptPage::slotCancellationGoods()
{
    pSheet->cancelLine();
}

void TReceiptPage::slotPayment()
{
    // A document whose answer was lost may be with the ФН: it tells first.
    if (pSheet->checkFirst())
        return;
    TDialogPayment dialog(objCheck, this);
    // Leaving the payment dialog without accepting sends nothing and takes no payment.
    if (dialog.exec() != QDialog::Accepted)
        return;
    pSheet->takePayment(dialog.getPayment());
    // Taken as they stand: the register judges a document that lacks what its kind needs. The
    // basis of a correction goes with the closing document only, never with a portion.
    takeRequisites();
    pSheet->sendWhole([this]() { emitDocument(false); });
}

void TReceiptPage::slotCancellationCheck()
{
    if (pSheet->checkFirst())
        return;
    pSheet->sendCancel(
        [this]()
        {
            // Ownership moves before the signal, so that the answers to the cancellation come to
            // this page.
            takeOwnership();
            emit signalCancelReceipt();
        });
}

void TReceiptPage::slotUserBreakReceipt()
{
    pSheet->registerBreak();
}
