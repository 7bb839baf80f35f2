#include "treceiptsheet.h"

#include "fiscalkinds.h"
#include "lmathf.h"
#include "settingskeys.h"
#include "tbasewidget.h"
#include "tdialogoperator.h"
#include "tdocumentoutcome.h"
#include "tdocumentrequisites.h"
#include "terror.h"
#include "trequestlock.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QObject>
#include <QStackedWidget>
#include <QTableWidget>

using FiscalDocument::Fate;
using FiscalDocument::Part;

TReceiptSheet::TReceiptSheet(TBaseWidget* page, LS::TCheck& check, const Widgets& widgets,
                             const Sessions& sessions, SettingsRequest request, Notifier notify,
                             bool correction)
    : pPage(page), objCheck(check), w(widgets), s(sessions), funcRequest(std::move(request)),
      pLock(new TRequestLock(page)),
      pOutcome(
          new TDocumentOutcome(correction ? FiscalDocument::Kind::Correction : FiscalDocument::Kind::Receipt,
                               sessions.outcome, page)),
      boolCorrection(correction), funcNotify(std::move(notify))
{
    for (QLabel* label : w.payments)
        qlistPaymentTexts << label->text();
    if (w.change)
        qstrChangeText = w.change->text();
    for (QAbstractButton* button : {w.product, w.cancelGoods, w.payment, w.cancelCheck})
        pLock->addWidget(button);
    // The rules may have changed while the lock held the buttons; they hold again after it.
    QObject::connect(pLock, &TRequestLock::lockChanged, page,
                     [this](bool boolLocked)
                     {
                         if (!boolLocked)
                             applyButtonRules();
                     });
    // Above the lines: what is known of a document whose fate the ФН has not told yet.
    pFateNotice = new QLabel(w.table->parentWidget());
    pFateNotice->setObjectName(QStringLiteral("labelUnknownFate"));
    pFateNotice->setWordWrap(true);
    pFateNotice->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
    pFateNotice->hide();
    if (auto* layout = qobject_cast<QBoxLayout*>(w.table->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(w.table), pFateNotice);
    QObject::connect(pOutcome, &TDocumentOutcome::signalTold, page,
                     [this](Fate fate, const QString& qstrText, bool boolEarlier)
                     { told(fate, qstrText, boolEarlier); });
    QObject::connect(pOutcome, &TDocumentOutcome::signalRefused, page, [this]() { refusedByRegister(); });
    // The work of a press the rule ended itself (the ФН asked, a read before that failed): the
    // dialog closes and the buttons come back.
    QObject::connect(pOutcome, &TDocumentOutcome::signalDone, page,
                     [this]() { emit pPage->signalCompleted(); });
}

TReceiptSheet::~TReceiptSheet() = default;

void TReceiptSheet::showHeader(QTableWidget* table)
{
    table->horizontalHeader()->setVisible(true);
    table->resizeColumnsToContents();
}

bool TReceiptSheet::portionMode()
{
    return SettingsKeys::value(SettingsKeys::PortionPrintSales, 0).toInt() == 2;
}

qint64 TReceiptSheet::basisDate(const QDate& date)
{
    // The upper 32 bits stay 0: the register takes four bytes.
    return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() & 0xFFFFFFFFll;
}

QString TReceiptSheet::correctionTitle(int intSign)
{
    switch (intSign)
    {
    case 1:
        return QStringLiteral("Коррекция прихода");
    case 2:
        return QStringLiteral("Коррекция возврата прихода");
    case 3:
        return QStringLiteral("Коррекция расхода");
    case 4:
        return QStringLiteral("Коррекция возврата расхода");
    default:
        return QString();
    }
}

quint8 TReceiptSheet::agentKindsOrTell() const
{
    // Only bits 0 to 6 name agent kinds: a byte with none of them (0 or 0x80 alone) leaves the
    // cashier dialog nothing to offer and the receipt nothing to be sent by.
    const quint8 quint8Kinds = objCheck.fiscalizationResult.quint8AgentKinds & 0x7F;
    if (quint8Kinds == 0)
    {
        TError::Box box;
        box.icon = TError::BoxIcon::Information;
        box.title = QStringLiteral("Информация");
        box.text =
            QStringLiteral("<h3>Нет возможности проведения расчетов пользователем, являющимся агентом</h3>");
        box.owner = pPage;
        TError::present(box);
    }
    return quint8Kinds;
}

void TReceiptSheet::takeAgentRequisites(LS::TCheck& c, const QString& qstrOperation)
{
    const TDocumentRequisites& r = documentRequisites();
    auto read = [](const TDocumentRequisites::Getter& getter) { return TDocumentRequisites::read(getter); };
    const quint8 sign = c.quint8AgentSign;
    if (sign & 0x01)
    {
        c.qstrAgentPhones = read(r.getBAPhone);
        c.qstrOperatorPhones = read(r.getBOPhone);
        c.qstrOperation = qstrOperation;
        c.qstrTransferOperatorName = read(r.getBOName);
        c.qstrTransferOperatorAddress = read(r.getBOAddress);
        c.qstrTransferOperatorINN = read(r.getBOINN);
    }
    else if (sign & 0x02)
    {
        c.qstrAgentPhones = read(r.getBSPhone);
        c.qstrOperatorPhones = read(r.getBSOPhone);
        c.qstrOperation = qstrOperation;
        c.qstrTransferOperatorName = read(r.getBSOName);
        c.qstrTransferOperatorAddress = read(r.getBSOAddress);
        c.qstrTransferOperatorINN = read(r.getBSOINN);
    }
    else if (sign & 0x04)
    {
        c.qstrAgentPhones = read(r.getPPhone);
        c.qstrOperatorPhones = read(r.getPOPhone);
    }
    else if (sign & 0x08)
    {
        c.qstrAgentPhones = read(r.getPSPhone);
        c.qstrOperatorPhones = read(r.getPSOPhone);
    }
}

void TReceiptSheet::tellNotFiscal(QWidget* owner)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Information;
    box.title = QStringLiteral("Информация");
    box.text = QStringLiteral("<h3>Оформление документа невозможно, произведите замену ФН</h3>");
    box.owner = owner;
    TError::present(box);
}

void TReceiptSheet::takeCashier(const TDialogOperator& dialog, QLabel* operatorINN, QLabel* taxation)
{
    w.cashier->setText(dialog.getOperator());
    operatorINN->setText(dialog.getOperatorINN());
    objCheck.qstrCashierINN = dialog.getOperatorINN();
    taxation->setText(dialog.getTaxationSystemText());
    objCheck.quint8TaxSystem = dialog.getTaxationSystem();
}

void TReceiptSheet::takeAgent(const TDialogOperator& dialog, QLabel* agent, QLabel* provider,
                              const QList<QWidget*>& operation)
{
    objCheck.quint8AgentSign = dialog.getAgentSign();
    agent->setText(dialog.getAgentText());
    objCheck.qstrSupplierPhones = dialog.getProviderPhone();
    provider->setText(QStringLiteral("Телефон поставщика: ") + dialog.getProviderPhone());
    // Bank paying agent and subagent.
    const bool boolBank = objCheck.quint8AgentSign & 0x03;
    for (QWidget* widget : operation)
        widget->setVisible(boolBank);
}

void TReceiptSheet::takeBasis(const QDate& date, int intType, const QString& qstrNumber)
{
    objCheck.quint8CorrectionType = quint8(intType);
    objCheck.qint64CorrectionDate = basisDate(date);
    objCheck.qstrCorrectionNumber = qstrNumber;
}

// ---- opening

void TReceiptSheet::open()
{
    // A document of this page's kind whose fate is kept unknown is asked about and told first.
    pOutcome->check(
        [this]()
        {
            showFate();
            QQueue<quint16> parameters;
            parameters.enqueue(200);
            funcRequest(s.status, parameters);
        });
}

void TReceiptSheet::status(quint16 quint16Session, const LS::TStatusFN& obj)
{
    if (quint16Session == s.status)
    {
        quint8OpenDocument = obj.quint8OpenDocument;
        quint8Phase = obj.quint8Phase;
        TDocumentMark mark;
        mark.boolStatus = true;
        mark.objStatus = obj;
        qstrNumberFN = mark.numberFN();
    }
    else if (quint16Session == s.afterDocument)
    {
        quint8Phase = obj.quint8Phase;
        if (boolBreak)
        {
            settleBreak(obj);
        }
        else
        {
            quint8OpenDocument = obj.quint8OpenDocument;
            accepted(obj);
        }
        // The work the document started ends here: the dialog closes and the buttons come back.
        emit pPage->signalCompleted();
        pPage->slotGoToPage();
    }
    else if (quint16Session == s.afterPortion)
    {
        quint8OpenDocument = obj.quint8OpenDocument;
        updateTotal();
        applyButtonRules();
        emit pPage->signalCompleted();
        pPage->slotGoToPage();
        // A line added while this portion was with the register goes now, alone.
        if (funcPortion && portionMode() && !unsentRows().isEmpty())
            sendPortion(funcPortion);
    }
}

void TReceiptSheet::shift(quint16 quint16Session, const LS::TCurrentShiftParametersFN& obj)
{
    if (quint16Session != s.afterDocument)
        return;
    objShift = obj;
    boolShift = true;
}

void TReceiptSheet::registration(quint16 quint16Session, const LS::TFiscalizationResultFN& obj)
{
    if (quint16Session == s.registration)
        objCheck.fiscalizationResult = obj;
}

void TReceiptSheet::version(quint16 quint16Session, quint8 quint8NewVersion)
{
    if (quint16Session == s.registration)
        quint8Version = quint8NewVersion;
}

void TReceiptSheet::automatNumber(quint16 quint16Session, const QString& qstr)
{
    if (quint16Session == s.requisites)
        objCheck.qstrAutomatNumber = qstr;
}

void TReceiptSheet::address(quint16 quint16Session, const QString& qstr)
{
    if (quint16Session == s.requisites)
        objCheck.qstrSettlementAddress = qstr;
}

void TReceiptSheet::place(quint16 quint16Session, const QString& qstr)
{
    if (quint16Session == s.requisites)
        objCheck.qstrSettlementPlace = qstr;
}

bool TReceiptSheet::sessionCompleted(quint16 quint16Session)
{
    if (quint16Session == s.status)
    {
        if (quint8Phase == LS::PhaseFN::Fiscal)
        {
            QQueue<quint16> parameters;
            if (boolCorrection)
                parameters.enqueue(214);
            parameters.enqueue(201);
            funcRequest(s.registration, parameters);
            return false;
        }
        emit pPage->signalCompleted();
        tellNotFiscal(pPage);
        return false;
    }
    if (quint16Session == s.registration)
    {
        // Before a new read, so that a register that has none of them leaves them empty.
        objCheck.qstrAutomatNumber.clear();
        objCheck.qstrSettlementAddress.clear();
        objCheck.qstrSettlementPlace.clear();
        QQueue<quint16> parameters;
        if (objCheck.fiscalizationResult.quint8WorkModes & LS::WorkMode::Automatic)
            parameters.enqueue(212);
        parameters.enqueue(208);
        parameters.enqueue(216);
        funcRequest(s.requisites, parameters);
        return false;
    }
    if (quint16Session == s.requisites)
    {
        emit pPage->signalCompleted();
        return true;
    }
    return false;
}

// ---- the receipt

void TReceiptSheet::reset(int intNewSign)
{
    clearReceipt(intNewSign);
    hidePayments();
    applyButtonRules();
}

void TReceiptSheet::clearReceipt(int intNewSign)
{
    intSign = intNewSign;
    objCheck.iCalculationSign = intSign;
    objCheck.qstrCashier = w.cashier ? w.cashier->text() : QString();
    objCheck.qvecGoods.clear();
    objCheck.quint32ContactKind = 0;
    objCheck.dCash = 0.0;
    objCheck.dElectronic = 0.0;
    objCheck.dPrepayment = 0.0;
    objCheck.dCredit = 0.0;
    objCheck.dCounterProvision = 0.0;
    objCheck.qstrBuyerContact.clear();
    objCheck.qstrBuyer.clear();
    objCheck.qstrBuyerINN.clear();
    objCheck.quint8RequisitesAdded = 0;
    // The settlement requisites read from the register stay: the program settings' values are
    // added only where the register has none.
    qqueInFlight.clear();
    qvecWholeRows.clear();
    whole = Whole::Nothing;
    boolBreak = false;
    w.table->clearContents();
    w.table->setRowCount(0);
    updateTotal();
}

void TReceiptSheet::addLine(const LS::TGoods& goods, const QStringList& cells)
{
    objCheck.qvecGoods.append(goods);
    const int row = w.table->rowCount();
    w.table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        w.table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    w.table->selectRow(row);
    // The last receipt's payments and change stay in view until the next one begins.
    hidePayments();
    updateTotal();
    applyButtonRules();
}

void TReceiptSheet::cancelLine()
{
    const int row = w.table->currentRow();
    if (w.table->rowCount() == 0 || row < 0)
        return;
    objCheck.iCancelRow = row;
    // A line sent in a portion is with the register; there is no taking it back.
    if (portionMode())
        return;
    w.table->removeRow(row);
    if (row < objCheck.qvecGoods.size())
        objCheck.qvecGoods.remove(row);
    updateTotal();
    applyButtonRules();
}

void TReceiptSheet::takePayment(const TPayment& payment)
{
    objCheck.payment() = payment;

    const double sums[] = {objCheck.dCash, objCheck.dElectronic, objCheck.dPrepayment, objCheck.dCredit,
                           objCheck.dCounterProvision};
    for (int i = 0; i < w.payments.size() && i < 5; ++i)
    {
        w.payments.at(i)->setText(qlistPaymentTexts.at(i) + moneyText(sums[i]));
        w.payments.at(i)->show();
    }
    if (w.change && objCheck.iCalculationSign == 1)
    {
        // In kopecks: in doubles 0.10 + 0.20 paid with 0.30 leaves "-0.00".
        qint64 kopecks = -moneyToKopecks(objCheck.dTotal);
        for (const double sum : sums)
            kopecks += moneyToKopecks(sum);
        w.change->setText(qstrChangeText + kopecksText(kopecks));
        w.change->show();
    }
}

// ---- sending

QVector<int> TReceiptSheet::unsentRows() const
{
    QVector<int> rows;
    for (int i = 0; i < objCheck.qvecGoods.size(); ++i)
        if (objCheck.qvecGoods.at(i).quint8Sent == Unsent)
            rows << i;
    return rows;
}

void TReceiptSheet::sendPortion(const Emitter& emitter)
{
    funcPortion = emitter;
    // The line stays unsent and goes with the next portion or the closing: once the register has
    // answered the portion it works on, or the ФН has told what became of a lost one.
    if (pOutcome->isBusy() || checkFirst() || unsentRows().isEmpty())
        return;
    sendByRule(Part::Portion,
               [this, emitter]()
               {
                   const QVector<int> rows = unsentRows();
                   objCheck.iSendMode = 1;
                   emitter();
                   markAll(rows, InFlight);
                   qqueInFlight.enqueue(rows);
               });
}

void TReceiptSheet::sendWhole(const Emitter& emitter)
{
    if (pOutcome->isBusy())
        return;
    // Lines already with the register are not sent again: what goes then is the closing alone.
    sendByRule(unsentRows().isEmpty() ? Part::Close : Part::Whole,
               [this, emitter]()
               {
                   const QVector<int> rows = unsentRows();
                   objCheck.iSendMode = 0;
                   emitter();
                   whole = Whole::Receipt;
                   markAll(rows, InFlight);
                   qvecWholeRows = rows;
               });
}

void TReceiptSheet::sendCancel(const Emitter& emitter)
{
    if (pOutcome->isBusy())
        return;
    sendByRule(Part::Cancel,
               [this, emitter]()
               {
                   objCheck.iSendMode = 0;
                   emitter();
                   whole = Whole::Cancel;
               });
}

void TReceiptSheet::sendByRule(Part part, const Emitter& emitter)
{
    pLock->lock();
    pOutcome->send(emitter, objCheck.dTotal, part);
}

bool TReceiptSheet::checkFirst()
{
    if (pOutcome->isBusy() || !pOutcome->isUnknown(qstrNumberFN))
        return false;
    pLock->lock();
    // The lines still on the page are the document in doubt; otherwise it went at an earlier
    // visit or before the program was started.
    if (whole != Whole::Nothing || !qqueInFlight.isEmpty())
        pOutcome->askAgain();
    else
        pOutcome->check(nullptr);
    return true;
}

// ---- answers

void TReceiptSheet::completed()
{
    if (objCheck.iSendMode == 0)
    {
        markAll(qvecWholeRows, Accepted);
        QQueue<quint16> parameters;
        // The shift record first: the status answer settles the document.
        boolShift = false;
        parameters.enqueue(206);
        parameters.enqueue(200);
        funcRequest(s.afterDocument, parameters);
    }
    else if (objCheck.iSendMode == 1)
    {
        // Only the lines of the portion answered: a later one may still be on its way.
        if (!qqueInFlight.isEmpty())
            markRows(qqueInFlight.dequeue(), Accepted);
        QQueue<quint16> parameters;
        parameters.enqueue(200);
        funcRequest(s.afterPortion, parameters);
    }
}

void TReceiptSheet::registerBreak()
{
    boolBreak = true;
    boolShift = false;
    QQueue<quint16> parameters;
    parameters.enqueue(206);
    parameters.enqueue(200);
    funcRequest(s.afterDocument, parameters);
}

void TReceiptSheet::userBreak()
{
    auto* stack = qobject_cast<QStackedWidget*>(pPage->parentWidget());
    if (!stack || stack->currentWidget() != pPage)
        return;
    returnInFlight();
}

void TReceiptSheet::refusedByRegister()
{
    if (!qqueInFlight.isEmpty())
    {
        // The register answers in order: the refusal is the oldest portion's.
        markRows(qqueInFlight.dequeue(), Unsent);
    }
    else if (!boolBreak)
    {
        // A refused receipt is paid again; a cancellation refused leaves the receipt as it was.
        markAll(qvecWholeRows, Unsent);
        qvecWholeRows.clear();
        whole = Whole::Nothing;
    }
    // A refused receipt is paid again; its requisites go with that document.
    forgetRequisitesUnlessAccepted();
}

void TReceiptSheet::told(Fate fate, const QString& qstrText, bool boolEarlier)
{
    // An earlier document is no longer on the page: only told. This page's own marks its lines.
    if (!boolEarlier)
        settleLoss(fate);
    tell(qstrText);
    showFate();
}

// ---- rules

void TReceiptSheet::updateTotal()
{
    qint64 kopecks = 0;
    for (const LS::TGoods& goods : qAsConst(objCheck.qvecGoods))
        kopecks += moneyToKopecks(goods.dTotal);
    objCheck.dTotal = kopecksToMoney(kopecks);
    w.total->setText(QStringLiteral("Итог: ") + kopecksText(kopecks));
}

void TReceiptSheet::applyButtonRules()
{
    const bool rows = w.table->rowCount() > 0;
    w.cancelGoods->setVisible(!portionMode());
    // While the register works the lock holds the buttons; the rules are applied again after.
    if (pLock->isLocked())
        return;
    w.cancelGoods->setEnabled(rows);
    w.payment->setEnabled(FiscalKinds::keptOpen(pOutcome->kind(), quint8OpenDocument) || rows);
    w.cancelCheck->setEnabled(quint8OpenDocument != 0);
}

void TReceiptSheet::hidePayments()
{
    for (QLabel* label : qAsConst(w.payments))
        label->hide();
    if (w.change)
        w.change->hide();
}

void TReceiptSheet::markRows(const QVector<int>& rows, Mark mark)
{
    for (int row : rows)
        if (row < objCheck.qvecGoods.size() && objCheck.qvecGoods.at(row).quint8Sent == InFlight)
            objCheck.qvecGoods[row].quint8Sent = mark;
}

void TReceiptSheet::returnInFlight()
{
    while (!qqueInFlight.isEmpty())
        markRows(qqueInFlight.dequeue(), Unsent);
}

void TReceiptSheet::forgetRequisitesUnlessAccepted()
{
    for (const LS::TGoods& goods : qAsConst(objCheck.qvecGoods))
        if (goods.quint8Sent != Unsent)
            return;
    objCheck.quint8RequisitesAdded = 0;
}

void TReceiptSheet::markAll(const QVector<int>& rows, Mark mark)
{
    for (int row : rows)
        if (row < objCheck.qvecGoods.size())
            objCheck.qvecGoods[row].quint8Sent = mark;
}

void TReceiptSheet::tell(const QString& qstrText) const
{
    // The register's answer in words, through the stack's information box.
    QString qstrInformation = qstrText;
    emit pPage->signalInformation(qstrInformation);
}

void TReceiptSheet::settleLoss(Fate fate)
{
    const TDocumentMark& now = pOutcome->found();
    if (now.boolStatus)
    {
        quint8OpenDocument = now.objStatus.quint8OpenDocument;
        quint8Phase = now.objStatus.quint8Phase;
    }
    switch (fate)
    {
    case Fate::Made:
        // It went through; only its answer was lost.
        markAll(qvecWholeRows, Accepted);
        objShift = now.objShift;
        boolShift = now.boolShift;
        accepted(now.objStatus);
        return;
    case Fate::Open:
        // The receipt the ФН keeps open holds the lines of the document that opened it, or that a
        // lost answer left in doubt: they are never sent again.
        if (whole == Whole::Receipt)
            markAll(qvecWholeRows, Accepted);
        while (!qqueInFlight.isEmpty())
            markRows(qqueInFlight.dequeue(), Accepted);
        break;
    case Fate::NotMade:
        // The ФН holds nothing of this receipt: every line goes with the next document.
        returnAllLines();
        break;
    case Fate::Unknown:
        // The lines keep their marks: none goes again until the ФН has told.
        return;
    }
    documentSettled();
}

void TReceiptSheet::returnAllLines()
{
    returnInFlight();
    for (LS::TGoods& goods : objCheck.qvecGoods)
        goods.quint8Sent = Unsent;
}

void TReceiptSheet::documentSettled()
{
    qvecWholeRows.clear();
    whole = Whole::Nothing;
    forgetRequisitesUnlessAccepted();
    hidePayments();
    updateTotal();
    applyButtonRules();
}

void TReceiptSheet::settleBreak(const LS::TStatusFN& obj)
{
    // The register broke the document off and said so: what it kept open holds the lines of the
    // document that opened it; a portion refused so went back to unsent with that refusal.
    boolBreak = false;
    quint8OpenDocument = obj.quint8OpenDocument;
    if (FiscalKinds::keptOpen(pOutcome->kind(), obj.quint8OpenDocument))
    {
        if (whole == Whole::Receipt)
            markAll(qvecWholeRows, Accepted);
        returnInFlight();
        tell(TOutcomeWords::keptOpen(pOutcome->facts(), false));
    }
    else
    {
        returnAllLines();
    }
    documentSettled();
}

void TReceiptSheet::accepted(const LS::TStatusFN& obj)
{
    quint8OpenDocument = obj.quint8OpenDocument;
    QString qstrText;
    if (whole != Whole::Nothing)
    {
        // The receipt's own number is its count in the shift; the ФН's number is the ФД's.
        TOutcomeWords::Facts facts = pOutcome->facts();
        facts.part = whole == Whole::Cancel ? Part::Cancel : Part::Whole;
        facts.objNow.boolStatus = true;
        facts.objNow.objStatus = obj;
        facts.objNow.boolShift = boolShift;
        facts.objNow.objShift = objShift;
        qstrText = TOutcomeWords::accepted(facts);
        // The change as the page shows it, for a receipt paid in cash.
        if (whole == Whole::Receipt && w.change && !w.change->isHidden() && objCheck.dCash > 0.0)
            qstrText += QLatin1Char('\n') + w.change->text();
    }
    // The payments and the change stay in view: so does the total they were paid for.
    const QString qstrTotalShown = w.total->text();
    const bool keepTotal = whole == Whole::Receipt;
    clearReceipt(intSign);
    if (keepTotal)
        w.total->setText(qstrTotalShown);
    applyButtonRules();
    if (!qstrText.isEmpty() && funcNotify)
        funcNotify(qstrText);
}

void TReceiptSheet::showFate()
{
    // Only while a document of this page's kind is kept unknown for this ФН.
    if (!pOutcome->isUnknown(qstrNumberFN))
    {
        pFateNotice->hide();
        return;
    }
    pFateNotice->setText(TOutcomeWords::stillUnknown(pOutcome->kind()));
    pFateNotice->show();
}
