#ifndef DISPLAYTEXT_H
#define DISPLAYTEXT_H

#include <QByteArray>
#include <QString>

// The customer display's two lines as the display takes them: 1B 43 55 01, the upper line
// centred in 20 blanks, 1B 43 44 01, the lower line centred in 10, one Latin-1 byte per
// character (anything else becomes '?'); always 38 bytes. An odd leftover puts the extra blank
// on the left. Longer texts are cut to the line.
QByteArray customerDisplayBytes(const QString& qstrUp, const QString& qstrDn);

#endif // DISPLAYTEXT_H
