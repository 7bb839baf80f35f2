// The paper tape: what the simulated register prints, one text block per document.
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace regsim;

namespace
{

// Returns the two bytes as an array, so that command data can be joined with +.
QByteArray u16(quint16 v)
{
    QByteArray b;
    appendU16(b, v);
    return b;
}

// A sale of one loaf of bread, 50.00, paid in cash (as the program sends it).
QByteArray sale()
{
    // Amounts are in hundredths and the quantity carries its own number of decimals: 5000 prints
    // as 50.00, and 1000 with 3 decimals is 1.000, printed as 1. The line on the tape is therefore
    // "1 x 50.00".
    const QByteArray goods = makeTagItem(1030, toIbm866(QStringLiteral("Хлеб"))) +
                             makeTagItem(1079, encodeVln(5000)) + makeTagItem(1023, encodeFvln(1000, 3));
    return makeTagDocument(4, makeTagItem(1059, goods) + makeTagItemU8(1054, 1) +
                                  makeTagItem(1031, encodeVln(5000)) +
                                  makeTagItem(1021, toIbm866(QStringLiteral("Иванова"))));
}

// Gives the printed documents in order. An unreadable file gives an empty list, the same as a tape
// with nothing on it, so a test for a missing file must ask QFile::exists().
QStringList blocks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString rule = QString(PaperTape::Width, QLatin1Char('-'));
    QStringList out;
    // Two documents read rule, A, rule, rule, B, rule and split into "", A, "", B, "". The texts
    // therefore stand at the odd places, 1 and 3.
    const QStringList parts = QString::fromUtf8(file.readAll()).split(rule + QLatin1Char('\n'));
    // Each block stands between two rules: the text between a rule and the next.
    for (int i = 1; i < parts.size(); i += 2)
        out << parts[i];
    return out;
}

} // namespace

// The tests send commands straight to a simulator, without a transport, and read the result back
// from the tape file through blocks(). The folder lasts as long as the test object, while init()
// picks and clears a file for each test.
class TestRegsimTape : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void printedDocumentsLandOnTheTape_data();
    void printedDocumentsLandOnTheTape();
    void readsAndRefusalsPrintNothing();
    void logoIsABoxOfCharacters();
    void noFileMeansNoTape();

private:
    QTemporaryDir m_dir;
    QString m_tape;
};

void TestRegsimTape::init()
{
    QVERIFY(m_dir.isValid());
    // Tests without data rows have no tag, so they share the name "tape-.txt". Removing the file
    // first keeps one test's blocks out of the next one's count.
    m_tape = m_dir.filePath(QStringLiteral("tape-%1.txt").arg(QTest::currentDataTag()));
    QFile::remove(m_tape);
}

void TestRegsimTape::printedDocumentsLandOnTheTape_data()
{
    QTest::addColumn<quint8>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("shift report") << quint8(0x53) << makeTagDocument(92, QByteArray())
                                  << QStringList{"СМЕННЫЙ ОТЧЁТ", "Смена", "Наличных в кассе"};
    // The receipt directly follows the shift opening, so it carries ФД 3; the closing report in
    // its own row takes the same number for the same reason.
    QTest::newRow("sale") << quint8(0x53) << sale() << QStringList{"КАССОВЫЙ ЧЕК", "ПРИХОД",          "Хлеб",
                                                                   "1 x 50.00",    "=50.00",          "ИТОГ",
                                                                   "НАЛИЧНЫМИ",    "Кассир: Иванова", "ФД 3"};
    QTest::newRow("cash in") << quint8(0x53) << makeTagDocument(93, makeTagItem(915, encodeVln(12345)))
                             << QStringList{"ВНЕСЕНИЕ", "СУММА", "123.45"};
    QTest::newRow("close shift") << quint8(0x53) << makeTagDocument(8, QByteArray())
                                 << QStringList{"ОТЧЁТ О ЗАКРЫТИИ СМЕНЫ", "Чеков за смену", "ФД 3"};
    QTest::newRow("one-off test") << quint8(0x65) << u16(0) << QStringList{"ТЕСТ ККТ", "Версия ПО"};
    // The first word after command 0xA0 selects what is printed: 4 gives the QR code here, and 5
    // gives the logo in logoIsABoxOfCharacters().
    QTest::newRow("qr code") << quint8(0xA0) << u16(4) + u16(5) + QByteArray("12345")
                             << QStringList{"QR-КОД", "12345"};
    // The line break must split the text on the tape too, so the two words are looked for
    // separately.
    QTest::newRow("text") << quint8(0xA2) << u16(1) + u16(10) + toIbm866(QStringLiteral("Привет\nмир"))
                          << QStringList{"ТЕКСТ", "Привет", "мир"};
}

void TestRegsimTape::printedDocumentsLandOnTheTape()
{
    QFETCH(quint8, command);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);

    RegisterSimulator sim;
    sim.setTapeFile(m_tape);
    // Every case runs in an open shift; opening it prints its own block first.
    QCOMPARE(sim.execute(0x53, makeTagDocument(2, QByteArray())).result, Result::Ok);
    // Checked before the command under test, so that the second block below is known to be that
    // command's own.
    QCOMPARE(blocks(m_tape).size(), 1);
    QVERIFY(blocks(m_tape).first().contains(QStringLiteral("ОТЧЁТ ОБ ОТКРЫТИИ СМЕНЫ")));

    QCOMPARE(sim.execute(command, data).result, Result::Ok);
    const QStringList printed = blocks(m_tape);
    QCOMPARE(printed.size(), 2);
    const QString block = printed.last();
    // This number is the simulator's default, as the test sets none; it has to appear in every
    // kind of block.
    QVERIFY2(block.contains(QStringLiteral("ЗН ККТ 00000042")), qPrintable(block));
    // The texts are looked for anywhere in the block, so their order and the spacing between them
    // are not checked.
    for (const QString& text : expected)
        QVERIFY2(block.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + block));
    // blocks() has decoded the UTF-8, so the width is counted in characters; a Cyrillic letter
    // counts as one, not as two bytes.
    for (const QString& line : block.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= PaperTape::Width, qPrintable(line));
}

void TestRegsimTape::readsAndRefusalsPrintNothing()
{
    RegisterSimulator sim;
    sim.setTapeFile(m_tape);
    // No shift: the sale is refused and prints nothing.
    QCOMPARE(sim.execute(0x53, sale()).result, Result::ShiftNotOpen);
    QCOMPARE(sim.execute(0x53, makeTagDocument(2, QByteArray())).result, Result::Ok);
    QCOMPARE(sim.execute(0x53, sale()).result, Result::Ok);
    // Taken right after the sale, the counter is the sale's own document number; both archive
    // requests below use it.
    const int number = int(sim.state().documentCounter);
    // Three commands have run but the tape holds two blocks, the opening and the accepted sale.
    QCOMPARE(blocks(m_tape).size(), 2);
    // Reading the archive and parameters prints nothing.
    QCOMPARE(sim.execute(0x53, makeTagDocument(87, makeTagItemU32(1040, quint32(number)))).result,
             Result::Ok);
    QCOMPARE(sim.execute(0x5C, u16(10)).result, Result::Ok);
    QCOMPARE(blocks(m_tape).size(), 2);
    // Printing it from the archive prints a copy.
    QCOMPARE(sim.execute(0x53, makeTagDocument(82, makeTagItemU32(1040, quint32(number)))).result,
             Result::Ok);
    const QStringList printed = blocks(m_tape);
    QCOMPARE(printed.size(), 3);
    QVERIFY(printed.last().contains(QStringLiteral("КОПИЯ: КАССОВЫЙ ЧЕК")));
    QVERIFY(printed.last().contains(QStringLiteral("Хлеб")));
}

void TestRegsimTape::logoIsABoxOfCharacters()
{
    RegisterSimulator sim;
    sim.setTapeFile(m_tape);
    // Two bytes wide (16 dots), two rows: the left half black, the right half white.
    const QByteArray logo = QByteArray::fromHex("020200"
                                                "FF00"
                                                "FF00");
    // Setting the parameter directly prints nothing, so the one block found below is the logo. No
    // shift is opened, and none is needed for it.
    QCOMPARE(sim.setParameter(17, logo), Result::Ok);
    QCOMPARE(sim.execute(0xA0, u16(5)).result, Result::Ok);
    const QStringList printed = blocks(m_tape);
    QCOMPARE(printed.size(), 1);
    QVERIFY(printed.first().contains(QStringLiteral("ЛОГОТИП")));
    // The 16 dots of a row become 8 characters, two dots to each: the eight black dots of FF give
    // "####" and the eight white ones of 00 give four spaces.
    QVERIFY2(printed.first().contains(QStringLiteral("|####    |")), qPrintable(printed.first()));
    QVERIFY(printed.first().contains(QStringLiteral("+--------+")));
}

void TestRegsimTape::noFileMeansNoTape()
{
    RegisterSimulator sim;
    QCOMPARE(sim.execute(0x53, makeTagDocument(2, QByteArray())).result, Result::Ok);
    QCOMPARE(sim.execute(0x53, makeTagDocument(92, QByteArray())).result, Result::Ok);
    // m_tape was only named and cleared by init(), never given to this simulator, so the file must
    // not appear after two printed documents.
    QVERIFY(!QFile::exists(m_tape));
    // A tape that cannot be written does not stop the register.
    sim.setTapeFile(m_dir.filePath(QStringLiteral("no-such-folder/tape.txt")));
    QCOMPARE(sim.execute(0x53, makeTagDocument(92, QByteArray())).result, Result::Ok);
}

QTEST_GUILESS_MAIN(TestRegsimTape)
#include "tst_regsimtape.moc"
