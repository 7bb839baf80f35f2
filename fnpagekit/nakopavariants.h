#ifndef NAKOPAVARIANTS_H
#define NAKOPAVARIANTS_H

// What nakopa sets differently in the device library that it shares with kassadesk: a short
// answer time-out, straight quotes in texts for the register, and an error table of its own
// whose boxes show the plain text.

#include "terror.h"

// Installs nakopa's device profile. Its main calls it once, before the wizard is built.
void installNakopaVariants();

// kassadesk's error table with nakopa's differences, and nakopa's plain boxes.
TError::Variant nakopaErrorVariant();

// The text a page shows for a code, as the wizard would show it (for a page that puts the
// code's text into a message of its own).
QString nakopaErrorText(quint16 code);

#endif // NAKOPAVARIANTS_H
