#ifndef FISCALKINDS_H
#define FISCALKINDS_H

// What the one rule for fiscal documents knows of each kind, in one table: what it reads around
// the document, the counter it moves, whether the ФН can keep it open, how its pages go on, and
// its key in the store of unknown fates. Beside the table, what is decided from it alone: the
// read plans, whether the ФН keeps a document open, and the judgement of a fate from what was read
// before and after. The words are TOutcomeWords'.

#include "fiscaldocument.h"
#include "tdocumentmark.h"

#include <QQueue>

namespace FiscalKinds
{
constexpr quint16 ParameterStatusFN = 200;
constexpr quint16 ParameterValidityFN = 202;
constexpr quint16 ParameterShiftFN = 206;

struct Rule
{
    FiscalDocument::Kind kind;
    // Its key in the store of unknown fates (registration and re-registration share one).
    const char* key;
    // The register's counter of its documents that it moves (cash); 0: none, the ФН's number tells.
    quint16 counter;
    // The open document the ФН reports while it keeps one of this kind open (a receipt, a
    // correction); 0: it never stays open.
    quint8 openKind;
    // The shift record is read after it (the shift's own number is there).
    bool shiftAfter;
    // The ФН's validity is read for its fate (a registered ФН tells the registrations made).
    bool readsValidity;
    // nakopa's: its page reads before it, goes on after the answer itself, and has words of its own.
    bool nakopa;
    // Proved made after a lost answer, the outcome keeps it from a second press and offers a new
    // one apart: it may well be wanted twice. Any other is kept from a second press by its page.
    bool keepsProved;
};

const Rule& rule(FiscalDocument::Kind kind);

bool isCash(FiscalDocument::Kind kind);
bool isReceipt(FiscalDocument::Kind kind);
// Its page reads what it shows after the answer itself (nakopa's and the receipt pages).
bool pageReadsAfter(FiscalDocument::Kind kind);
// Its page names an earlier one in its own words (it is not on the page any more).
bool namesEarlier(FiscalDocument::Kind kind);

// Whether the ФН, reporting this open document, keeps one of this kind open.
bool keptOpen(FiscalDocument::Kind kind, quint8 quint8OpenDocument);

// The reads before the document, after its answer, and to learn its fate.
QQueue<quint16> beforeReads(FiscalDocument::Kind kind, FiscalDocument::Part part);
QQueue<quint16> afterReads(FiscalDocument::Kind kind);
QQueue<quint16> fateReads(FiscalDocument::Kind kind);

// Its fate from what was read before it and what is read now.
FiscalDocument::Fate judge(FiscalDocument::Kind kind, FiscalDocument::Part part, const TDocumentMark& before,
                           const TDocumentMark& now);
} // namespace FiscalKinds

#endif // FISCALKINDS_H
