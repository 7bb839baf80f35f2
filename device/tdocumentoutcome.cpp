#include "tdocumentoutcome.h"

#include "errorcodes.h"
#include "protocollog.h"
#include "tgetsettings.h"
#include "tprotocol.h"

#include "tsettingssaver.h"

#include <QDateTime>
#include <QTimer>

namespace
{
TUnknownDocuments memoryOf(FiscalDocument::Kind kind)
{
    return TUnknownDocuments(QString::fromLatin1(FiscalKinds::rule(kind).key));
}

const char* fateWord(FiscalDocument::Fate fate)
{
    switch (fate)
    {
    case FiscalDocument::Fate::Made:
        return "made";
    case FiscalDocument::Fate::NotMade:
        return "not made";
    case FiscalDocument::Fate::Open:
        return "open";
    case FiscalDocument::Fate::Unknown:
        break;
    }
    return "unknown";
}

// Whether the person was told that documents under way cannot be kept, since the last write that
// went through: once, whichever page sends.
bool toldNotKept = false;
} // namespace

TDocumentOutcome::TDocumentOutcome(Kind kind, quint16 quint16Session, QObject* parent)
    : QObject(parent), kindOf(kind), quint16Session(quint16Session)
{
    qRegisterMetaType<FiscalDocument::Fate>();
}

TDocumentOutcome::~TDocumentOutcome()
{
    // The program ends with its document under way: the record stays for the next start.
    releaseClaim();
}

bool TDocumentOutcome::tellsReadFailure(quint16 quint16AnswerSession) const
{
    return quint16AnswerSession == quint16Session && step == Step::Asking;
}

bool TDocumentOutcome::isUnknown() const
{
    return memoryOf(kindOf).any();
}

bool TDocumentOutcome::isUnknown(const QString& qstrNumberFN) const
{
    if (qstrNumberFN.isEmpty())
        return isUnknown();
    TUnknownDocuments::Record record;
    return memoryOf(kindOf).find(qstrNumberFN, record);
}

void TDocumentOutcome::attach(TProtocol& document, TGetSettings& get, quint16 quint16DocSession)
{
    quint16DocumentSession = quint16DocSession;
    if (quint16DocumentSession == 0)
        connect(&document, &TProtocol::signalCompleted, this, &TDocumentOutcome::slotCompleted);
    else
        connect(&document, &TProtocol::signalSessionCompleted, this,
                [this](quint16 quint16Answered)
                {
                    if (quint16Answered == quint16DocumentSession)
                        slotCompleted();
                });
    connect(&document, qOverload<quint16>(&TProtocol::signalError), this, &TDocumentOutcome::documentError);
    // A refusal with details (a marking code's check) is told by the program from the document;
    // here it only ends the work.
    connect(&document, qOverload<quint16, QByteArray&>(&TProtocol::signalError), this,
            [this](quint16 quint16Error, QByteArray&) { slotRefused(quint16Error); });
    connect(this, &TDocumentOutcome::signalGetSettings, &get,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // Only the records this kind of document reads.
    connect(&get, &TGetSettings::signalGetStatusFN, this, &TDocumentOutcome::slotGetStatusFN);
    const FiscalKinds::Rule& rule = FiscalKinds::rule(kindOf);
    if (rule.readsValidity)
        connect(&get, &TGetSettings::signalGetValidityFN, this, &TDocumentOutcome::slotGetValidityFN);
    if (rule.shiftAfter || FiscalKinds::isReceipt(kindOf))
        connect(&get, &TGetSettings::signalGetCurrentShiftParametersFN, this,
                &TDocumentOutcome::slotGetCurrentShiftParametersFN);
    if (FiscalKinds::isCash(kindOf))
        connect(&get, &TGetSettings::signalOperationCounter, this, &TDocumentOutcome::slotOperationCounter);
    connect(&get, &TProtocol::signalSessionCompleted, this, &TDocumentOutcome::slotSessionCompleted);
    connect(&get, &TGetSettings::signalReadRefused, this, &TDocumentOutcome::slotReadRefused);
    // A write-off names its session only while it is reported.
    TGetSettings* reader = &get;
    connect(&get, qOverload<quint16>(&TProtocol::signalError), this,
            [this, reader](quint16 quint16Error)
            { slotReadFailed(reader->writtenOffSession(), quint16Error); });
}

// ---- presses

void TDocumentOutcome::send(const Emitter& emitter, double dNewSum, Part part)
{
    if (step != Step::Idle)
        return;
    if (boolProvedMade)
    {
        // Proved made after a lost answer: this press only says so; a new one is asked for apart.
        finish();
        emit signalProvedMade(TOutcomeWords::made(facts()));
        return;
    }
    funcDocument = emitter;
    dPendingSum = dNewSum;
    partPending = part;
    if (isUnknown())
    {
        // An earlier document's fate is not known: the ФН is asked, and this one goes only when
        // the answer proves the earlier one was not made.
        question(Question::BeforeProceeding, [this]() { goAhead(); });
        return;
    }
    funcProceed = nullptr;
    dSum = dNewSum;
    partNow = part;
    // What the document moves, read first: the baseline should its answer be lost.
    read(Step::Before, FiscalKinds::beforeReads(kindOf, part));
}

void TDocumentOutcome::goAhead()
{
    dSum = dPendingSum;
    partNow = partPending;
    objBefore = objNow;
    emitDocument();
}

void TDocumentOutcome::send(const Emitter& emitter, const Mark& before, Part part)
{
    if (step != Step::Idle)
        return;
    if (boolProvedMade)
    {
        finish();
        emit signalProvedMade(TOutcomeWords::made(facts()));
        return;
    }
    funcDocument = emitter;
    dPendingSum = 0.0;
    partPending = part;
    if (isUnknown())
    {
        // Measured from what the question reads: the page's own read is older.
        question(Question::BeforeProceeding, [this]() { goAhead(); });
        return;
    }
    funcProceed = nullptr;
    dSum = 0.0;
    partNow = part;
    objBefore = before;
    emitDocument();
}

void TDocumentOutcome::sendAnother(const Emitter& emitter, double dNewSum)
{
    boolProvedMade = false;
    send(emitter, dNewSum);
}

void TDocumentOutcome::ask(const Emitter& proceed)
{
    questionIfKept(Question::BeforeProceeding, proceed);
}

void TDocumentOutcome::check(const Emitter& then)
{
    questionIfKept(Question::Opening, then);
}

void TDocumentOutcome::questionIfKept(Question why, const Emitter& proceed)
{
    if (step != Step::Idle)
        return;
    if (isUnknown())
        question(why, proceed);
    else if (proceed)
        proceed();
}

void TDocumentOutcome::askAgain()
{
    if (step != Step::Idle || !isUnknown())
        return;
    question(Question::Again, nullptr);
}

void TDocumentOutcome::question(Question why, const Emitter& proceed)
{
    questionNow = why;
    funcProceed = proceed;
    emit signalAsking();
    read(Step::Asking, FiscalKinds::fateReads(kindOf));
}

void TDocumentOutcome::giveUp(quint16 quint16Code)
{
    switch (step)
    {
    case Step::Sent:
        lost(quint16Code);
        break;
    case Step::Asking:
        emit signalGaveUp();
        if (step == Step::Asking)
        {
            quint16ReadFailure = quint16Code;
            settle();
        }
        break;
    case Step::Before:
    case Step::Reading:
        emit signalGaveUp();
        step = Step::Idle;
        finish();
        break;
    case Step::Idle:
        break;
    }
}

TOutcomeWords::Facts TDocumentOutcome::facts() const
{
    TOutcomeWords::Facts f;
    f.kind = kindOf;
    f.part = partNow;
    f.quint16Lost = quint16LostCode;
    f.quint16ReadFailure = quint16ReadFailure;
    f.objBefore = objBefore;
    f.objNow = objNow;
    f.dSum = dSum;
    f.quint32Made = quint32Made;
    f.qint64SentAt = qint64SentAt;
    f.qstrNotKept = qstrNotKept;
    f.boolEnded = boolEnded;
    return f;
}

// ---- the register's answers

void TDocumentOutcome::documentError(quint16 quint16Error)
{
    // Told once the ФН has been asked: a modal box must not hold the question up. What the ФН
    // told at once (no link to ask it through) follows the error it comes of.
    boolErrorBeingTold = true;
    slotRefused(quint16Error);
    boolErrorBeingTold = false;
    if (step == Step::Asking && questionNow == Question::Lost)
    {
        // The ФН is being asked, and the wait says so: a box now would stand under the wait, its
        // button dead until the reads end. It comes once, with the fate.
        quint16ErrorWithFate = quint16Error;
        return;
    }
    emit signalError(quint16Error);
    const QList<Emitter> after = qlistTellsAfterError;
    qlistTellsAfterError.clear();
    for (const Emitter& tell : after)
        tell();
}

void TDocumentOutcome::deliver(const Emitter& tell)
{
    if (boolErrorBeingTold)
    {
        qlistTellsAfterError << tell;
        return;
    }
    if (quint16ErrorWithFate != 0)
    {
        // The error's box first; the fate joins it (a box waits for its button in a loop of its own).
        const quint16 error = quint16ErrorWithFate;
        quint16ErrorWithFate = 0;
        QTimer::singleShot(0, this, tell);
        emit signalError(error);
        return;
    }
    tell();
}

void TDocumentOutcome::slotCompleted()
{
    if (step != Step::Sent)
        return;
    // The answer proves it made: its record goes (a receipt's lines keep it until the close).
    if (partNow != Part::Portion)
        forgetAhead();
    const QQueue<quint16> after = FiscalKinds::afterReads(kindOf);
    if (after.isEmpty())
    {
        // The page goes on from here and reads what it shows itself.
        step = Step::Idle;
        objNow = Mark();
        emit signalAccepted(TOutcomeWords::accepted(facts()));
        return;
    }
    read(Step::Reading, after);
}

void TDocumentOutcome::slotRefused(quint16 quint16Error)
{
    if (boolSending)
    {
        boolSendFailed = true;
        return;
    }
    if (step != Step::Sent)
        return;
    // The layer ends a document whose frame may have reached the register with no answer, a
    // damaged one or the link lost after sending; these two only one that never went.
    const bool neverWent =
        quint16Error == ErrorCode::ConnectionRestoring || quint16Error == ErrorCode::RegisterNotConnected;
    if (quint16Error < ErrorCode::InterfaceNotConnected || neverWent)
    {
        // The register refused it, or no link carried it: nothing was made, and the error, shown
        // as every error is (the connection's box says to wait for the link), ends the work.
        step = Step::Idle;
        refusedAhead();
        emit signalRefused();
        return;
    }
    lost(quint16Error);
}

void TDocumentOutcome::slotGetStatusFN(quint16 quint16AnswerSession, LS::TStatusFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objStatus = obj;
    objNow.boolStatus = true;
}

void TDocumentOutcome::slotGetValidityFN(quint16 quint16AnswerSession, LS::TValidityFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objValidity = obj;
    objNow.boolValidity = true;
}

void TDocumentOutcome::slotGetCurrentShiftParametersFN(quint16 quint16AnswerSession,
                                                       LS::TCurrentShiftParametersFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objShift = obj;
    objNow.boolShift = true;
}

void TDocumentOutcome::slotOperationCounter(quint16 quint16AnswerSession, quint16 quint16Number,
                                            quint32 quint32Value)
{
    if (quint16AnswerSession != quint16Session || quint16Number != FiscalKinds::rule(kindOf).counter ||
        step == Step::Idle || step == Step::Sent)
        return;
    objNow.quint32Count = quint32Value;
    objNow.boolCount = true;
}

void TDocumentOutcome::slotReadRefused(quint16 quint16AnswerSession, quint16 quint16Number,
                                       quint16 quint16Result)
{
    Q_UNUSED(quint16Number)
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    boolReadRefused = true;
    quint16ReadFailure = quint16Result;
}

void TDocumentOutcome::slotReadFailed(quint16 quint16AnswerSession, quint16 quint16Error)
{
    if (quint16AnswerSession != quint16Session)
        return;
    switch (step)
    {
    case Step::Before:
        // Nothing was sent; the failed read, shown as every failed read is (a lost link's box says
        // the command was not carried out), ends the work.
        step = Step::Idle;
        emit signalRefused();
        finish();
        break;
    case Step::Reading:
        // Made; only its number is not known.
        objNow = Mark();
        step = Step::Idle;
        emit signalAccepted(TOutcomeWords::accepted(facts()));
        finish();
        break;
    case Step::Asking:
        quint16ReadFailure = quint16Error;
        settle();
        break;
    case Step::Idle:
    case Step::Sent:
        break;
    }
}

void TDocumentOutcome::slotSessionCompleted(quint16 quint16AnswerSession)
{
    if (quint16AnswerSession != quint16Session)
        return;
    switch (step)
    {
    case Step::Before:
    {
        const bool complete = objNow.boolStatus && (!FiscalKinds::isCash(kindOf) || objNow.boolCount);
        if (!complete)
        {
            // Without what the document moves a lost answer could never be told: nothing goes.
            step = Step::Idle;
            emit signalTold(Fate::NotMade, TOutcomeWords::notSent(facts()), false);
            emit signalRefused();
            finish();
            return;
        }
        TUnknownDocuments::Record kept;
        if (memoryOf(kindOf).find(objNow.numberFN(), kept))
        {
            // A document of this kind sent to this ФН is kept unknown (from another page, or
            // before this run): what was just read tells its fate first.
            questionNow = Question::BeforeProceeding;
            funcProceed = [this]() { goAhead(); };
            dPendingSum = dSum;
            partPending = partNow;
            // Lines alone read less than the kept one's fate may need: the question reads it all.
            if (FiscalKinds::beforeReads(kindOf, partNow) != FiscalKinds::beforeReads(kindOf, Part::Whole))
            {
                read(Step::Asking, FiscalKinds::fateReads(kindOf));
                return;
            }
            settle();
            return;
        }
        objBefore = objNow;
        emitDocument();
        break;
    }
    case Step::Reading:
        step = Step::Idle;
        emit signalAccepted(TOutcomeWords::accepted(facts()));
        finish();
        break;
    case Step::Asking:
        // A registered ФН tells the registrations made apart; read when the phase says so.
        if (FiscalKinds::rule(kindOf).readsValidity && objNow.boolStatus &&
            objNow.objStatus.quint8Phase >= LS::PhaseFN::Fiscal && !objNow.boolValidity && !boolReadRefused)
        {
            QQueue<quint16> validity;
            validity.enqueue(FiscalKinds::ParameterValidityFN);
            emit signalGetSettings(quint16Session, validity);
            return;
        }
        settle();
        break;
    case Step::Idle:
    case Step::Sent:
        break;
    }
}

// ---- the steps

void TDocumentOutcome::read(Step next, const QQueue<quint16>& parameters)
{
    step = next;
    objNow = Mark();
    quint16ReadFailure = 0;
    boolReadRefused = false;
    QQueue<quint16> queue = parameters;
    emit signalGetSettings(quint16Session, queue);
}

void TDocumentOutcome::emitDocument()
{
    step = Step::Sent;
    quint16LostCode = 0;
    quint32Made = 0;
    qint64SentAt = QDateTime::currentSecsSinceEpoch();
    boolEnded = false;
    keepAhead();
    boolSending = true;
    boolSendFailed = false;
    if (funcDocument)
        funcDocument();
    boolSending = false;
    if (boolSendFailed)
    {
        // No link took it: it never reached the register, and the error shown ends the work.
        step = Step::Idle;
        refusedAhead();
        emit signalRefused();
    }
}

TUnknownDocuments::Record TDocumentOutcome::record() const
{
    TUnknownDocuments::Record record;
    record.intKind = int(kindOf);
    record.intPart = int(partNow);
    record.quint16Lost = quint16LostCode;
    record.dSum = dSum;
    record.qint64SentAt = qint64SentAt;
    record.objBefore = objBefore;
    return record;
}

void TDocumentOutcome::keepAhead()
{
    // Before the frame goes: should the program end before the answer, the next start finds the
    // document and asks the ФН before anything else goes. A full disk does not stop the document.
    TUnknownDocuments::Record ahead = record();
    ahead.boolUnderWay = true;
    const QString number = objBefore.numberFN();
    TUnknownDocuments memory = memoryOf(kindOf);
    if (boolClaimed && qstrClaimed != number)
        releaseClaim();
    memory.claim(number);
    boolClaimed = true;
    qstrClaimed = number;
    qstrNotKept = memory.keep(number, ahead);
    if (qstrNotKept.isEmpty())
    {
        toldNotKept = false;
        return;
    }
    qCWarning(lcProtocol) << "a document under way could not be written:" << qstrNotKept;
    if (toldNotKept)
        return;
    // Told once until a write goes through again; the document goes meanwhile.
    toldNotKept = true;
    const QString text = TOutcomeWords::notKeptAhead(facts());
    QObject* owner = parent();
    QTimer::singleShot(0, this, [text, owner]() { TSettingsSaver::tell(text, owner); });
}

void TDocumentOutcome::forgetAhead()
{
    if (!boolClaimed)
        return;
    const QString failure = memoryOf(kindOf).forget(qstrClaimed);
    if (!failure.isEmpty())
        qCWarning(lcProtocol) << "a settled document could not be written:" << failure;
    releaseClaim();
}

void TDocumentOutcome::refusedAhead()
{
    // Lines that went into a receipt open before this part are still in the ФН: the record stays
    // until the receipt's close or cancellation is answered.
    if (objBefore.boolStatus && FiscalKinds::keptOpen(kindOf, objBefore.objStatus.quint8OpenDocument))
        return;
    forgetAhead();
}

void TDocumentOutcome::releaseClaim()
{
    if (!boolClaimed)
        return;
    memoryOf(kindOf).release(qstrClaimed);
    boolClaimed = false;
    qstrClaimed.clear();
}

void TDocumentOutcome::lost(quint16 quint16Code)
{
    // No answer, a damaged one or the link gone: the document may have been made. Kept before the
    // ФН is asked, so that neither a failed read nor a restart lets it go again unasked.
    quint16LostCode = quint16Code;
    // Its record turns from this run's own into an unknown fate.
    releaseClaim();
    qstrNotKept = memoryOf(kindOf).keep(objBefore.numberFN(), record());
    if (!qstrNotKept.isEmpty())
        qCWarning(lcProtocol) << "an unknown fate could not be written:" << qstrNotKept;
    emit signalChecking();
    question(Question::Lost, nullptr);
}

bool TDocumentOutcome::takeKept(const QString& numberFN)
{
    TUnknownDocuments::Record record;
    // Without the ФН's number the question was about the one kept, when there is only one.
    const bool found =
        numberFN.isEmpty() ? memoryOf(kindOf).findOnly(record) : memoryOf(kindOf).find(numberFN, record);
    if (!found)
        return false;
    boolEnded = record.boolUnderWay;
    objBefore = record.objBefore;
    dSum = record.dSum;
    quint16LostCode = record.quint16Lost;
    qint64SentAt = record.qint64SentAt;
    partNow = Part(record.intPart);
    // Kinds that share one record (nakopa's registration and re-registration): the kept one is judged.
    const Kind kept = Kind(record.intKind);
    if (kept != kindOf && qstrcmp(FiscalKinds::rule(kept).key, FiscalKinds::rule(kindOf).key) == 0)
        kindOf = kept;
    return true;
}

void TDocumentOutcome::settle()
{
    step = Step::Idle;
    const Emitter proceed = funcProceed;
    funcProceed = nullptr;
    const Question why = questionNow;
    const bool kept = takeKept(objNow.numberFN());
    if (objNow.boolStatus && !kept)
    {
        // Nothing unknown was sent to this ФН (the one asked about was another's): what the press
        // wanted goes, measured from what was just read.
        if (proceed)
            proceed();
        else
            finish();
        return;
    }
    const Fate fate = FiscalKinds::judge(kindOf, partNow, objBefore, objNow);
    if (fate != Fate::Unknown)
    {
        const QString failure = memoryOf(kindOf).forget(objNow.numberFN());
        if (!failure.isEmpty())
            qCWarning(lcProtocol) << "a settled fate could not be written:" << failure;
    }
    qCInfo(lcProtocol) << "fate of" << int(kindOf) << fateWord(fate);
    bool accepted = false;
    switch (fate)
    {
    case Fate::Made:
    {
        const quint32 before = objBefore.lastDocument();
        const quint32 now = objNow.lastDocument();
        // The first document after the one before it is this one: nothing else went between.
        quint32Made = before != 0 && now > before ? before + 1 : now;
        // Cash and the report may well be wanted again: a further press asks for it apart.
        boolProvedMade = FiscalKinds::rule(kindOf).keepsProved;
        accepted = why == Question::Lost && !FiscalKinds::pageReadsAfter(kindOf);
        break;
    }
    case Fate::NotMade:
        if (why == Question::BeforeProceeding && proceed)
        {
            // Proved not made: what the press wanted goes now, measured from what was just read.
            proceed();
            return;
        }
        break;
    case Fate::Open:
    case Fate::Unknown:
        break;
    }
    tellFate(fate, why, accepted, proceed);
}

void TDocumentOutcome::tellFate(Fate fate, Question why, bool accepted, const Emitter& proceed)
{
    // A document of an earlier press or visit: not the one this press asked for.
    const bool earlier = why == Question::BeforeProceeding || why == Question::Opening;
    // One that was under way when the program ended is named by every kind, with when it went.
    const bool ownWords = (earlier && FiscalKinds::namesEarlier(kindOf)) || boolEnded;
    // Unnamed, the words of a lost answer would be taken for this press's own document, which
    // never went: an unknown one of an earlier press or run is always named.
    const bool named = ownWords || (earlier && fate == Fate::Unknown);
    const TOutcomeWords::Facts told = facts();
    const QString text =
        named ? TOutcomeWords::earlier(told, fate) : TOutcomeWords::found(told, fate, doubtful());
    // A page opens after it has been told, unless the register did not answer at all: its own
    // reads would only fail the same way, a box each.
    const bool open = why == Question::Opening && proceed &&
                      !(fate == Fate::Unknown && quint16ReadFailure >= ErrorCode::InterfaceNotConnected);
    deliver(
        [this, fate, text, earlier, accepted, told, open, proceed]()
        {
            if (accepted)
                emit signalAccepted(TOutcomeWords::accepted(told));
            emit signalTold(fate, text, earlier);
            finish();
            if (open)
                proceed();
        });
}

void TDocumentOutcome::finish()
{
    emit signalDone();
}
