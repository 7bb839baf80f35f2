#ifndef PHONETEXT_H
#define PHONETEXT_H

#include <QString>
#include <QStringList>

// A phone requisite holds one or more numbers, each written with a leading "+", one after the
// other. Returns the numbers in the order written, each with its "+"; pieces between two "+"
// signs that hold nothing are dropped, so "+" alone yields no number.
QStringList splitPhoneText(const QString& text);

#endif // PHONETEXT_H
