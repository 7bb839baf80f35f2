#ifndef FNSTATUSTEXTS_H
#define FNSTATUSTEXTS_H

// The words nakopa's pages show for the ФН's warning bits (the phase's name: LS::phaseNameFN).

#include <QString>

// "нет" for no warning, else the names of the set bits joined by ", " (bits 4 to 6 have none).
QString warningsTextFN(quint8 warnings);

#endif // FNSTATUSTEXTS_H
