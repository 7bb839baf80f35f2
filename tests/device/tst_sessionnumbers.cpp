// Session numbers: answers are broadcast and each requester keeps only its own numbers, so one
// number in two places routes answers to the wrong page with no error. The table refuses a
// repeat, and no requester of kassadesk picks its numbers by hand beside the table.

#include "sessionnumbers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

namespace
{
// A session constant or enumerator given a literal number, as in `SessionRead = 22`.
const QRegularExpression HandPicked(QStringLiteral(R"(\bSession\w*\s*=\s*\d)"));

QString firstRepeatedName(const std::vector<SessionNumbers::Entry>& entries)
{
    const std::size_t at = SessionNumbers::firstRepeated(entries.data(), entries.size());
    return at < entries.size() ? QString::fromLatin1(entries[at].name) : QString();
}
} // namespace

Q_DECLARE_METATYPE(std::vector<SessionNumbers::Entry>)

class TestSessionNumbers : public QObject
{
    Q_OBJECT

private slots:
    void repeatFound_data();
    void repeatFound();
    void tableHasNoRepeat();
    void handPickedSeen_data();
    void handPickedSeen();
    void noRequesterPicksByHand();
};

void TestSessionNumbers::repeatFound_data()
{
    QTest::addColumn<std::vector<SessionNumbers::Entry>>("entries");
    QTest::addColumn<QString>("repeated");
    QTest::newRow("none") << std::vector<SessionNumbers::Entry>{{"A", 1}, {"B", 2}, {"C", 3}} << QString();
    QTest::newRow("last repeats first")
        << std::vector<SessionNumbers::Entry>{{"A", 7}, {"B", 2}, {"C", 7}} << QStringLiteral("C");
    QTest::newRow("neighbours") << std::vector<SessionNumbers::Entry>{{"A", 1}, {"B", 4}, {"C", 4}, {"D", 1}}
                                << QStringLiteral("C");
    QTest::newRow("empty") << std::vector<SessionNumbers::Entry>{} << QString();
}

void TestSessionNumbers::repeatFound()
{
    QFETCH(std::vector<SessionNumbers::Entry>, entries);
    QFETCH(QString, repeated);
    QCOMPARE(firstRepeatedName(entries), repeated);
}

void TestSessionNumbers::tableHasNoRepeat()
{
    const std::vector<SessionNumbers::Entry> table(std::begin(SessionNumbers::all),
                                                   std::end(SessionNumbers::all));
    QVERIFY(!table.empty());
    QCOMPARE(firstRepeatedName(table), QString());
    for (const SessionNumbers::Entry& entry : table)
        QVERIFY2(entry.number != 0, entry.name); // 0 is the protocol's "no session"
}

void TestSessionNumbers::handPickedSeen_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("picked");
    QTest::newRow("constant") << QStringLiteral("static constexpr quint16 SessionRead = 22;") << true;
    QTest::newRow("enumerator") << QStringLiteral("        SessionStatus = 20,") << true;
    QTest::newRow("bare") << QStringLiteral("static constexpr quint16 Session = 45;") << true;
    QTest::newRow("from the table")
        << QStringLiteral("static constexpr quint16 SessionRead = SessionNumbers::SetKppRead;") << false;
    QTest::newRow("comparison") << QStringLiteral("if (quint16Session == 0)") << false;
    QTest::newRow("member") << QStringLiteral("quint16 quint16Session = 0;") << false;
}

void TestSessionNumbers::handPickedSeen()
{
    QFETCH(QString, line);
    QFETCH(bool, picked);
    QCOMPARE(HandPicked.match(line).hasMatch(), picked);
}

void TestSessionNumbers::noRequesterPicksByHand()
{
    // kassadesk's folders and the device library they share.
    QStringList found;
    for (const char* folder : {"device", "pagekit", "receipts", "reports", "service", "shell", "widgets"})
    {
        QDirIterator it(QStringLiteral(KD_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            int number = 0;
            while (!file.atEnd())
            {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                if (HandPicked.match(line).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(number).arg(line.trimmed());
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestSessionNumbers)
#include "tst_sessionnumbers.moc"
