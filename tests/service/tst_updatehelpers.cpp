// The rules of the program's own update that need no network: which version is newer, what the
// installer is stored as, and how sizes read.

#include "updatehelpers.h"

#include <QtTest>

// Feeds tables of inputs and expected results to three functions of UpdateHelpers and compares
// what comes back. Qt Test runs each slot once per row of the slot with the same name plus
// "_data", so the two names must stay paired. The rows carry the whole contract; the test slots
// only fetch the columns by name and make one comparison.
class TestUpdateHelpers : public QObject
{
    Q_OBJECT
private slots:
    void versionComparison_data();
    void versionComparison();
    void installerFileName_data();
    void installerFileName();
    void sizes_data();
    void sizes();
};

void TestUpdateHelpers::versionComparison_data()
{
    // The order of the columns is the order in which each row streams its values, and the names
    // must match the QFETCH calls.
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("later build") << "0.5.20"
                                 << "0.5.19.0" << true;
    QTest::newRow("later minor") << "0.6"
                                 << "0.5.19.0" << true;
    QTest::newRow("one more part") << "0.5.19.0.1"
                                   << "0.5.19.0" << true;
    QTest::newRow("fewer parts, same") << "0.5.19"
                                       << "0.5.19.0" << false;
    QTest::newRow("equal") << "0.5.19.0"
                           << "0.5.19.0" << false;
    QTest::newRow("older") << "0.5.18.9"
                           << "0.5.19.0" << false;
    // 1.x reads as 1, 0 and so equals 1.0.
    QTest::newRow("non-numeric part is 0") << "1.x"
                                           << "1.0" << false;
    QTest::newRow("empty latest") << ""
                                  << "1.0" << false;
    // With nothing to compare against, 0.1 wins by its second part, 1 against 0.
    QTest::newRow("empty current") << "0.1"
                                   << "" << true;
    QTest::newRow("leading zeros, equal") << "0.05.19"
                                          << "0.5.19" << false;
    QTest::newRow("leading zeros, newer") << "0.05.020"
                                          << "0.5.19" << true;
    // Compared as text, "0.10" would sort before "0.9"; as numbers, 10 beats 9.
    QTest::newRow("numbers, not text") << "0.10"
                                       << "0.9" << true;
    // Read as 1, 0, 1: the first two parts tie with 1.0 and the third, 1 against a missing 0,
    // decides.
    QTest::newRow("empty part counts as 0") << "1..1"
                                            << "1.0" << true;
}

void TestUpdateHelpers::versionComparison()
{
    QFETCH(QString, latest);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateHelpers::isVersionNewer(latest, current), newer);
}

void TestUpdateHelpers::installerFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://h/dl/setup-1.2.exe"
                           << "setup-1.2.exe";
    // The slash inside the query must not be taken for a path separator, which would give "b" as
    // the name.
    QTest::newRow("query dropped") << "https://h/dl/setup.exe?token=a/b"
                                   << "setup.exe";
    QTest::newRow("fragment dropped") << "https://h/dl/setup.exe#x"
                                      << "setup.exe";
    // A URL whose path yields no usable file name gets the fixed name update.bin.
    QTest::newRow("trailing slash") << "https://h/dl/"
                                    << "update.bin";
    QTest::newRow("no path") << "https://h"
                             << "update.bin";
    QTest::newRow("query only") << "https://h/?f=setup.exe"
                                << "update.bin";
    QTest::newRow("dot dot") << "https://h/dl/.."
                             << "update.bin";
    QTest::newRow("encoded dot dot") << "https://h/dl/%2E%2E"
                                     << "update.bin";
    QTest::newRow("dot") << "https://h/dl/."
                         << "update.bin";
    // Once decoded, the last segment holds separators of its own, so the whole name is refused
    // rather than cut down to "bashrc".
    QTest::newRow("encoded slash") << "https://h/dl/..%2F..%2Fbashrc"
                                   << "update.bin";
    QTest::newRow("encoded backslash") << "https://h/dl/..%5Cevil.exe"
                                       << "update.bin";
    QTest::newRow("encoded NUL") << "https://h/dl/a%00.exe"
                                 << "update.bin";
    QTest::newRow("encoded space kept") << "https://h/dl/my%20setup.exe"
                                        << "my setup.exe";
    // The escapes are the UTF-8 bytes of the two letters, so the name must come back decoded.
    QTest::newRow("Cyrillic") << "https://h/dl/%D0%BA%D0%B4.exe"
                              << "кд.exe";
}

void TestUpdateHelpers::installerFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(UpdateHelpers::installerFileName(QUrl(url, QUrl::TolerantMode)), name);
}

void TestUpdateHelpers::sizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 байт";
    QTest::newRow("500") << qint64(500) << "500 байт";
    QTest::newRow("1023") << qint64(1023) << "1023 байт";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    // Sizes are cut down, not rounded: 1536 / 1024 is 1.5 and shows as 1.
    QTest::newRow("1536") << qint64(1536) << "1 KB";
    // One byte below 1 MB still reads in KB, 1023.99 cut to 1023.
    QTest::newRow("1048575") << qint64(1048575) << "1023 KB";
    QTest::newRow("3 MB and a byte") << qint64(3 * 1048576 + 1) << "3 MB";
    // The cast comes first because the product, 5368709120, does not fit a 32-bit int. MB is the
    // largest unit, hence 5120 MB.
    QTest::newRow("5 GB") << qint64(5) * 1024 * 1048576 << "5120 MB";
}

void TestUpdateHelpers::sizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(UpdateHelpers::sizeText(bytes), text);
}

QTEST_GUILESS_MAIN(TestUpdateHelpers)
#include "tst_updatehelpers.moc"
