// The readers of the ФН's counters on small byte fixtures: nested sets, counts and amounts of
// every length, and values that end early or run past their list.

#include "fncounters.h"

#include <QtEndian>
#include <QtTest>

namespace
{
// Builds one item: two bytes of tag, two bytes of length, both little-endian, then the value.
// item(1135, hex("02000000")) gives 6F 04 04 00 02 00 00 00. A value may itself be a run of items,
// which is how the nested sets are made.
QByteArray item(quint16 tag, const QByteArray& value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint16>(tag, reinterpret_cast<uchar*>(out.data()));
    qToLittleEndian<quint16>(quint16(value.size()), reinterpret_cast<uchar*>(out.data()) + 2);
    return out + value;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// An item header that claims more bytes than follow.
QByteArray overrunning(quint16 tag, quint16 claimed, const QByteArray& value)
{
    // Builds a correct item first and then overwrites its length alone, so tag and bytes stay
    // readable and the claim is the one thing wrong.
    QByteArray out = item(tag, value);
    qToLittleEndian<quint16>(claimed, reinterpret_cast<uchar*>(out.data()) + 2);
    return out;
}

// The fields a case looks at, as one line.
QString describe(const FnCounters::TCounterSet& set)
{
    QStringList parts;
    parts << QStringLiteral("first=%1 receipts=%2").arg(set.quint16First).arg(set.quint32Receipts);
    for (int i = 0; i < FnCounters::SignCount; ++i)
    {
        const FnCounters::TOperationCounters& o = set.operations[i];
        // A sign is left out when all five printed fields are zero, which keeps the expected lines
        // short. Values in other fields of the set do not show up here.
        if (o.quint32Count == 0 && o.dblTotal == 0 && o.dblCash == 0 && o.dblVAT20 == 0 &&
            o.dblVAT10_110 == 0)
            continue;
        parts << QStringLiteral("op%1 n=%2 total=%3 cash=%4 vat20=%5 vat10_110=%6")
                     .arg(i)
                     .arg(o.quint32Count)
                     .arg(o.dblTotal, 0, 'f', 2)
                     .arg(o.dblCash, 0, 'f', 2)
                     .arg(o.dblVAT20, 0, 'f', 2)
                     .arg(o.dblVAT10_110, 0, 'f', 2);
    }
    // For corrections just count and total are printed, so a cash amount given in a correction
    // sign has no effect on the line.
    const FnCounters::TCorrectionCounters& c = set.corrections;
    QString corr = QStringLiteral("corr n=%1").arg(c.quint32Count);
    for (int i = 0; i < FnCounters::SignCount; ++i)
        if (c.operations[i].quint32Count != 0 || c.operations[i].dblTotal != 0)
            corr += QStringLiteral(" c%1 n=%2 total=%3")
                        .arg(i)
                        .arg(c.operations[i].quint32Count)
                        .arg(c.operations[i].dblTotal, 0, 'f', 2);
    parts << corr;
    return parts.join(QStringLiteral("; "));
}
} // namespace

// Both tests compare one line made by describe with the text in the table, so a new field must be
// added there before a row can check it.
class TestFnCounters : public QObject
{
    Q_OBJECT
private slots:
    void counterSet_data();
    void counterSet();
    void correctionValue_data();
    void correctionValue();
};

// The rows pin which tag lands at which index: 1129 to 1132 are operations 0 to 3. Amounts are
// little-endian kopecks of differing length, so 1027 is 0x2710, or 10000, and reads 100.00.
void TestFnCounters::counterSet_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << "first=0 receipts=0; corr n=0";
    QTest::newRow("nested 1129 count and amounts")
        << item(1038, hex("0700")) + item(1134, hex("03000000")) +
               item(1129, item(1135, hex("02000000")) + item(1201, hex("1027")) + item(1136, hex("05")) +
                              item(1139, hex("a086010000")) + item(1142, hex("01")))
        << "first=7 receipts=3; op0 n=2 total=100.00 cash=0.05 vat20=1000.00 vat10_110=0.01; corr n=0";
    // The amount in the last set is one byte, 0xFF: 255 kopecks, or 2.55.
    QTest::newRow("all four signs")
        << item(1130, item(1135, hex("01000000"))) + item(1131, item(1135, hex("02000000"))) +
               item(1132, item(1135, hex("03000000")) + item(1201, hex("ff")))
        << "first=0 receipts=0; op1 n=1 total=0.00 cash=0.00 vat20=0.00 "
           "vat10_110=0.00; op2 n=2 total=0.00 cash=0.00 vat20=0.00 "
           "vat10_110=0.00; op3 n=3 total=2.55 cash=0.00 vat20=0.00 vat10_110=0.00; corr n=0";
    // Only the first two bytes make the number.
    QTest::newRow("four-byte 1038 with high bytes set")
        << item(1038, hex("0a00ffff")) << "first=10 receipts=0; corr n=0";
    // Missing high bytes count as zero: 02 01 is 0x0102, or 258.
    QTest::newRow("short counts zero-extended")
        << item(1038, hex("05")) + item(1134, hex("0201")) + item(1129, item(1135, hex("09")))
        << "first=5 receipts=258; op0 n=9 total=0.00 cash=0.00 vat20=0.00 vat10_110=0.00; corr n=0";
    QTest::newRow("empty count") << item(1134, QByteArray()) << "first=0 receipts=0; corr n=0";
    QTest::newRow("unknown tags skipped, repeated tag overwrites")
        << item(9999, hex("01020304")) + item(1134, hex("01000000")) + item(1134, hex("02000000"))
        << "first=0 receipts=2; corr n=0";
    // The correction signs do not follow tag order: 1145 is index 0 and 1233 is index 3. The 1136
    // inside 1233 is read past without a mark in the line.
    QTest::newRow("correction part in 1133")
        << item(1134, hex("01000000")) +
               item(1133, item(1144, hex("02000000")) +
                              item(1145, item(1135, hex("01000000")) + item(1201, hex("1027"))) +
                              item(1233, item(1135, hex("01000000")) + item(1201, hex("05")) +
                                             item(1136, hex("ff"))))
        << "first=0 receipts=1; corr n=2 c0 n=1 total=100.00 c3 n=1 total=0.05";
    // The walk stops at the item that runs past the value and keeps what came before.
    QTest::newRow("item running past the value")
        << item(1038, hex("0300")) + overrunning(1134, 40, hex("05000000")) << "first=3 receipts=0; corr n=0";
    // The overrun ends the inner walk alone. The outer list goes on from the end of 1129, so the
    // receipt count after it is still read.
    QTest::newRow("item running past its nested list")
        << item(1129, item(1135, hex("04000000")) + overrunning(1201, 9, hex("1027"))) +
               item(1134, hex("01000000"))
        << "first=0 receipts=1; op0 n=4 total=0.00 cash=0.00 vat20=0.00 vat10_110=0.00; corr n=0";
    // Two bytes cannot hold the four-byte header, so the walk ends without reading a length.
    QTest::newRow("partial item header at the end")
        << item(1038, hex("0200")) + hex("2e04") << "first=2 receipts=0; corr n=0";
    // Eight bytes still fit a kopeck count; nine end the walk like an overrun.
    QTest::newRow("8-byte amount") << item(1129,
                                           item(1135, hex("01000000")) + item(1201, hex("0000000001000000")))
                                   << "first=0 receipts=0; op0 n=1 total=42949672.96 cash=0.00 vat20=0.00 "
                                      "vat10_110=0.00; corr n=0";
    // The total before the long amount is kept, while the count 7 after it is not reached: n stays
    // 0.
    QTest::newRow("9-byte amount")
        << item(1129,
                item(1201, hex("1027")) + item(1136, hex("010000000000000000")) + item(1135, hex("07000000")))
        << "first=0 receipts=0; op0 n=0 total=100.00 cash=0.00 vat20=0.00 vat10_110=0.00; corr n=0";
}

void TestFnCounters::counterSet()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(describe(FnCounters::decodeCounterSet(value)), expected);
}

// Correction counters without the 1133 wrapper around them. The rows here add the remaining two
// indices: 1232 is 1 and 1146 is 2.
void TestFnCounters::correctionValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");

    // Setting 1158: the correction counters at the top of the value.
    QTest::newRow("1158") << item(1144, hex("03000000")) +
                                 item(1232, item(1135, hex("02000000")) + item(1201, hex("1027")) +
                                                item(1136, hex("05"))) +
                                 item(1146, item(1135, hex("01000000")))
                          << "first=0 receipts=0; corr n=3 c1 n=2 total=100.00 c2 n=1 total=0.00";
    // At this level 1134 and 1129 are unknown and skipped, so nothing is counted as a receipt or
    // an operation.
    QTest::newRow("counter-set tags are not its own")
        << item(1134, hex("05000000")) + item(1129, item(1135, hex("01000000")))
        << "first=0 receipts=0; corr n=0";
    // 1145 claims 200 bytes, so it is dropped whole, although the complete item inside it could
    // have been read.
    QTest::newRow("overrun keeps what was read")
        << item(1144, hex("01000000")) + overrunning(1145, 200, item(1135, hex("01000000")))
        << "first=0 receipts=0; corr n=1";
}

void TestFnCounters::correctionValue()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // The counters are placed in an otherwise empty set so that describe can be reused; that is
    // why the lines start with zeros.
    FnCounters::TCounterSet set;
    set.corrections = FnCounters::decodeCorrectionCounters(value);
    QCOMPARE(describe(set), expected);
}

// The decoders are plain functions on bytes, so no application object is created.
QTEST_APPLESS_MAIN(TestFnCounters)
#include "tst_fncounters.moc"
