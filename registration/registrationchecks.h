#ifndef REGISTRATIONCHECKS_H
#define REGISTRATIONCHECKS_H

// The checks of the registration data that the requisites page and the registration-number
// dialog share: the INN's check digits, the registration number's check value and the sender's
// e-mail address.

#include <QString>

// A 10- or 12-digit INN whose check digits are right. Anything but digits fails.
bool checkINN(const QString& inn);

// The 16-character registration number: the part (its first 10 characters, '0' on the left up
// to 10) followed by the six decimal digits of the CRC-16/CCITT-FALSE over 42 IBM-866 bytes:
// that part, the INN padded to 12 and the register number (its first 8 characters) padded to 20.
QString fullRegistrationNumber(const QString& rnPart, const QString& inn, const QString& numberCR);

// The 16 characters equal the full number built from their own first 10, the INN and the
// register number.
bool checkRN(const QString& rn, const QString& inn, const QString& numberCR);

// At least three characters with one "@" that neither starts nor ends them.
bool checkEmail(const QString& email);

#endif // REGISTRATIONCHECKS_H
