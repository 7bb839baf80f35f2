#ifndef TOUTCOMEWORDS_H
#define TOUTCOMEWORDS_H

// What the one rule for fiscal documents tells the person, for every kind of document: a table of
// texts per kind, and the few sentences that every kind shares (why the ФН could not tell, how to
// check it). The rule decides; these are only its words.

#include "fiscaldocument.h"
#include "tdocumentmark.h"

#include <QString>

class TOutcomeWords
{
public:
    // What is known of one document when it is told.
    struct Facts
    {
        FiscalDocument::Kind kind = FiscalDocument::Kind::CalculationReport;
        FiscalDocument::Part part = FiscalDocument::Part::Whole;
        // The error that ended its answer (no answer, a damaged one, the link gone); 0 when not told.
        quint16 quint16Lost = 0;
        // Why the ФН could not tell: a program's code or the register's refusal of the read; 0: not said.
        quint16 quint16ReadFailure = 0;
        TDocumentMark objBefore;
        TDocumentMark objNow;
        double dSum = 0.0;
        // Its ФД number when it is known to be made; 0 otherwise.
        quint32 quint32Made = 0;
        // When it went (UTC seconds of the computer's clock); 0: not known.
        qint64 qint64SentAt = 0;
        // Why the memory of it could not be written; empty when the store holds it.
        QString qstrNotKept;
        // It was under way when the program ended: kept before it went, never answered.
        bool boolEnded = false;
    };

    // The register answered it: a line naming it, for the popup.
    static QString accepted(const Facts& facts);
    // Its answer was lost, and the ФН shows that it was made, or was not.
    static QString made(const Facts& facts);
    static QString notMade(const Facts& facts);
    // A receipt's document that the ФН holds open; doubtful when some lines may not have reached it.
    static QString keptOpen(const Facts& facts, bool boolDoubtful);
    static QString keptOpenBody(const Facts& facts, bool boolDoubtful);
    // What the ФН showed of it after its answer was lost, by its fate (one of the four above and below).
    static QString found(const Facts& facts, FiscalDocument::Fate fate, bool boolDoubtful);
    // Neither its answer nor the ФН told: what was read before, how to check, and that it is not
    // sent again.
    static QString unknown(const Facts& facts);
    // Its record could not be written before it went: it goes all the same, and a program that
    // ended before its answer would not know of it after a restart.
    static QString notKeptAhead(const Facts& facts);
    // The read before it failed: it was not sent.
    static QString notSent(const Facts& facts);
    // A document kept from an earlier visit or run, settled at a press that asked for another:
    // which one it was, and for a made one that the one now asked for has not gone.
    static QString earlier(const Facts& facts, FiscalDocument::Fate fate);

    // The wait while the ФН is asked about a document whose answer was lost.
    static QString checking();
    // A receipt page's notice while a document of its kind is kept unknown.
    static QString stillUnknown(FiscalDocument::Kind kind);

    // nakopa's pages, which show the wait and the fate of their one document themselves.
    // Why the ФН is asked: an earlier document's answer was never received, this one's did not
    // come in time, or it was lost another way.
    enum class Asked
    {
        Earlier,
        NoAnswer,
        Lost
    };
    // The page's wait while the ФН is asked.
    static QString asking(FiscalDocument::Kind kind, Asked why);
    // An earlier document of kind made was proved made, so the page's own of kind wanted was not
    // sent: whether the person has anything left to send.
    static QString notSentAfterEarlier(FiscalDocument::Kind made, FiscalDocument::Kind wanted);
    // The ФН proved it not made: the way to send it again.
    static QString sendAgain(FiscalDocument::Kind kind);

    // Why the ФН could not tell, in one sentence.
    static QString readFailure(quint16 quint16Code);
};

#endif // TOUTCOMEWORDS_H
