#ifndef FNSTATUSTEXTS_H
#define FNSTATUSTEXTS_H

// The words nakopa's pages show for the ФН's warning bits (the phase's name: LS::phaseNameFN),
// and for a fiscal document whose answer was lost.

#include <QString>

// "нет" for no warning, else the names of the set bits joined by ", " (bits 4 to 6 have none).
QString warningsTextFN(quint8 warnings);

// How the answer to a document was lost, as the start of a sentence: "ККТ не ответила на "
// followed by what (no answer), "Ответ ККТ на … повреждён" (a damaged answer or another
// command's), else the link gone before the answer.
QString lostAnswerClause(quint16 code, const QString& what);

#endif // FNSTATUSTEXTS_H
