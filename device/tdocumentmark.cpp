/*
 * Converts the ФН's number between its fixed-size character field and QString.
 */
#include "tdocumentmark.h"

#include <cstring>

QString TDocumentMark::numberFN() const
{
    if (!boolStatus)
        return QString();
    const char* number = objStatus.charNumberFN;
    // Bounded, since a number filling the field has no terminator.
    const size_t length = strnlen(number, sizeof(objStatus.charNumberFN));
    return QString::fromLatin1(number, int(length)).trimmed();
}

void TDocumentMark::setNumberFN(const QString& qstrNumber)
{
    // Zeroed first so a shorter number leaves no old tail.
    std::memset(objStatus.charNumberFN, 0, sizeof(objStatus.charNumberFN));
    const QByteArray number = qstrNumber.toLatin1().left(int(sizeof(objStatus.charNumberFN)));
    std::memcpy(objStatus.charNumberFN, number.constData(), size_t(number.size()));
}
