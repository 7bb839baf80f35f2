#ifndef FISCALDOCUMENT_H
#define FISCALDOCUMENT_H

// The words the one rule for fiscal documents speaks in: which document, how it went, and what
// became of it.

#include <QMetaType>

namespace FiscalDocument
{
enum class Kind
{
    OpenShift,
    CloseShift,
    InputCash,
    OutputCash,
    CalculationReport,
    Registration,
    Reregistration,
    CloseFN,
    // Every receipt page's (sales, agent, several agents) and every correction page's.
    Receipt,
    Correction
};

enum class Fate
{
    Made,
    NotMade,
    Unknown,
    // A receipt's document was not closed: the ФН holds the receipt open, with lines it does not name.
    Open
};

// How a receipt's document went: its lines and its closing, the closing alone (its lines went in
// portions), lines alone into the open receipt, or the cancellation of the open one. Every other
// document goes whole.
enum class Part
{
    Whole,
    Portion,
    Cancel,
    Close
};
} // namespace FiscalDocument

Q_DECLARE_METATYPE(FiscalDocument::Fate)

#endif // FISCALDOCUMENT_H
