// Session numbers: answers are broadcast and each requester keeps only its own numbers, so one
// number in two places routes answers to the wrong page with no error. The table refuses a
// repeat (device_sessionrepeat builds one), and no requester of either program picks its numbers
// by hand beside the table.

#include "sessionnumbers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// A session constant or enumerator given a literal number, as in `SessionRead = 22`.
const QRegularExpression HandPicked(QStringLiteral(R"(\bSession\w*\s*=\s*\d)"));
} // namespace

class TestSessionNumbers : public QObject
{
    Q_OBJECT

private slots:
    void rowsInTable_data();
    void rowsInTable();
    void handPickedSeen_data();
    void handPickedSeen();
    void noRequesterPicksByHand();
};

void TestSessionNumbers::rowsInTable_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("row");
    QTest::newRow("kassadesk's") << int(SessionNumbers::About) << true;
    QTest::newRow("nakopa's") << int(SessionNumbers::FnOperationAbout) << true;
    QTest::newRow("no session") << 0 << false;
    QTest::newRow("a gap") << 56 << false;
}

void TestSessionNumbers::rowsInTable()
{
    QFETCH(int, number);
    QFETCH(bool, row);
    QCOMPARE(SessionNumbers::inTable(quint16(number)), row);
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
    // Both programs' folders and the libraries they share.
    QStringList found;
    for (const char* folder : {"device", "pagekit", "receipts", "reports", "service", "shell", "widgets",
                               "fnpagekit", "registration", "fnpages", "fnwizard"})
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
