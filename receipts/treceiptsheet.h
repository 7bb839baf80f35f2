#ifndef TRECEIPTSHEET_H
#define TRECEIPTSHEET_H

// What every receipt and correction page does the same way: the opening chain of status,
// registration data and settlement requisites, the goods table beside the record's lines, the
// total, the payment labels, the reset, the button rules, portion mode, completion and breaks.
// The page keeps its own form, dialogs, signals, sessions and owner id. A correction page's
// sheet (forCorrection()) reads the ФФД version (version()) with the registration data, an open
// correction is known by its own open-document kind (the table of fiscal kinds holds it), and the
// record takes the basis at payment (takeBasis()).
//
// How a page uses it:
// - build one sheet in the constructor with forReceipt() or forCorrection(): they take the
//   form's common widgets, the page's session numbers and its signalGetSettings, and join the
//   four buttons to the page's slots;
// - entry slot: open(); answer slots: status(), registration(), automatNumber(), address(),
//   place(); slotSessionCompleted: when sessionCompleted() returns true the chain is done, the
//   page asks for its cashier, fills its labels and calls reset(sign) and slotGoToPage();
// - a line from the page's goods dialog: addLine(); in portion mode (portionMode()) the page
//   then calls sendPortion() with a function that sets its owner id and emits its portion signal;
// - "Сторно": cancelLine(); payment: takePayment(), then sendWhole() with the page's document
//   signal; the cancellation: sendCancel() with the cancel signal;
// - the document object's completion: completed(); its break-off: registerBreak(); the error
//   table's user break: userBreak(); its refusals and write-offs come through the rule
//   (outcome(), which the page stack joins to the page's document object).
//
// Each line is marked: Unsent, InFlight from the moment its document (a portion or the whole
// receipt) goes until the register answers, Accepted after. The document builders skip every
// line whose mark is not Unsent, so a line added while an earlier portion is unanswered goes
// alone, never twice. A refusal puts its lines back to Unsent.
//
// Every document goes by the one rule for fiscal documents (TDocumentOutcome, kind Receipt or
// Correction): the ФН's state and the shift's receipts are read just before it, and when its
// answer is lost (no answer, a damaged one, the link gone) the ФН is asked at once and tells what
// it holds: a receipt kept open holds the lines sent, which are then Accepted and never sent
// again; a document whose number came is accepted, and the page moves on as after its answer;
// otherwise nothing of it is there and the lines go with the next document. While the ФН has not
// told, the fate is kept in the program's store: the page's next press asks it first
// (checkFirst()), and so does the page's opening after it was left or the program restarted; the
// page says so above its lines meanwhile (in the words of TOutcomeWords). The register's break-off
// (results 4 and 10) is read after by the page itself.
//
// An accepted document is named in the popup with its own number in the shift and its ФД number;
// the payments, the change and the total they were paid for stay on the page until the next line.

#include "fiscaldocument.h"
#include "lsreceipt.h"

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class QWidget;
class TBaseWidget;
class TDialogOperator;
class TDocumentOutcome;
class TRequestLock;

class TReceiptSheet
{
public:
    // The marks of a line (LS::TGoods::quint8Sent).
    enum Mark : quint8
    {
        Unsent = 0,
        Accepted = 1,
        InFlight = 2
    };

    struct Widgets
    {
        QTableWidget* table = nullptr;
        QLabel* total = nullptr;
        // Cash, electronic, prepayment, postpayment, counter-provision, in this order.
        QList<QLabel*> payments;
        // None on the correction pages.
        QLabel* change = nullptr;
        // Its text is the record's cashier.
        QLabel* cashier = nullptr;
        QAbstractButton* product = nullptr;
        QAbstractButton* cancelGoods = nullptr;
        QAbstractButton* payment = nullptr;
        QAbstractButton* cancelCheck = nullptr;
    };

    struct Sessions
    {
        quint16 status = 0;
        quint16 registration = 0;
        quint16 requisites = 0;
        quint16 afterDocument = 0;
        quint16 afterPortion = 0;
        // The reads of the rule that asks the ФН about a document whose answer was lost.
        quint16 outcome = 0;
    };

    using SettingsRequest = std::function<void(quint16 quint16Session, QQueue<quint16>& qque)>;
    using Emitter = std::function<void()>;
    // Shows a line in the program's popup.
    using Notifier = std::function<void(QString& qstrText)>;

    TReceiptSheet(TBaseWidget* page, LS::TCheck& check, const Widgets& widgets, const Sessions& sessions,
                  SettingsRequest request, Notifier notify, bool boolCorrection);
    ~TReceiptSheet();
    TReceiptSheet(const TReceiptSheet&) = delete;
    TReceiptSheet& operator=(const TReceiptSheet&) = delete;

    // The sheet of a page whose form has the common widgets (goods table, payment labels,
    // cashier, the four buttons) under their common names, and whose class has the session
    // numbers, signalGetSettings and the four button slots. Only the total label's name
    // differs between the forms. Built for the first sale (sign 1).
    template <class Page, class Form>
    static std::unique_ptr<TReceiptSheet> forReceipt(Page* page, Form* ui, LS::TCheck& check, QLabel* total)
    {
        return build(page, ui, check, total, ui->labelChange, false);
    }
    // A correction has no change.
    template <class Page, class Form>
    static std::unique_ptr<TReceiptSheet> forCorrection(Page* page, Form* ui, LS::TCheck& check,
                                                        QLabel* total)
    {
        return build(page, ui, check, total, nullptr, true);
    }

    // "PortionPrintSales" is 2; read at every call.
    static bool portionMode();

    // The midnight of the basis date counted as if the wall clock were UTC: the register reads
    // the seconds as fields. Built from UTC fields, so no local offset or missing midnight
    // (clocks changed at 00:00) can shift it. The pages' date edits work in UTC for the same
    // reason: in local time an edit moves a date whose midnight does not exist to the day before.
    static qint64 basisDate(const QDate& date);
    // The title of a correction by its calculation sign; empty for another value.
    static QString correctionTitle(int intSign);

    // The agent kinds the register is registered for (bits 0 to 6); with none, the box that
    // says so is shown and 0 returned.
    quint8 agentKindsOrTell() const;
    // The requisites of the record's agent kind from the program settings, as they stand; a
    // bank agent's operation is the page's own text.
    static void takeAgentRequisites(LS::TCheck& check, const QString& qstrOperation);

    // The box that refuses a document while the ФН is not in fiscal mode.
    static void tellNotFiscal(QWidget* owner);
    // The cashier dialog's answer into the labels and the record: cashier, INN, taxation.
    void takeCashier(const TDialogOperator& dialog, QLabel* operatorINN, QLabel* taxation);
    // The agent kind and supplier chosen there; the operation's widgets show for a bank agent only.
    void takeAgent(const TDialogOperator& dialog, QLabel* agent, QLabel* provider,
                   const QList<QWidget*>& operation);

    // The rule its documents go by; the stack joins it to the page's document object.
    TDocumentOutcome* outcome() const { return pOutcome; }

    // The correction basis into the record: date, type index, document number.
    void takeBasis(const QDate& date, int intType, const QString& qstrNumber);

    // The opening chain.
    void open();
    void status(quint16 quint16Session, const LS::TStatusFN& obj);
    // The ФН's shift and its receipt count, read with the status after a whole document.
    void shift(quint16 quint16Session, const LS::TCurrentShiftParametersFN& obj);
    void registration(quint16 quint16Session, const LS::TFiscalizationResultFN& obj);
    void version(quint16 quint16Session, quint8 quint8Version);
    // 1 until the register tells (its refunds stay barred).
    quint8 ffdVersion() const { return quint8Version; }
    void automatNumber(quint16 quint16Session, const QString& qstr);
    void address(quint16 quint16Session, const QString& qstr);
    void place(quint16 quint16Session, const QString& qstr);
    // True when the settlement requisites are in: the page asks for its cashier next.
    bool sessionCompleted(quint16 quint16Session);

    // Empties the receipt for the next one with this calculation sign and cashier.
    void reset(int intSign);
    int calculationSign() const { return intSign; }
    quint8 openDocument() const { return quint8OpenDocument; }
    quint8 phase() const { return quint8Phase; }

    // Appends the line and its row (the cells in column order) and selects it.
    void addLine(const LS::TGoods& goods, const QStringList& cells);
    // The row of the current line: removed with its line, unless portion mode is on.
    void cancelLine();
    // Copies the payment into the record and shows it (with the change for a sale).
    void takePayment(const TPayment& payment);

    // Sends under the request lock, by the rule: the lines not yet sent as a portion, the whole
    // document, or the cancellation of the open one. The emitter runs once the ФН has been read.
    void sendPortion(const Emitter& emitter);
    void sendWhole(const Emitter& emitter);
    void sendCancel(const Emitter& emitter);
    // While the fate of a document sent earlier is unknown, asks the ФН and returns true: the
    // page then tells what it holds, and the person decides again. False: send as asked.
    bool checkFirst();

    void completed();
    void registerBreak();
    void userBreak();

    void updateTotal();
    void applyButtonRules();
    TRequestLock* requestLock() const { return pLock; }

private:
    template <class Page, class Form>
    static std::unique_ptr<TReceiptSheet> build(Page* page, Form* ui, LS::TCheck& check, QLabel* total,
                                                QLabel* change, bool correction)
    {
        showHeader(ui->tableWidgetGoods);
        Widgets widgets;
        widgets.table = ui->tableWidgetGoods;
        widgets.total = total;
        widgets.payments = {ui->labelCashPayment, ui->labelNonCashPayment, ui->labelPrepayment,
                            ui->labelPostpayment, ui->labelCounterclaims};
        widgets.change = change;
        widgets.cashier = ui->labelOperator;
        widgets.product = ui->pushButtonProduct;
        widgets.cancelGoods = ui->pushButtonCancellationGoods;
        widgets.payment = ui->pushButtonPayment;
        widgets.cancelCheck = ui->pushButtonCancellationCheck;
        const Sessions sessions{Page::SessionStatus,       Page::SessionRegistration,
                                Page::SessionRequisites,   Page::SessionAfterDocument,
                                Page::SessionAfterPortion, Page::SessionOutcome};
        auto sheet = std::make_unique<TReceiptSheet>(
            page, check, widgets, sessions,
            [page](quint16 quint16Session, QQueue<quint16>& qque)
            { emit page->signalGetSettings(quint16Session, qque); },
            [page](QString& qstrText) { emit page->signalOSD(qstrText); }, correction);
        sheet->reset(1);
        QObject::connect(widgets.product, &QAbstractButton::clicked, page, &Page::slotProduct);
        QObject::connect(widgets.cancelGoods, &QAbstractButton::clicked, page, &Page::slotCancellationGoods);
        QObject::connect(widgets.payment, &QAbstractButton::clicked, page, &Page::slotPayment);
        QObject::connect(widgets.cancelCheck, &QAbstractButton::clicked, page, &Page::slotCancellationCheck);
        return sheet;
    }
    static void showHeader(QTableWidget* table);

    // reset() without touching the payment labels.
    void clearReceipt(int intSign);
    void hidePayments();
    void markRows(const QVector<int>& rows, Mark mark);
    // Lines of the portions in flight go back to Unsent.
    void returnInFlight();
    // The register holds no line of this receipt, so the next document carries the
    // settlement requisites again.
    void forgetRequisitesUnlessAccepted();
    // Sends by the rule under the request lock; the emitter runs once the ФН has been read, and
    // marks its lines in flight.
    void sendByRule(FiscalDocument::Part part, const Emitter& emitter);
    // The rule's answers: the register refused the document or it never went; what the ФН holds
    // after a lost answer; an earlier document's fate found at an opening or a press.
    void refusedByRegister();
    void told(FiscalDocument::Fate fate, const QString& qstrText, bool boolEarlier);
    // What the ФН holds after this page's lost document: the lines marked by it.
    void settleLoss(FiscalDocument::Fate fate);
    // The register broke the document off: the ФН's state read after it tells what it kept.
    void settleBreak(const LS::TStatusFN& obj);
    // Every line goes with the next document.
    void returnAllLines();
    // The document is settled: the page is ready for what comes next.
    void documentSettled();
    // The document went through: the popup names it; the page is ready for the next receipt
    // and keeps the payments shown.
    void accepted(const LS::TStatusFN& obj);
    void tell(const QString& qstrText) const;
    // The notice above the lines while a document's fate is kept unknown.
    void showFate();
    QVector<int> unsentRows() const;
    void markAll(const QVector<int>& rows, Mark mark);

    TBaseWidget* pPage;
    LS::TCheck& objCheck;
    Widgets w;
    Sessions s;
    SettingsRequest funcRequest;
    TRequestLock* pLock;
    TDocumentOutcome* pOutcome;
    QLabel* pFateNotice = nullptr;
    quint8 quint8OpenDocument = 0;
    quint8 quint8Phase = 0;
    quint8 quint8Version = 1;
    bool boolCorrection = false;
    int intSign = 1;
    // The page's portion signal, for a line that waited for the portion before it.
    Emitter funcPortion;
    // The rows of each portion still with the register, oldest first.
    QQueue<QVector<int>> qqueInFlight;
    // What the last document sent whole was; Nothing once it is settled.
    enum class Whole
    {
        Nothing,
        Receipt,
        Cancel
    };
    Whole whole = Whole::Nothing;
    // The rows that the whole receipt in flight carries.
    QVector<int> qvecWholeRows;
    // The ФН's number, from the opening's status read: the kept fate asked about is this ФН's.
    QString qstrNumberFN;
    // The ФН's shift record as read after the last whole document, if it was.
    LS::TCurrentShiftParametersFN objShift{};
    bool boolShift = false;
    Notifier funcNotify;
    // A break-off waits for the status read that tells whether the register kept the receipt.
    bool boolBreak = false;
    QStringList qlistPaymentTexts;
    QString qstrChangeText;
};

#endif // TRECEIPTSHEET_H
