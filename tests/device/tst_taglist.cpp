/*
 * Pins down the bytes TagList produces for each kind of item, and how list lengths add up and
 * where they stop. Most encodings are compared with hex written out by hand, so an error shared by
 * an encoder and a decoder cannot hide. The remaining tests cover the 16-bit limits, where an item
 * or list must be refused rather than written with a wrapped length, and the splitting of a phone
 * field.
 */
#include "taglist.h"

#include <QtTest>

namespace
{
// fromHex() skips characters that are not hex digits, so the spaces in the expected texts are free
// and need not fall between bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// The item encodings and the list lengths of the fiscal document tag list.
class TestTagList : public QObject
{
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void nestedListAddsItsSize();
    void listLengthStopsAt16Bits();
    void valueTooLongForItsLength();
    void phones_data();
    void phones();
};

void TestTagList::items_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QByteArray>("expected");
    // Tag 1021 is 0x03FD, stored as FD 03; then length 3 and one byte for each letter.
    QTest::newRow("text АБВ") << TagList::makeTextItem(1021, QStringLiteral("АБВ")) << hex("FD03030080 8182");
    QTest::newRow("empty text") << TagList::makeTextItem(1021, QString()) << hex("FD030000");
    // A character the code page lacks becomes "?" and keeps its one byte.
    QTest::newRow("text outside IBM-866")
        << TagList::makeTextItem(1021, QStringLiteral("A€")) << hex("FD0302004 13F");
    // Zero still takes one value byte; the item is not empty.
    QTest::newRow("money 0") << TagList::makeMoneyItem(915, 0.0) << hex("9303010000");
    // Money is stored in hundredths, low byte first, in as many bytes as it needs: 256 gives 00
    // 01, and 10000 in the next row gives 10 27.
    QTest::newRow("money 2.56") << TagList::makeMoneyItem(915, 2.56) << hex("930302000001");
    QTest::newRow("money 100.00") << TagList::makeMoneyItem(915, 100.0) << hex("930302001027");
    // The value is the byte 03 followed by 1000 as E8 03, hence length 3.
    QTest::newRow("quantity 1.000") << TagList::makeQuantityItem(1023, 1.0) << hex("FF03030003E803");
    QTest::newRow("byte 255") << TagList::makeByteItem(907, 255) << hex("8B0301 00FF");
    QTest::newRow("uint32") << TagList::makeUInt32Item(1040, 0x01020304) << hex("10040400 04030201");
}

void TestTagList::items()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, expected);
    // Comparing spaced hex text makes a failure show readable bytes.
    QCOMPARE(item.toHex(' '), expected.toHex(' '));
}

void TestTagList::nestedListAddsItsSize()
{
    QList<QByteArray> document;
    TagList::beginList(document, 93);
    QList<QByteArray> basis;
    TagList::beginList(basis, 1174);
    QVERIFY(TagList::appendItem(basis, TagList::makeUInt32Item(1178, 0x5E354C20)));
    QVERIFY(TagList::appendItem(basis, TagList::makeTextItem(1179, QStringLiteral("1"))));
    QVERIFY(TagList::appendList(document, basis));
    // The inner items take 8 + 5 = 13 bytes, and the inner header adds 4. The outer length must
    // count that header too: 17, or 11 00 in the bytes below.
    QCOMPARE(TagList::listLength(document), quint16(17));
    QCOMPARE(TagList::join(document).toHex(' '),
             hex("5D001100 96040D00 9A040400 204C355E 9B040100 31").toHex(' '));
}

void TestTagList::listLengthStopsAt16Bits()
{
    QList<QByteArray> list;
    TagList::beginList(list, 1059);
    const QByteArray big = TagList::makeItem(1030, QByteArray(65000, 'x'));
    QVERIFY(TagList::appendItem(list, big));
    const QByteArray small = TagList::makeItem(1030, QByteArray(600, 'x'));
    // 65004 + 604 would wrap to 72: refused, the list stays as it was.
    QVERIFY(!TagList::appendItem(list, small));
    // Two entries: the header and the one accepted item.
    QCOMPARE(list.size(), 2);
    QCOMPARE(TagList::listLength(list), quint16(65004));
    QList<QByteArray> outer;
    TagList::beginList(outer, 4);
    QVERIFY(TagList::appendItem(outer, TagList::makeItem(1021, QByteArray(600, 'x'))));
    // 604 + 4 + 65004 = 65612 exceeds 65535, so the whole inner list is refused and the outer one
    // keeps its length.
    QVERIFY(!TagList::appendList(outer, list));
    QCOMPARE(outer.size(), 2);
    QCOMPARE(TagList::listLength(outer), quint16(604));
}

void TestTagList::valueTooLongForItsLength()
{
    // 65535 is the largest value the length can express; with tag and length the item has 65539
    // bytes. One byte more gives a null array.
    QVERIFY(TagList::makeItem(1162, QByteArray(65535, 'x')).size() == 65539);
    QVERIFY(TagList::makeItem(1162, QByteArray(65536, 'x')).isNull());
    QVERIFY(TagList::makeTextItem(1030, QString(65536, QLatin1Char('x'))).isNull());
}

void TestTagList::phones_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("phones");
    // The plus sign separates the numbers and is put back in front of each.
    QTest::newRow("two") << "+7111+7222" << QStringList{"+7111", "+7222"};
    QTest::newRow("without plus") << "7111" << QStringList{"+7111"};
    // Empty parts between plus signs are dropped and do not become a phone "+".
    QTest::newRow("only plus signs") << "++" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestTagList::phones()
{
    QFETCH(QString, field);
    QFETCH(QStringList, phones);
    QCOMPARE(TagList::splitPhones(field), phones);
}

QTEST_GUILESS_MAIN(TestTagList)
#include "tst_taglist.moc"
