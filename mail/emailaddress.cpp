/*
 * Splits mailbox text into a display name and an address.
 */
#include "emailaddress.h"

std::unique_ptr<EmailAddress> parseEmailAddress(const QString& qstrText)
{
    const int open = qstrText.indexOf(QLatin1Char('<'));
    if (open < 0)
        return std::make_unique<EmailAddress>(qstrText);
    const int close = qstrText.indexOf(QLatin1Char('>'));
    // Without any ">" the length is -1, which makes mid() run to the end.
    const int length = close > open ? close - open - 1 : -1;
    return std::make_unique<EmailAddress>(qstrText.mid(open + 1, length), qstrText.left(open));
}
