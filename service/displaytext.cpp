/*
 * Builds the customer display's message from two commands, each followed by its centred line.
 */
#include "displaytext.h"

namespace
{
// Five characters in 20 start at 10 - 2 = 8, leaving 7 blanks on the right.
QString centred(const QString& text, int width)
{
    const QString cut = text.left(width);
    QString line(width, QLatin1Char(' '));
    line.replace(width / 2 - cut.size() / 2, cut.size(), cut);
    return line;
}
} // namespace

QByteArray customerDisplayBytes(const QString& qstrUp, const QString& qstrDn)
{
    // The literals are split after 1B because C is a hex digit and would be read into the escape.
    const QString joined = QStringLiteral("\x1B"
                                          "CU\x01") +
                           centred(qstrUp, 20) +
                           QStringLiteral("\x1B"
                                          "CD\x01") +
                           centred(qstrDn, 10);
    return joined.toLatin1();
}
