// The mail's own texts: how an address text splits into name and address, and how names and
// subjects outside ASCII become encoded words that a mail reader puts back together.

#include "emailaddress.h"
#include "mimemessage.h"

#include <QtTest>

// Checks address parsing and header encoding by value. QtTest runs a slot once for each row its
// _data partner adds, and QFETCH reads the columns by name, so names and types have to agree in
// both. The parse pair compares the two halves of an address text. The encodedWords pair plays the
// mail reader, decoding what encodeHeaderText made and comparing it with the source text. The last
// slot builds one message step by step and asks headersSafe before and after a bad recipient.
class TestMimeMessage : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void encodedWords_data();
    void encodedWords();
    void lineBreaksMakeTheMessageUnsafe();
};

void TestMimeMessage::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare address") << "kassa@example.test"
                                  << ""
                                  << "kassa@example.test";
    QTest::newRow("name keeps its blank") << "Магазин <shop@example.test>"
                                          << "Магазин "
                                          << "shop@example.test";
    QTest::newRow("no closing bracket") << "Shop <shop@example.test"
                                        << "Shop "
                                        << "shop@example.test";
    // The split goes by '<' alone: a '>' ahead of it is an ordinary character of the name.
    QTest::newRow("> before <") << "a>b <c@example.test"
                                << "a>b "
                                << "c@example.test";
    // Without '<' the whole text is the address, outer blanks included, and the name is empty.
    QTest::newRow("nothing trimmed") << " a@example.test "
                                     << ""
                                     << " a@example.test ";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestMimeMessage::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, address);
    // Even empty text has to yield an object, since the result is dereferenced without a null
    // check.
    const std::unique_ptr<EmailAddress> parsed = parseEmailAddress(text);
    QCOMPARE(parsed->getName(), name);
    QCOMPARE(parsed->getAddress(), address);
}

void TestMimeMessage::encodedWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII stays as it is") << "Receipt 42";
    QTest::newRow("short") << "Кассовый чек";
    QTest::newRow("folded over several words")
        << QString("Кассовый чек магазина Ромашка за покупку от 14 декабря");
    // The emoji is a surrogate pair in QString and four bytes in UTF-8. With the 40 two-byte
    // letters the text takes 92 bytes, too many for one word, so it has to be folded without
    // cutting a character.
    QTest::newRow("a character beyond the basic plane")
        << QString::fromUtf8("Чек \xF0\x9F\x98\x80 ") + QString(40, QChar(0x0416));
}

void TestMimeMessage::encodedWords()
{
    QFETCH(QString, text);
    const QByteArray encoded = MimeMessage::encodeHeaderText(text);
    QString decoded;
    for (const QByteArray& line : encoded.split('\n'))
    {
        // Trimming drops the CR and the blank that starts a folded line. Neither belongs to the
        // text, so the decoded pieces are joined with nothing between them.
        const QByteArray word = line.trimmed();
        // RFC 2047 allows an encoded word 75 characters, its markers included.
        QVERIFY2(word.size() <= 75, word.constData());
        if (word.startsWith("=?UTF-8?B?"))
        {
            QVERIFY(word.endsWith("?="));
            // Each word holds whole characters: it decodes alone.
            const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
            // A character cut at the end of a word would decode to a replacement character and
            // give other bytes when encoded again.
            QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
            decoded += QString::fromUtf8(bytes);
        }
        else
        {
            decoded += QString::fromLatin1(word);
        }
    }
    QCOMPARE(decoded, text);
}

void TestMimeMessage::lineBreaksMakeTheMessageUnsafe()
{
    MimeMessage message;
    message.setSender(EmailAddress(QStringLiteral("a@example.test"), QStringLiteral("A")));
    message.addRecipient(EmailAddress(QStringLiteral("b@example.test")));
    message.setSubject(QStringLiteral("Чек"));
    QVERIFY(message.headersSafe());
    message.addRecipient(
        EmailAddress(QStringLiteral("c@example.test"), QStringLiteral("C\rBcc: d@example.test")));
    // A bare CR in a recipient's name is enough, though the sender, the subject and the first
    // recipient are still good.
    QVERIFY(!message.headersSafe());
}

QTEST_MAIN(TestMimeMessage)
#include "tst_mimemessage.moc"
