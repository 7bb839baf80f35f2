/*
 * Takes one document from sending to a spoken result, as a small state machine. send() moves it to
 * Sent; a completion moves it to Reading, which fetches numbers for the notice; an error that
 * leaves the result open moves it to Asking, where fresh values are weighed in settle(). The
 * answer slots only store values and raise flags, and the end of the reading session then acts
 * according to the step. A stored value counts only while its flag is up.
 */
#include "tdocumentoutcome.h"

#include "errorcodes.h"
#include "lmathf.h"
#include "tbasewidget.h"

namespace
{
QString money(double dAmount)
{
    char buffer[kFormatBufferSize];
    formatMoney(buffer, dAmount);
    return QString::fromLatin1(buffer);
}
} // namespace

// The two lambdas hold a bare pointer to page. It is also the QObject parent, so destroying the
// page deletes this object and the lambdas with it.
TDocumentOutcome::TDocumentOutcome(TBaseWidget* page, Kind kind, quint16 quint16Session,
                                   SettingsRequest request, Notifier notify)
    : TDocumentOutcome(
          page, kind, quint16Session, std::move(request), std::move(notify),
          // The register's answer in words, through the stack's information box.
          [page](QString& qstrText) { emit page->signalInformation(qstrText); },
          // The work the document started ends here: the dialog closes and the buttons come back.
          [page]() { emit page->signalCompleted(); })
{
}

// request must be callable, because read() calls it unchecked. notify, inform and done may be
// empty: each is tested before its call.
TDocumentOutcome::TDocumentOutcome(QObject* parent, Kind kind, quint16 quint16Session,
                                   SettingsRequest request, Notifier notify, Notifier inform, Emitter done)
    : QObject(parent), kind(kind), quint16Session(quint16Session), funcRequest(std::move(request)),
      funcNotify(std::move(notify)), funcInform(std::move(inform)), funcDone(std::move(done))
{
}

// True does not mean that the document was accepted, nor even that it went: it is also returned
// when the read ahead of it was written off. The result comes later through the slots.
bool TDocumentOutcome::send(const Emitter& emitter, double dNewSum)
{
    // dNewSum is not stored on this path, so the message that settles the earlier document still
    // names that document's own amount.
    if (boolLost)
    {
        step = Step::Asking;
        read();
        return false;
    }
    dSum = dNewSum;
    // Only the flags are cleared, not the values. Without this, a counter left from the previous
    // document could pass for one read just before this one.
    boolCountBefore = false;
    boolCount = false;
    boolNumberBefore = false;
    boolStatus = false;
    step = Step::Sent;
    // The counter or number just before the document: what it must exceed if the answer is
    // lost. Queued ahead of the document, so it is answered first.
    if (readsBefore())
    {
        // Cleared before read(), since slotReadWrittenOff() may run inside that call and set it.
        boolReadBeforeLost = false;
        read();
        // No link took even the read (it was written off at once): the document would go the
        // same way, and the person has been told already.
        if (boolReadBeforeLost)
        {
            // The write-off leaves the step at Sent, so it is put back here; otherwise a later
            // completion would be taken for this document's.
            step = Step::Idle;
            return true;
        }
    }
    // Marks errors reported while the emitter is still running. slotRefused() then only notes the
    // failure, and the document is not treated as lost.
    boolSending = true;
    boolSendFailed = false;
    emitter();
    boolSending = false;
    if (boolSendFailed)
        step = Step::Idle;
    return true;
}

void TDocumentOutcome::slotCompleted()
{
    // Completions are heard only while a document is out, so one that arrives in another step
    // changes nothing.
    if (step != Step::Sent)
        return;
    step = Step::Reading;
    // If the coming read brings no number, the lowered flags make acceptedText() leave it out
    // instead of showing an old one.
    boolCount = false;
    boolStatus = false;
    read();
}

void TDocumentOutcome::slotRefused(quint16 quint16Error)
{
    // The step is left alone here: send() has not returned yet and resets it itself once the
    // emitter is done.
    if (boolSending)
    {
        boolSendFailed = true;
        return;
    }
    if (step != Step::Sent)
        return;
    if (quint16Error < ErrorCode::InterfaceNotConnected)
    {
        // The register refused it: nothing was made, and the error box says why.
        step = Step::Idle;
        return;
    }
    // No answer, a damaged one or the link gone: the document may have been made.
    boolLost = true;
    // Unlike the step, boolLost lasts until settle(), so a send() made before the register has
    // answered asks again instead of sending.
    step = Step::Asking;
    boolCount = false;
    boolStatus = false;
    read();
}

// Keeps a copy and decides nothing: whether the status is the state before the document or after
// it depends on the step when the session ends.
void TDocumentOutcome::slotGetStatusFN(quint16 quint16AnswerSession, LS::TStatusFN& obj)
{
    if (quint16AnswerSession != quint16Session)
        return;
    objStatus = obj;
    boolStatus = true;
}

void TDocumentOutcome::slotGetCurrentShiftParametersFN(quint16 quint16AnswerSession,
                                                       LS::TCurrentShiftParametersFN& obj)
{
    if (quint16AnswerSession != quint16Session)
        return;
    objShift = obj;
    boolShift = true;
}

void TDocumentOutcome::slotOperationCounter(quint16 quint16AnswerSession, quint16 quint16Number,
                                            quint32 quint32Value)
{
    // The counter number is checked as well as the session, so a cash-in never takes the cash-out
    // count, or the reverse.
    if (quint16AnswerSession != quint16Session || quint16Number != counterNumber())
        return;
    quint32Count = quint32Value;
    boolCount = true;
}

// One session number serves every read, so the step alone tells which read has ended.
void TDocumentOutcome::slotSessionCompleted(quint16 quint16AnswerSession)
{
    if (quint16AnswerSession != quint16Session)
        return;
    switch (step)
    {
    case Step::Sent:
        // The read queued ahead of the document has ended: its values become the baseline, and
        // their flags go with them. The current flags are lowered so that settle() cannot compare
        // the baseline with itself. The step stays Sent, as the document's own answer is still to
        // come.
        quint32CountBefore = quint32Count;
        boolCountBefore = boolCount;
        boolCount = false;
        quint32NumberBefore = objStatus.quint32LastDocumentNumber;
        boolNumberBefore = boolStatus;
        boolStatus = false;
        break;
    case Step::Reading:
    {
        // Set before the callbacks, so that a send() made from one of them is not overwritten by
        // Idle.
        step = Step::Idle;
        QString qstrText = acceptedText();
        if (funcNotify)
            funcNotify(qstrText);
        told();
        break;
    }
    case Step::Asking:
        settle();
        break;
    case Step::Idle:
        break;
    }
}

void TDocumentOutcome::slotReadWrittenOff(quint16 quint16AnswerSession)
{
    if (quint16AnswerSession != quint16Session)
        return;
    // The read ends with nothing read: a number before the document is not known, a made one
    // is named without its number, a lost answer stays unknown.
    boolCount = false;
    boolStatus = false;
    boolShift = false;
    // send() looks at this right after its read() returns, so it stops the document only when the
    // write-off came within that call. A later write-off leaves no baseline, and a lost answer
    // then ends as unknown for the kinds that need one.
    boolReadBeforeLost = step == Step::Sent;
    slotSessionCompleted(quint16AnswerSession);
}

void TDocumentOutcome::read()
{
    QQueue<quint16> parameters;
    if (cash())
    {
        parameters.enqueue(counterNumber());
    }
    else if (kind == Kind::CalculationReport)
    {
        parameters.enqueue(200);
    }
    else
    {
        // The shift's own number is in the shift record, the document's in the status.
        boolShift = false;
        // The closing message needs both records, but only the status decides whether the shift
        // document was made.
        parameters.enqueue(200);
        parameters.enqueue(206);
    }
    funcRequest(quint16Session, parameters);
}

void TDocumentOutcome::told()
{
    if (funcDone)
        funcDone();
}

// Each number appears only if its flag vouches for it. With shift 12 and document 345, opening
// gives "Отчёт об открытии смены № 12 принят ФН, ФД № 345"; without the status it is just "Смена
// открыта".
QString TDocumentOutcome::acceptedText() const
{
    switch (kind)
    {
    case Kind::OpenShift:
    case Kind::CloseShift:
    {
        const bool open = kind == Kind::OpenShift;
        if (!boolStatus)
            return open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена закрыта");
        QString text =
            open ? QStringLiteral("Отчёт об открытии смены") : QStringLiteral("Отчёт о закрытии смены");
        // A shift number of zero is left out, while the document number is still named.
        if (boolShift && objShift.quint16ShiftNumber != 0)
            text += QStringLiteral(" № %1").arg(objShift.quint16ShiftNumber);
        return text + QStringLiteral(" принят ФН, ФД № %1").arg(objStatus.quint32LastDocumentNumber);
    }
    case Kind::InputCash:
        return (boolCount ? QStringLiteral("Внесение наличных № %1 принято ККТ").arg(quint32Count)
                          : QStringLiteral("Внесение наличных принято ККТ")) +
               QStringLiteral(": ") + money(dSum);
    case Kind::OutputCash:
        return (boolCount ? QStringLiteral("Изъятие наличных № %1 принято ККТ").arg(quint32Count)
                          : QStringLiteral("Изъятие наличных принято ККТ")) +
               QStringLiteral(": ") + money(dSum);
    case Kind::CalculationReport:
        if (boolStatus && objStatus.quint32LastDocumentNumber != 0)
            return QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН, ФД № %1")
                .arg(objStatus.quint32LastDocumentNumber);
        return QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН");
    }
    return QString();
}

void TDocumentOutcome::settle()
{
    step = Step::Idle;
    // Cleared whatever was learned, even when the result is unknown, so the next send() goes out
    // instead of asking again.
    boolLost = false;
    // Cash documents and the settlements report are judged by growth, so they need a value from
    // before and one from after. For a shift document the present shift state is enough.
    const bool known = cash()                            ? boolCount && boolCountBefore
                       : kind == Kind::CalculationReport ? boolStatus && boolNumberBefore
                                                         : boolStatus;
    bool made = false;
    if (known)
    {
        switch (kind)
        {
        case Kind::OpenShift:
            made = objStatus.quint8Shift != 0;
            break;
        case Kind::CloseShift:
            made = objStatus.quint8Shift == 0;
            break;
        case Kind::InputCash:
        case Kind::OutputCash:
            // Read as 14 before and 15 now, the document was made; still 14, it was not, and the
            // person is told it may be sent again.
            made = quint32Count > quint32CountBefore;
            break;
        case Kind::CalculationReport:
            made = objStatus.quint32LastDocumentNumber > quint32NumberBefore;
            break;
        }
    }
    QString qstrText;
    if (!known)
    {
        qstrText = QStringLiteral("Ответ ККТ не получен, и узнать, оформлен ли документ, не удалось. "
                                  "Проверьте состояние ФН и счётчики перед повторной отправкой.");
    }
    else if (made)
    {
        QString qstrNotice = acceptedText();
        if (cash())
            qstrText = qstrNotice + QStringLiteral(". Повторно не отправляется.");
        else if (kind == Kind::CalculationReport)
            qstrText = QStringLiteral("Документ принят ФН (ФД № %1). Повторно он не отправляется.")
                           .arg(objStatus.quint32LastDocumentNumber);
        else
            qstrText =
                QStringLiteral("Документ принят ФН (ФД № %1): смена %2. Повторно он не отправляется.")
                    .arg(objStatus.quint32LastDocumentNumber)
                    .arg(kind == Kind::OpenShift ? QStringLiteral("открыта") : QStringLiteral("закрыта"));
        // The box text is already built from the notice, so a change that funcNotify makes through
        // its reference cannot reach it.
        if (funcNotify)
            funcNotify(qstrNotice);
    }
    else if (cash())
    {
        qstrText =
            QStringLiteral("Документ не оформлен: счётчик ККТ не изменился (%1). Его можно отправить снова.")
                .arg(quint32Count);
    }
    else if (kind == Kind::CalculationReport)
    {
        qstrText =
            QStringLiteral("Документ не принят ФН: последний документ № %1. Его можно отправить снова.")
                .arg(objStatus.quint32LastDocumentNumber);
    }
    else
    {
        qstrText =
            QStringLiteral("Документ не принят ФН: смена %1, последний документ № %2. Его можно отправить "
                           "снова.")
                .arg(kind == Kind::OpenShift ? QStringLiteral("не открыта") : QStringLiteral("не закрыта"))
                .arg(objStatus.quint32LastDocumentNumber);
    }
    tell(qstrText);
    // Emitted after the text is shown and before told() ends the work, so listeners learn of the
    // made document first.
    if (made)
        emit signalMadeAfterLoss();
    told();
}

void TDocumentOutcome::tell(const QString& qstrText)
{
    // Notifier takes a non-const reference, so it gets a copy of the caller's text.
    QString qstrInformation = qstrText;
    if (funcInform)
        funcInform(qstrInformation);
}
