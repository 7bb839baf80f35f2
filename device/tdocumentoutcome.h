#ifndef TDOCUMENTOUTCOME_H
#define TDOCUMENTOUTCOME_H

// The one rule for a fiscal document whose answer may not come, for every page of both programs
// that sends one: shifts, cash, the report on settlements, receipts and corrections (whole, in
// portions, their cancellation), registration and re-registration, closing the ФН.
//
// What the document moves is read just before it goes (the ФН's state with its last document
// number, for a receipt the shift's receipts too, for a cash document the register's counter of
// them), or handed in by a page that read it already. Only the register's own refusal (a code
// below 0x1000) means that nothing was made; any other end (no answer, a damaged one, the link
// gone) leaves the fate unknown, and the ФН is asked at once. Its record is written before its
// frame goes, so that a program that ends before the answer asks the ФН at its next start, as
// after a lost answer; the answer that proves the fate clears it. While the fate stays unknown (the
// ФН could not be read either) every further press asks the ФН first and sends only when the
// answer proves that nothing was made; else it says again what is known and sends nothing. An
// unknown fate is kept in the program's settings store (TUnknownDocuments) with what was read
// before the document, so that neither leaving the page nor a restart lets a second one slip.
//
// A document that may well be wanted twice (cash, the report) and that the ФН proved made after
// its answer was lost is kept from a second press: the next press says so and sends nothing; the page offers
// the way to send a new one (sendAnother). Shift documents are kept from a second press by their pages.
//
// The program joins each outcome once (attach) to its document's command object and to the
// parameter reads; the document's errors then come through the outcome (signalError), after it
// has asked the ФН, so that no error box holds the question up. The words are TOutcomeWords'.
// Everything runs on the GUI thread.

#include "fiscaldocument.h"
#include "fiscalkinds.h"
#include "tdocumentmark.h"
#include "toutcomewords.h"
#include "tunknowndocuments.h"

#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class TGetSettings;
class TProtocol;

class TDocumentOutcome : public QObject
{
    Q_OBJECT
public:
    using Kind = FiscalDocument::Kind;
    using Fate = FiscalDocument::Fate;
    using Part = FiscalDocument::Part;
    using Mark = TDocumentMark;
    using Emitter = std::function<void()>;

    TDocumentOutcome(Kind kind, quint16 quint16Session, QObject* parent = nullptr);
    ~TDocumentOutcome() override;

    // While a read of this session fails, whether this outcome tells it in its own words (it was
    // asking the ФН): the program then shows no error box of its own for it.
    bool tellsReadFailure(quint16 quint16Session) const;

    // The document's command object (its completion, or the end of documentSession when it
    // completes by session, and its errors) and the parameter reads.
    void attach(TProtocol& document, TGetSettings& getSettings, quint16 quint16DocumentSession = 0);

    // A press: reads what the document moves, then emitter() sends it; while an earlier one's
    // fate is unknown, asks the ФН first; while a proved one is kept from a second press, only
    // says so.
    void send(const Emitter& emitter, double dSum = 0.0, Part part = Part::Whole);
    // The same with what the page read before the document (nothing more is read first).
    void send(const Emitter& emitter, const Mark& before, Part part = Part::Whole);
    // A new document although the last one was proved made (the person asked for it).
    void sendAnother(const Emitter& emitter, double dSum = 0.0);
    // Before a page's own steps: when a document's fate is kept unknown, asks the ФН and
    // proceed()s only when it proves that document was not made (at once when none is kept).
    void ask(const Emitter& proceed);
    // A page opens: a document kept unknown is asked about and told; then() runs whatever was
    // found, unless the register did not answer the question at all (at once when none is kept).
    void check(const Emitter& then);
    // The page still holds the document it sent (its lines): asks the ФН about it again and tells.
    void askAgain();
    // The page's own wait ran out: what the outcome waits for will not come.
    void giveUp(quint16 quint16Code);

    Kind kind() const { return kindOf; }
    // nakopa's one sending page sends a registration or a re-registration.
    void setKind(Kind kind) { kindOf = kind; }
    // A document of this kind is kept with its fate unknown (for any ФН, or for this one).
    bool isUnknown() const;
    bool isUnknown(const QString& qstrNumberFN) const;
    // From a press until the person has been told.
    bool isBusy() const { return step != Step::Idle; }
    // What the last read found.
    const Mark& found() const { return objNow; }
    // Everything known of the last document told, for a page's own words.
    TOutcomeWords::Facts facts() const;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // The register answered the document: a line naming it (read after it where the kind has a
    // number to name).
    void signalAccepted(QString qstrText);
    // What became of a document whose answer was lost, or what a press found while it was
    // unknown or proved made. boolEarlier: the document was sent at an earlier press or visit (or
    // before a restart), not the one this press asked for; nothing of this press has gone.
    void signalTold(FiscalDocument::Fate fate, QString qstrText, bool boolEarlier);
    // A press while the last document is proved made after a lost answer: nothing was sent; the
    // text says what the ФН holds.
    void signalProvedMade(QString qstrText);
    // The ФН is being asked about a document kept unknown, before anything else goes.
    void signalAsking();
    // The document's answer was lost and the ФН is being asked what became of it: the wait says
    // so (TOutcomeWords::checking); the document's error comes with the answer, in one box.
    void signalChecking();
    // The register refused the document, or it never went: nothing was made.
    void signalRefused();
    // The work of a press has ended; nothing more comes of it.
    void signalDone();
    // The page's own wait ran out for a read the layer may still keep for a late answer: the
    // program lets it go, so that the next request is not held behind it.
    void signalGaveUp();
    // The document's error, for the program's box: after the outcome has done what it means.
    void signalError(quint16 quint16Error);

public slots:
    void slotCompleted();
    void slotRefused(quint16 quint16Error);
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetValidityFN(quint16 quint16Session, LS::TValidityFN& obj);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    void slotOperationCounter(quint16 quint16Session, quint16 quint16Number, quint32 quint32Value);
    void slotSessionCompleted(quint16 quint16Session);
    void slotReadRefused(quint16 quint16Session, quint16 quint16Number, quint16 quint16Result);
    // A read of this session was written off (no answer, a damaged one, the link gone).
    void slotReadFailed(quint16 quint16Session, quint16 quint16Error);

private:
    enum class Step
    {
        Idle,
        Before,
        Sent,
        Reading,
        Asking
    };
    // Why the ФН is being asked.
    enum class Question
    {
        // The document just sent lost its answer.
        Lost,
        // A press wants a document (or a page's steps) once a kept one proves not made.
        BeforeProceeding,
        // A page opens: told, then it goes on whatever was found.
        Opening,
        // The page asks again about the document it still holds.
        Again
    };
    // A receipt kept open after lines went into it that was open already: the ФН does not say
    // whether they reached it.
    bool doubtful() const
    {
        return FiscalKinds::keptOpen(kindOf, objBefore.objStatus.quint8OpenDocument) &&
               (partNow == Part::Whole || partNow == Part::Portion);
    }
    void read(Step next, const QQueue<quint16>& parameters);
    void question(Question why, const Emitter& proceed);
    // The question when a document is kept unknown; else proceed() at once.
    void questionIfKept(Question why, const Emitter& proceed);
    void emitDocument();
    // The document of this press goes, measured from what was just read.
    void goAhead();
    void lost(quint16 quint16Code);
    // The ФН has told (or could not): the fate is judged, acted on, then told.
    void settle();
    void tellFate(Fate fate, Question why, bool boolAccepted, const Emitter& proceed);
    void finish();
    void documentError(quint16 quint16Error);
    // Tells now, or once the document's error has been told when it is being handled.
    void deliver(const Emitter& tell);
    // Takes the kept record of the document sent to this ФН as the one to judge; false when none.
    bool takeKept(const QString& qstrNumberFN);
    // The document of this press as it is kept.
    TUnknownDocuments::Record record() const;
    // Its record written before it goes, cleared by the answer that proves its fate, and this
    // run's claim on it let go.
    void keepAhead();
    void forgetAhead();
    void refusedAhead();
    void releaseClaim();

    Kind kindOf;
    quint16 quint16Session;
    quint16 quint16DocumentSession = 0;
    Step step = Step::Idle;
    Question questionNow = Question::Lost;
    Part partNow = Part::Whole;
    Emitter funcDocument;
    Emitter funcProceed;
    double dSum = 0.0;
    // The press's own document while a kept one is asked about first.
    double dPendingSum = 0.0;
    Part partPending = Part::Whole;
    // A refusal reported while the document was being handed to the layer (no link at all).
    bool boolSending = false;
    bool boolSendFailed = false;
    // How its answer was lost, and why the ФН could not tell.
    quint16 quint16LostCode = 0;
    quint16 quint16ReadFailure = 0;
    bool boolReadRefused = false;
    // Proved made after a lost answer (cash, the report): the next press only says so.
    bool boolProvedMade = false;
    Mark objBefore;
    Mark objNow;
    quint32 quint32Made = 0;
    qint64 qint64SentAt = 0;
    // Why the kept record of an unknown fate could not be written; empty when it was.
    QString qstrNotKept;
    // The record this outcome wrote ahead of its document and holds as its own.
    bool boolClaimed = false;
    QString qstrClaimed;
    // The document judged was under way when the program ended.
    bool boolEnded = false;
    // While the document's error is being told: what is told besides waits for the error's box.
    bool boolErrorBeingTold = false;
    QList<Emitter> qlistTellsAfterError;
    // The error of a document whose lost answer sent the ФН a question: told with the fate.
    quint16 quint16ErrorWithFate = 0;
};

#endif // TDOCUMENTOUTCOME_H
