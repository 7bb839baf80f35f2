#ifndef TDOCUMENTOUTCOME_H
#define TDOCUMENTOUTCOME_H

// The one rule for a fiscal document whose answer may not come, for every page of both programs
// that sends one: opening and closing a shift, cash in and out, the report on settlements,
// registration and re-registration, closing the ФН.
//
// What the document moves is read just before it goes (the ФН's state with its last document
// number, and for a cash document the register's counter of them), or handed in by a page that
// read it already. Only the register's own refusal (a code below 0x1000) means that nothing was
// made; any other end (no answer, a damaged one, the link gone) leaves the fate unknown, and the
// ФН is asked. While the fate stays unknown (the ФН could not be read either) every further
// press asks the ФН first and sends only when the answer proves that nothing was made; else it
// says again what is known and sends nothing. An unknown fate is kept in the program's settings
// store (the device profile names nakopa's) with what was read before the document, so that a
// restart lets no second one slip.
//
// A document that may well be wanted twice (cash, the report) and that the ФН proved made after
// its answer was lost is held: the next press says so and sends nothing; the page offers the way
// to send a new one (sendAnother). Shift documents are held by their pages.
//
// The program joins each outcome once (attach) to its document's command object and to the
// parameter reads. Everything runs on the GUI thread.

#include "lsrecords.h"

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
    enum class Kind
    {
        OpenShift,
        CloseShift,
        InputCash,
        OutputCash,
        CalculationReport,
        Registration,
        Reregistration,
        CloseFN
    };
    enum class Fate
    {
        Made,
        NotMade,
        Unknown
    };
    // What the register held, as far as it was read.
    struct Mark
    {
        bool boolStatus = false;
        LS::TStatusFN objStatus{};
        bool boolValidity = false;
        LS::TValidityFN objValidity{};
        bool boolShift = false;
        LS::TCurrentShiftParametersFN objShift{};
        bool boolCount = false;
        quint32 quint32Count = 0;
        QString numberFN() const;
    };
    using Emitter = std::function<void()>;

    TDocumentOutcome(Kind kind, quint16 quint16Session, QObject* parent = nullptr);
    ~TDocumentOutcome() override;

    // While a read of this session fails, whether an outcome tells it in its own words (it was
    // asking the ФН): the program then shows no error box of its own for it.
    static bool tellsReadFailure(quint16 quint16Session);

    // The document's command object (its completion, or the end of documentSession when it
    // completes by session, and its errors) and the parameter reads.
    void attach(TProtocol& document, TGetSettings& getSettings, quint16 quint16DocumentSession = 0);

    // A press: reads what the document moves, then emitter() sends it; while an earlier one's
    // fate is unknown, asks the ФН first; while a proved one is held, only says so.
    void send(const Emitter& emitter, double dSum = 0.0);
    // The same with what the page read before the document (nothing is read here).
    void send(const Emitter& emitter, const Mark& before);
    // A new document although the last one is held (the person asked for it).
    void sendAnother(const Emitter& emitter, double dSum = 0.0);
    // While the fate is unknown: asks the ФН; proceed() when it proves nothing was made.
    void ask(const Emitter& proceed);
    // The page's own wait ran out: what the outcome waits for will not come.
    void giveUp(quint16 quint16Code);
    // The page was left: a held document is no longer held.
    void releaseHold() { boolHeld = false; }

    Kind kind() const { return kindOf; }
    // nakopa's one sending page sends a registration or a re-registration.
    void setKind(Kind kind) { kindOf = kind; }
    bool isUnknown() const { return boolUnknown; }
    bool isHeld() const { return boolHeld; }
    // From a press until the person has been told.
    bool isBusy() const { return step != Step::Idle; }
    // What the last read found.
    const Mark& found() const { return objNow; }
    // The ФД number of the document when it is known to be made (0: not known).
    quint32 madeNumber() const;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // The register answered the document: a line naming it (read after it where the kind has a
    // number to name).
    void signalAccepted(QString qstrText);
    // What became of a document whose answer was lost, or what a press found while it was
    // unknown or held.
    void signalTold(TDocumentOutcome::Fate fate, QString qstrText);
    // A press while the last document is held (proved made after a lost answer): nothing was
    // sent; the text says what the ФН holds.
    void signalHeld(QString qstrText);
    // The register refused the document, or a read before it failed: nothing was made, and the
    // error has been shown as every error is.
    void signalRefused();
    // The work of a press has ended; nothing more comes of it.
    void signalDone();
    // The page's own wait ran out for a read the layer may still keep for a late answer: the
    // program lets it go, so that the next request is not held behind it.
    void signalGaveUp();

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
    bool cash() const { return kindOf == Kind::InputCash || kindOf == Kind::OutputCash; }
    bool shift() const { return kindOf == Kind::OpenShift || kindOf == Kind::CloseShift; }
    // nakopa's documents: their pages read before them and go on after an answer themselves.
    bool wizardDocument() const
    {
        return kindOf == Kind::Registration || kindOf == Kind::Reregistration || kindOf == Kind::CloseFN;
    }
    quint16 counterNumber() const { return kindOf == Kind::InputCash ? 301 : 303; }
    // The reads before the document, after its answer, and to learn its fate.
    QQueue<quint16> beforeReads() const;
    QQueue<quint16> afterReads() const;
    QQueue<quint16> fateReads() const;
    void read(Step next, const QQueue<quint16>& parameters);
    void emitDocument();
    void lost(quint16 quint16Code);
    void settle();
    Fate judge() const;
    void finish();

    QString acceptedText() const;
    QString madeText() const;
    QString notMadeText() const;
    QString unknownText() const;
    QString readFailure() const;
    QString heldText() const;

    // The fate kept in the store: the baseline while unknown, nothing otherwise.
    QString storeKey() const;
    void keepUnknown();
    void forgetUnknown();
    void loadUnknown();
    // Takes the kept fate of the document sent to this ФН as the one to judge; false when none.
    bool takeStored(const QString& qstrNumberFN);

    Kind kindOf;
    quint16 quint16Session;
    quint16 quint16DocumentSession = 0;
    Step step = Step::Idle;
    Emitter funcDocument;
    Emitter funcProceed;
    double dSum = 0.0;
    // A refusal reported while the document was being handed to the layer (no link at all).
    bool boolSending = false;
    bool boolSendFailed = false;
    // The document's fate is not known; objBefore is what it must have moved.
    bool boolUnknown = false;
    // How its answer was lost, and why the ФН could not tell.
    quint16 quint16LostCode = 0;
    quint16 quint16ReadFailure = 0;
    bool boolReadRefused = false;
    // A proved document after a lost answer (cash, the report): the next press only says so.
    bool boolHeld = false;
    Mark objBefore;
    Mark objNow;
    quint32 quint32Made = 0;
};

Q_DECLARE_METATYPE(TDocumentOutcome::Fate)

#endif // TDOCUMENTOUTCOME_H
