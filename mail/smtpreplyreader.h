#ifndef SMTPREPLYREADER_H
#define SMTPREPLYREADER_H

// The server's replies cut out of the bytes as they arrive, however the network splits them: a
// reply is lines "NNN-text" closed by a line "NNN text" (or "NNN"), each ended by LF (CR LF
// taken too), NNN three digits. A server that goes beyond the bounds (a line without an end,
// endless continuation lines) or sends what is not SMTP is a fault: the reader takes nothing
// more until it is cleared.

#include <QByteArray>
#include <QString>
#include <QStringList>

class SmtpReplyReader
{
public:
    // A reply is at most this many lines of at most this many bytes each.
    static constexpr int MaxLineBytes = 4096;
    static constexpr int MaxLines = 100;

    // What a fault was: a line over MaxLineBytes, a reply over MaxLines, or no SMTP at all.
    enum class FaultKind
    {
        None,
        LongLine,
        ManyLines,
        NotSmtp
    };

    enum class Status
    {
        NeedMore,
        Reply,
        Fault
    };

    void append(const QByteArray& bytes) { qbaPending += bytes; }
    // The next whole reply (code() and lines() tell it), or NeedMore, or Fault (fault() says why).
    Status next();
    int code() const { return intCode; }
    // The text of each line of the reply, without its code.
    const QStringList& lines() const { return qstrlistLines; }
    QString fault() const { return qstrFault; }
    FaultKind faultKind() const { return enumFault; }
    // Forgets what has come and not been taken, and a fault.
    void clear();

private:
    Status failWith(FaultKind kind, const QString& why);

    QByteArray qbaPending;
    QStringList qstrlistLines;
    int intCode = -1;
    // The lines of the reply being read so far.
    QStringList qstrlistPartial;
    QString qstrFault;
    FaultKind enumFault = FaultKind::None;
};

#endif // SMTPREPLYREADER_H
