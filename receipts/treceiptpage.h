#ifndef TRECEIPTPAGE_H
#define TRECEIPTPAGE_H

// What the six receipt and correction pages share: the receipt they build, its sheet, the reads
// of the opening, the four buttons and the answers of their document object. A page adds its
// form, its cashier question, its goods dialog and the signals of its document kind.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>
#include <QStringList>

#include <memory>

class TDocumentOutcome;
class TReceiptSheet;
class TRequestLock;

class TReceiptPage : public TBaseWidget
{
    Q_OBJECT
public:
    ~TReceiptPage() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;
    // The rule the page's documents go by; the stack joins it to the page's document object.
    TDocumentOutcome* outcome() const;

signals:
    void signalCancelReceipt();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the ФН accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotResetPrintSum();
    void slotCompleted();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    // Only the correction pages are told the register's ФФД version.
    void slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotAutomatNumber(quint16 quint16Session, QString& qstr);
    void slotAddressFN(quint16 quint16Session, QString& qstr);
    void slotPlaceFN(quint16 quint16Session, QString& qstr);
    void slotSessionCompleted(quint16 quint16Session);
    void slotProduct();
    void slotCancellationGoods();
    void slotPayment();
    void slotCancellationCheck();
    void slotUserBreakReceipt();

protected:
    // intOwnerId: the page's owner of the document object, made active before each send.
    TReceiptPage(int intOwnerId, QWidget* parent);

    // Starts the opening reads.
    void open();
    // The cashier question after the opening reads; accepted, it resets the sheet and shows
    // the page.
    virtual void askCashier() = 0;
    // The page's goods dialog: false when nothing is to be added; columns are the table row.
    virtual bool askGoods(LS::TGoods& goods, QStringList& columns) = 0;
    // What the page adds to the receipt before it goes whole (agent requisites, basis).
    virtual void takeRequisites() {}
    // Emits the whole or the portion signal of the page's document kind.
    virtual void emitDocument(bool boolPortion) = 0;
    // Makes this page the owner of the document object's answers.
    void takeOwnership();

    // The table rows of a goods line and of a line sold for one of several agents.
    static QStringList goodsColumns(const LS::TGoods& goods);
    static QStringList agentGoodsColumns(const LS::TGoods& goods);

    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;

private:
    const int intOwnerId;
};

// Agent kinds by bit: bank paying agent and subagent, paying agent and subagent, the others.
namespace AgentKinds
{
constexpr quint8 Bank = 0x03;
constexpr quint8 Paying = 0x0C;
constexpr quint8 Other = 0x70;
} // namespace AgentKinds

#endif // TRECEIPTPAGE_H
