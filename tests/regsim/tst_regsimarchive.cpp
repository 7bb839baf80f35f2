// The simulator's ФН archive: documents of every kind loaded from a state file and read back
// with type 87, and the search by date (type 88).
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace regsim;

namespace
{
// Low byte first, as tag values carry numbers: 5001 is 0x1389 and becomes 89 13 00 00.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Builds one archive entry with the keys the state file uses. The fiscal sign is derived from the
// number (9 gives 5009), so a read-back can tell which document it got without a table of expected
// signs.
QJsonObject stored(int kind, quint32 number, quint32 time, const QByteArray& tags, bool confirmed = false)
{
    QJsonObject o;
    o.insert("ffdType", kind);
    // JSON numbers are doubles in Qt; a double holds every quint32 exactly, so the casts lose
    // nothing.
    o.insert("number", double(number));
    o.insert("time", double(time));
    o.insert("fiscalSign", double(5000 + number));
    o.insert("shift", 3);
    o.insert("tags", QString::fromLatin1(tags.toHex(' ')));
    o.insert("confirmed", confirmed);
    // The two confirmation keys exist for confirmed entries alone, sixty seconds after the
    // document's own time and with a sixteen-byte sign, the size readsEveryKind() expects back.
    if (confirmed)
    {
        o.insert("confirmationTime", double(time + 60));
        o.insert("confirmationSign", QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    }
    return o;
}

// The smallest receipt these tests need: the sign in tag 1054 and a fixed sum of 12345 in tag
// 1020.
QByteArray sale(quint8 sign)
{
    return makeTagItemU8(1054, sign) + makeTagItem(1020, encodeVln(12345));
}

QByteArray request(quint16 type, const QByteArray& items)
{
    return makeTagDocument(type, items);
}
} // namespace

// Qt Test calls initTestCase() once before the other slots. The two data-driven tests then query
// the one loaded register and change nothing in it themselves; the last test builds its own
// because it rewrites the archive.
class TestRegsimArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsEveryKind_data();
    void readsEveryKind();
    void searchByDate_data();
    void searchByDate();
    void findsDocumentsAfterEveryChange();

private:
    QTemporaryDir tmp;
    RegisterSimulator sim;
};

void TestRegsimArchive::initTestCase()
{
    QVERIFY(tmp.isValid());
    QJsonArray archive;
    // Pre-increment numbers the entries from 1 to 18 in the order they are added. The rows of both
    // data functions name these numbers, so an entry inserted in the middle shifts every
    // expectation after it.
    quint32 n = 0;
    const quint32 t = 1583020800; // 01.03.20 00:00, register time
    const QByteArray report = makeTagItem(1018, toIbm866("7701234567")) + makeTagItem(1037, toIbm866("1"));
    archive << stored(1, ++n, t, report + makeTagItemU8(1062, 1) + makeTagItemU8(900, 0));
    archive << stored(2, ++n, t + 100, QByteArray(), true);
    // Signs 0 to 4 take the numbers 3 to 7 here and 8 to 12 in the next loop, each one second
    // after the last; BSO sign 2 is therefore number 10.
    for (quint8 sign = 0; sign <= 4; ++sign)
        archive << stored(3, ++n, t + 200 + sign, sale(sign));
    for (quint8 sign = 0; sign <= 4; ++sign)
        archive << stored(4, ++n, t + 300 + sign, sale(sign));
    archive << stored(31, ++n, t + 400, sale(1));
    archive << stored(41, ++n, t + 500, sale(3));
    archive << stored(5, ++n, t + 600, QByteArray(), true);
    archive << stored(21, ++n, t + 700, makeTagItemU32(1097, 2) + makeTagItemU32(1098, t));
    archive << stored(11, ++n, t + 800, report + makeTagItemU8(1101, 4));
    archive << stored(6, ++n, t + 900, report);
    // A saved state whose archive was written by hand.
    QJsonObject state = RegisterSimulator().stateJson();
    // Only the archive and its counter are replaced in a complete default state, so every other
    // key stays one the simulator wrote itself.
    state.insert("archive", archive);
    // The counter has to agree with the highest number stored, here 18.
    state.insert("documentCounter", double(n));
    const QString path = tmp.filePath("state.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(state).toJson());
    // Closing flushes QFile's buffer; without it the loader could see an incomplete file.
    file.close();
    QString error;
    QVERIFY2(sim.loadStateFile(path, &error), qPrintable(error));
}

// An extraTag of 0 means that no further tag is looked for. Registration, re-registration and the
// closing of the ФН are the kinds expected without a shift number (tag 1038).
void TestRegsimArchive::readsEveryKind_data()
{
    QTest::addColumn<quint32>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withShift");
    QTest::addColumn<int>("extraTag");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("registration") << 1u << 1 << false << 1062 << false;
    QTest::newRow("shift opening, confirmed") << 2u << 2 << true << 0 << true;
    QTest::newRow("receipt, sign 0") << 3u << 3 << true << 1054 << false;
    QTest::newRow("receipt, sign 4") << 7u << 3 << true << 1054 << false;
    QTest::newRow("BSO, sign 2") << 10u << 4 << true << 1020 << false;
    QTest::newRow("correction") << 13u << 31 << true << 1054 << false;
    QTest::newRow("correction BSO") << 14u << 41 << true << 1054 << false;
    QTest::newRow("shift closing, confirmed") << 15u << 5 << true << 0 << true;
    QTest::newRow("settlements") << 16u << 21 << true << 1097 << false;
    QTest::newRow("re-registration") << 17u << 11 << false << 1101 << false;
    QTest::newRow("closing the ФН") << 18u << 6 << false << 1037 << false;
}

void TestRegsimArchive::readsEveryKind()
{
    QFETCH(quint32, number);
    QFETCH(int, kind);
    QFETCH(bool, withShift);
    QFETCH(int, extraTag);
    QFETCH(bool, confirmed);

    // Command 0x53 carries a document of type 87 whose tag 1040 names the number wanted.
    const RegisterSimulator::Reply reply = sim.execute(0x53, request(87, makeTagItemU32(1040, number)));
    QCOMPARE(reply.result, quint16(0));
    TagDocument document;
    QVERIFY(parseTagDocument(reply.data, &document));
    QCOMPARE(int(document.type), kind);
    QCOMPARE(findTag(document.items, 1040)->value, u32(number));
    QCOMPARE(findTag(document.items, 1077)->value, u32(5000 + number));
    QVERIFY(findTag(document.items, 1012));
    QCOMPARE(findTag(document.items, 1038) != nullptr, withShift);
    if (extraTag)
        QVERIFY(findTag(document.items, quint16(extraTag)));
    // Tag 7 holds a nested list and must be absent, not empty, when the document was not
    // confirmed.
    const TagItem* confirmation = findTag(document.items, 7);
    QCOMPARE(confirmation != nullptr, confirmed);
    if (confirmed)
    {
        QList<TagItem> nested;
        QVERIFY(parseTagItems(confirmation->value, &nested));
        QCOMPARE(findTag(nested, 1078)->value.size(), 16);
        // The confirmation repeats the number of the document it belongs to.
        QCOMPARE(findTag(nested, 1040)->value, u32(number));
    }
}

void TestRegsimArchive::searchByDate_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<quint16>("result");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");

    // The same base time as in initTestCase(); the offsets below pick documents by the times given
    // there.
    const quint32 t = 1583020800;
    QTest::newRow("everything") << makeTagItemU32(909, t) + makeTagItemU32(910, t + 900) << quint16(0) << 1u
                                << 18u;
    // Both ends sit exactly on a document: t + 200 is number 3 and t + 304 is number 12, so an
    // exclusive comparison on either side would change the answer.
    QTest::newRow("bounds included") << makeTagItemU32(909, t + 200) + makeTagItemU32(910, t + 304)
                                     << quint16(0) << 3u << 12u;
    QTest::newRow("one") << makeTagItemU32(909, t + 700) + makeTagItemU32(910, t + 700) << quint16(0) << 16u
                         << 16u;
    QTest::newRow("none") << makeTagItemU32(909, t + 901) + makeTagItemU32(910, t + 5000) << quint16(0x0108)
                          << 0u << 0u;
    QTest::newRow("stop before start")
        << makeTagItemU32(909, t + 900) + makeTagItemU32(910, t) << quint16(0x0108) << 0u << 0u;
    // A missing bound is a malformed request (16), unlike a well-formed range that matches nothing
    // (0x0108).
    QTest::newRow("no stop") << makeTagItemU32(909, t) << quint16(16) << 0u << 0u;
}

void TestRegsimArchive::searchByDate()
{
    QFETCH(QByteArray, items);
    QFETCH(quint16, result);
    QFETCH(quint32, first);
    QFETCH(quint32, last);

    const RegisterSimulator::Reply reply = sim.execute(0x53, request(88, items));
    QCOMPARE(reply.result, result);
    if (result != 0)
    {
        QVERIFY(reply.data.isEmpty());
        return;
    }
    // The answer is itself a tag document, of type 911, with the first and last numbers found.
    QCOMPARE(reply.data, makeTagDocument(911, makeTagItemU32(912, first) + makeTagItemU32(913, last)));
}

// Documents are found by their number, in whatever order the archive holds them, after each way
// the archive can be replaced or grown.
void TestRegsimArchive::findsDocumentsAfterEveryChange()
{
    RegisterSimulator simulator;
    // A tag's value in the document of that number; -1 when there is no such document.
    const auto value = [&simulator](quint32 number, quint16 tag) -> qint64
    {
        TagDocument document;
        if (!parseTagDocument(simulator.archiveDocumentBytes(number), &document))
            return -1;
        const TagItem* item = findTag(document.items, tag);
        // The wider signed type keeps -1 apart from every possible 32-bit tag value.
        return item ? qint64(readU32(item->value, 0)) : -1;
    };
    const auto sign = [&value](quint32 number) { return value(number, 1077); };
    QJsonObject state = simulator.stateJson();
    // Numbers are out of order and 4 occurs twice. Both copies have the sign 5004, so only their
    // times can show which one was found.
    state.insert("archive", QJsonArray{stored(3, 9, 1583020800, sale(1)), stored(3, 4, 1583020900, sale(1)),
                                       stored(3, 4, 1583021000, sale(2))});
    state.insert("documentCounter", 9);
    QVERIFY(simulator.mergeStateJson(state));
    QCOMPARE(sign(9), qint64(5009));
    QCOMPARE(sign(4), qint64(5004));
    QCOMPARE(sign(1), qint64(-1));
    // Of equal numbers, the first.
    QCOMPARE(value(4, 1012), qint64(1583020900));

    // The number changes in place while the archive keeps its size, so a lookup cannot rely on the
    // size alone to notice the change.
    simulator.modifyState([](RegisterState& s) { s.archive[0].number = 12; });
    QCOMPARE(sign(9), qint64(-1));
    QCOMPARE(sign(12), qint64(5009));

    RegisterState replaced = simulator.state();
    // This drops number 12 and leaves the two entries numbered 4.
    replaced.archive.removeFirst();
    simulator.setState(replaced);
    QCOMPARE(sign(12), qint64(-1));
    QCOMPARE(sign(4), qint64(5004));

    // A document the register makes itself is found at once.
    simulator.modifyState([](RegisterState& s) { s.shiftOpen = false; });
    // The counter stands at 9, so 10 is free until the shift opening below takes it.
    QCOMPARE(sign(10), qint64(-1));
    QCOMPARE(simulator.execute(0x53, request(2, QByteArray())).result, quint16(0));
    QCOMPARE(simulator.state().documentCounter, 10u);
    QCOMPARE(value(10, 1040), qint64(10));
}

QTEST_GUILESS_MAIN(TestRegsimArchive)
#include "tst_regsimarchive.moc"
