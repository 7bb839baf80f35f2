/*
 * Cuts whole SMTP replies out of a growing buffer. After each append() the caller repeats next()
 * until it returns NeedMore or Fault, and reads code() and lines() before the following reply
 * replaces them.
 */
#include "smtpreplyreader.h"

namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

SmtpReplyReader::Status SmtpReplyReader::next()
{
    // A non-empty text marks the fault, so every fault needs one.
    if (!qstrFault.isEmpty())
        return Status::Fault;
    int end;
    while ((end = qbaPending.indexOf('\n')) >= 0)
    {
        // The line feed counts: 4096 bytes with it pass, 4097 do not.
        if (end + 1 > MaxLineBytes)
            return failWith(FaultKind::LongLine,
                            QStringLiteral("a reply line longer than %1 bytes").arg(MaxLineBytes));
        QByteArray line = qbaPending.left(end + 1);
        qbaPending.remove(0, end + 1);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const bool coded =
            line.size() >= 3 && isDigit(line.at(0)) && isDigit(line.at(1)) && isDigit(line.at(2));
        // "250", "250 ok" and "250-ok" pass; "2500" does not.
        if (!coded || (line.size() > 3 && line.at(3) != '-' && line.at(3) != ' '))
            return failWith(FaultKind::NotSmtp, QStringLiteral("a reply that is not SMTP"));
        // A bare code adds an empty text, so there is one entry per line.
        qstrlistPartial << QString::fromUtf8(line.mid(4));
        const bool last = line.size() == 3 || line.at(3) != '-';
        if (last)
        {
            intCode = line.left(3).toInt();
            qstrlistLines = qstrlistPartial;
            qstrlistPartial.clear();
            return Status::Reply;
        }
        if (qstrlistPartial.size() >= MaxLines)
            return failWith(FaultKind::ManyLines,
                            QStringLiteral("a reply of more than %1 lines").arg(MaxLines));
    }
    if (qbaPending.size() > MaxLineBytes)
        return failWith(FaultKind::LongLine,
                        QStringLiteral("a reply line longer than %1 bytes").arg(MaxLineBytes));
    return Status::NeedMore;
}

// The last reply's code and lines stay readable.
void SmtpReplyReader::clear()
{
    qbaPending.clear();
    qstrlistPartial.clear();
    qstrFault.clear();
    enumFault = FaultKind::None;
}

SmtpReplyReader::Status SmtpReplyReader::failWith(FaultKind kind, const QString& why)
{
    qstrFault = why;
    enumFault = kind;
    qbaPending.clear();
    qstrlistPartial.clear();
    return Status::Fault;
}
