// The SMTP client's reply reader: replies cut out of the bytes however they were split, and what
// is not an SMTP reply refused.

#include "smtpreplyreader.h"

#include <QtTest>

// Feeds byte strings to SmtpReplyReader and compares what comes out as one line of text. The
// readAll helper appends a piece, then calls next until it asks for more or reports a fault, and
// writes down code and lines after each complete reply. The test repeats each row with the bytes
// whole, one at a time and in sevens, expecting the same result, because a network may split a
// reply anywhere.
class TestSmtpReplyReader : public QObject
{
    Q_OBJECT
private slots:
    void readsReplies_data();
    void readsReplies();
};

namespace
{
// The replies as "code:line|line", separated by ';', then "!" when the reader refused the rest.
QString readAll(SmtpReplyReader& reader, const QByteArray& bytes, int piece)
{
    QStringList replies;
    // The step must be positive or the loop would not advance. The last piece may be shorter, as
    // mid stops at the end of the bytes.
    for (int at = 0; at < bytes.size(); at += piece)
    {
        reader.append(bytes.mid(at, piece));
        // One append can complete several replies, so the reader is drained before it gets more
        // bytes.
        for (;;)
        {
            const SmtpReplyReader::Status status = reader.next();
            if (status == SmtpReplyReader::Status::NeedMore)
                break;
            // A fault ends the reading: replies already taken are kept and later bytes are not
            // offered.
            if (status == SmtpReplyReader::Status::Fault)
                return replies.join(';') + QLatin1Char('!');
            replies << QStringLiteral("%1:%2").arg(reader.code()).arg(reader.lines().join('|'));
        }
    }
    return replies.join(';');
}
} // namespace

void TestSmtpReplyReader::readsReplies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("replies");
    QTest::newRow("one line") << QByteArray("220 mail ready\r\n") << "220:mail ready";
    // A code with nothing after it still gives one line, an empty one, hence "250:".
    QTest::newRow("code alone, bare LF") << QByteArray("250\n") << "250:";
    QTest::newRow("continued lines") << QByteArray(
                                            "250-first\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n354 go\r\n")
                                     << "250:first|AUTH LOGIN|STARTTLS;354:go";
    QTest::newRow("unfinished line waits") << QByteArray("220 ok\r\n250 hal") << "220:ok";
    QTest::newRow("sign before the code") << QByteArray("+25 ok\r\n") << "!";
    QTest::newRow("space before the code") << QByteArray(" 25 ok\r\n") << "!";
    QTest::newRow("negative code") << QByteArray("-12 ok\r\n") << "!";
    QTest::newRow("letter in the code") << QByteArray("2a0 ok\r\n") << "!";
    QTest::newRow("no separator") << QByteArray("220xok\r\n") << "!";
    QTest::newRow("short line") << QByteArray("22\r\n") << "!";
    QTest::newRow("nothing after a fault") << QByteArray("220 ok\r\nno\r\n250 ok\r\n") << "220:ok!";
    // No line end ever comes here, so the length alone has to bring the refusal. Otherwise the
    // reader would go on collecting bytes.
    QTest::newRow("line without end beyond the bound")
        << QByteArray(SmtpReplyReader::MaxLineBytes + 1, '2') << "!";
    QTest::newRow("ended line beyond the bound")
        << QByteArray("250 ") + QByteArray(SmtpReplyReader::MaxLineBytes, 'x') + "\n"
        << "!";
    // MaxLines continued lines and the final one make MaxLines + 1, one more than a reply may
    // have.
    QByteArray endless;
    for (int i = 0; i < SmtpReplyReader::MaxLines; ++i)
        endless += "250-more\r\n";
    QTest::newRow("endless continuation") << endless + "250 end\r\n"
                                          << "!";
    // One "250-more" with its CR LF is 10 bytes, so mid(10) drops exactly one line. What is left,
    // with the end line, is MaxLines lines and still accepted.
    QTest::newRow("longest continuation")
        << endless.mid(10) + "250 end\r\n"
        << "250:" + QString("more|").repeated(SmtpReplyReader::MaxLines - 1) + "end";
}

void TestSmtpReplyReader::readsReplies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, replies);
    // Sevens cut inside codes, texts and line ends at shifting places.
    for (int piece : {bytes.size(), 1, 7})
    {
        SmtpReplyReader reader;
        QCOMPARE(readAll(reader, bytes, qMax(piece, 1)), replies);
    }
    // A cleared reader reads afresh.
    SmtpReplyReader reader;
    // Leaves the reader as the row does: at a fault, with half a line such as "250 hal" kept, or
    // with nothing pending. After clear none of it may show in the next reply.
    readAll(reader, bytes, bytes.size());
    reader.clear();
    QCOMPARE(readAll(reader, "221 bye\r\n", 9), QStringLiteral("221:bye"));
}

QTEST_MAIN(TestSmtpReplyReader)
#include "tst_smtpreplyreader.moc"
