#ifndef ARCHIVETEXT_H
#define ARCHIVETEXT_H

// The short, receipt-like texts of the documents read from the ФН archive: 40 characters wide,
// times shown as the register's own clock.

#include <QString>
#include <QStringList>

#include <ctime>

namespace ArchiveText
{
constexpr int Width = 40;

// Taxation systems and work modes by bit 0 to 5, re-registration reasons for the codes 1 to 4.
const QStringList& taxSystemNames();
const QStringList& workModeNames();
const QStringList& reasonNames();

// t centred in 40 blanks.
QString centred(const QString& text);
// The label from the left and the value ending at the 40th character.
QString justified(const QString& label, const QString& value);
QString dateTimeText(time_t seconds);
QString dateText(time_t seconds);
// Two decimals with a point, no grouping.
QString sumText(double sum);
// Time, document number and fiscal sign.
QString footer(time_t seconds, quint32 number, quint32 fiscalSign);
// "СНО " and the names of the set bits, wrapped at 40 characters.
QString taxSystemLines(quint8 bits);
// One line per mode with 1 or 0.
QString workModeLines(quint8 bits);
// The name of a calculation sign; correction documents know only 1 and 3. Empty for others.
QString signName(quint8 sign, bool correction);

QString receipt(const QString& title, bool correction, time_t seconds, quint32 number, quint32 fiscalSign,
                quint8 sign, double sum);
QString registration(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                     const QString& rn, quint8 taxSystem, quint8 modes);
QString reRegistration(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                       const QString& rn, quint8 taxSystem, quint8 modes, quint8 reason);
QString shiftReport(const QString& title, time_t seconds, quint32 number, quint32 fiscalSign, quint32 shift);
QString calculationReport(time_t seconds, quint32 number, quint32 fiscalSign, quint32 notTransmitted,
                          time_t notTransmittedSince);
QString closeFNReport(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                      const QString& rn);
QString confirmation(time_t seconds, const QString& fiscalSignOFD, quint32 number);
} // namespace ArchiveText

#endif // ARCHIVETEXT_H
