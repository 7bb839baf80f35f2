#ifndef FNSTATUSTEXTS_H
#define FNSTATUSTEXTS_H

// The words the pages show for the ФН's status record: its phase of life and its warning bits.

#include <QString>

// The phase's name; empty for a phase the ФН does not have.
QString phaseNameFN(quint8 phase);
// "нет" for no warning, else the names of the set bits joined by ", " (bits 4 to 6 have none).
QString warningsTextFN(quint8 warnings);

#endif // FNSTATUSTEXTS_H
