/*
 * Tests the two TagDecoders functions on tag lists built in memory with the TagList functions. An
 * item is a two-byte tag, a two-byte length and the value, low bytes first; a list has the same
 * form with items as its value. Valid lists are built first and then shortened or given a false
 * length, so that the walk over the items meets its limits. Both decoders write into variables of
 * the caller, which are filled with old values beforehand to show that nothing from an earlier
 * reading stays.
 */
#include "lmathf.h"
#include "tagdecoders.h"
#include "taglist.h"

#include <QtTest>

using namespace TagList;

namespace
{
// An answer: the header of type and the summed size of the items, then the items.
QByteArray answer(quint16 type, const QList<QByteArray>& items)
{
    // beginList() opens the list with its header, and each appendItem() adds the item's size to
    // the length there. Its result is not checked, so the items must stay within the 16-bit
    // length.
    QList<QByteArray> list;
    beginList(list, type);
    for (const QByteArray& item : items)
        appendItem(list, item);
    return join(list);
}

// A list inside a document has the same form as a whole answer, with the tag in the place of the
// type, so one function builds both.
QByteArray nested(quint16 tag, const QList<QByteArray>& items)
{
    return answer(tag, items);
}

// Stores the bytes unencoded, which allows values of a size the typed make functions would not
// produce.
QByteArray raw(quint16 tag, const QByteArray& value)
{
    return makeItem(tag, value);
}

// Gives the bytes 00, 01, 02 and so on, so a hex text shows at once which part of the value was
// taken.
QByteArray sequence(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(i));
    return bytes;
}
} // namespace

// The two decoders of register answers, on bytes: the buyer message of a receipt (903) and
// a document of the ФН archive, each bounded by its list lengths and the data received.
class TestTagDecoders : public QObject
{
    Q_OBJECT
private slots:
    void buyerMessage_data();
    void buyerMessage();
    void archiveReceipt();
    void archiveConfirmation_data();
    void archiveConfirmation();
    void archiveFields_data();
    void archiveFields();
    void archiveStopsAtOverrun();
    void archiveGoodsBoundedByList();
    void archiveShortData_data();
    void archiveShortData();
    void archiveResetBetweenReadings();
};

void TestTagDecoders::buyerMessage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");

    const QByteArray email = makeTextItem(1008, QStringLiteral("buyer@shop.ru"));
    const QByteArray text = makeTextItem(904, QStringLiteral("Чек №1"));
    // The message stands before the address here, so the reader must go by tag and not by
    // position.
    QTest::newRow("address and message") << nested(903, {text, email}) << true << "buyer@shop.ru"
                                         << "Чек №1";
    QTest::newRow("message only") << nested(903, {text}) << true << ""
                                  << "Чек №1";
    // An unknown item has to be stepped over by its length for the address behind it to be found.
    QTest::newRow("other tag skipped")
        << nested(903, {makeByteItem(1054, 1), email}) << true << "buyer@shop.ru"
        << "";
    // With another outer tag nothing is read, although the address item inside is valid, and both
    // texts come back empty.
    QTest::newRow("not a 903 answer") << nested(904, {email}) << false << ""
                                      << "";
    // A correct tag with length 0 counts as not found.
    QTest::newRow("header only") << nested(903, {}) << false << ""
                                 << "";

    // The 903 length covers the message only; the address after it is not part of the list.
    QByteArray shortList = nested(903, {text});
    // Appending bytes after the list is built leaves its length as it was.
    shortList.append(email);
    QTest::newRow("item outside the 903 length") << shortList << true << ""
                                                 << "Чек №1";

    // An item that claims more than the 903 length holds is not read.
    QByteArray overrun = nested(903, {text, email});
    // Bytes 2 and 3 are the length, low byte first. The items take 10 + 17 = 27 bytes; with 25
    // written there, the address claims 13 bytes of value where 11 remain.
    overrun[2] = char(overrun[2] - 2);
    QTest::newRow("item past the 903 length") << overrun << true << ""
                                              << "Чек №1";

    // A 903 length beyond the data: the walk ends with the data.
    QByteArray cut = nested(903, {text, email});
    // The length still says 27 but 24 bytes follow the header. The address is cut short and
    // dropped, while the complete message in front of it is kept.
    cut.chop(3);
    QTest::newRow("data ends inside an item") << cut << true << ""
                                              << "Чек №1";

    QByteArray lying = nested(903, {text});
    // Sets the length to 65535, far more than arrived.
    lying[2] = char(0xFF);
    lying[3] = char(0xFF);
    QTest::newRow("903 length beyond the data") << lying << true << ""
                                                << "Чек №1";
}

void TestTagDecoders::buyerMessage()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QFETCH(QString, email);
    QFETCH(QString, message);
    // Old contents show that both texts are overwritten, even when the function returns false.
    QString qstrEmail = QStringLiteral("stale");
    QString qstrMessage = QStringLiteral("stale");
    QCOMPARE(TagDecoders::readBuyerMessage(data, qstrEmail, qstrMessage), found);
    QCOMPARE(qstrEmail, email);
    QCOMPARE(qstrMessage, message);
}

void TestTagDecoders::archiveReceipt()
{
    // One goods line as a nested 1059 list; its items must end up in a single entry of qlistGoods.
    const QByteArray goods = nested(
        1059, {makeQuantityItem(1023, 2.0), makeMoneyItem(1043, 100.0),
               raw(1162, QByteArray::fromHex("444D0102")), makeByteItem(1212, 1), makeByteItem(1214, 4),
               makeTextItem(1226, QStringLiteral("771234567890")), makeByteItem(1222, 2)});
    // The nested list stands in the middle, so the payment items after it show that the walk goes
    // on behind it. The unknown tag 4321 at the end must do no harm.
    const QByteArray data = answer(
        3, {makeUInt32Item(1012, 1580551200), makeUInt32Item(1040, 17), makeUInt32Item(1077, 0xA1B2C3D4),
            makeByteItem(1054, 1), makeMoneyItem(1020, 150.0), goods, makeMoneyItem(1031, 100.0),
            makeMoneyItem(1081, 50.0), makeTextItem(1018, QStringLiteral("7701234567  ")),
            makeMoneyItem(1139, 16.67), raw(4321, "skip")});
    LS::TReadArchiveDocumentData record;
    const TagDecoders::ArchiveDocument document = TagDecoders::decodeArchiveDocument(data, record);
    QCOMPARE(document.quint16Type, quint16(3));
    // The document has no item 7, and it is this item that raises the confirmation flag.
    QVERIFY(!document.boolConfirmation);
    QCOMPARE(record.ttDocumentDateTime, time_t(1580551200));
    QCOMPARE(record.quint32NFD, 17u);
    QCOMPARE(record.quint32FP, 0xA1B2C3D4u);
    QCOMPARE(record.quint8CalculationSign, quint8(1));
    QCOMPARE(record.dTotal, 150.0);
    QCOMPARE(record.dCash, 100.0);
    QCOMPARE(record.dElectronic, 50.0);
    // Amounts travel as whole hundredths, 1667 here. QCOMPARE compares doubles with a small
    // relative tolerance, so the division does not upset the check.
    QCOMPARE(record.dVAT20, 16.67);
    // The two trailing spaces are part of the expected value: the decoder does not trim this text.
    QCOMPARE(record.qstrINN, QStringLiteral("7701234567  "));
    QCOMPARE(record.qlistGoods.size(), 1);
    const LS::TArchiveGoods& line = record.qlistGoods.first();
    QCOMPARE(line.dQuantity, 2.0);
    QCOMPARE(line.dSum, 100.0);
    QCOMPARE(line.qbaItemCode, QByteArray::fromHex("444D0102"));
    QCOMPARE(line.quint8Subject, quint8(1));
    QCOMPARE(line.quint8PaymentMethod, quint8(4));
    QCOMPARE(line.qstrSupplierINN, QStringLiteral("771234567890"));
    QCOMPARE(line.quint8AgentSign, quint8(2));
}

void TestTagDecoders::archiveConfirmation_data()
{
    QTest::addColumn<QByteArray>("fpo");
    QTest::addColumn<QString>("text");
    // The value becomes upper-case hex, two digits a byte, of at most its first 16 bytes. A
    // shorter value is not padded.
    QTest::newRow("16 bytes") << sequence(16) << "000102030405060708090A0B0C0D0E0F";
    QTest::newRow("longer, first 16") << sequence(20) << "000102030405060708090A0B0C0D0E0F";
    QTest::newRow("shorter, what is there") << QByteArray::fromHex("0A0BFC") << "0A0BFC";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestTagDecoders::archiveConfirmation()
{
    QFETCH(QByteArray, fpo);
    QFETCH(QString, text);
    // Tags 1012 and 1040 also occur in the document itself. Inside item 7 they must land in the
    // separate fields ending in OFD.
    const QByteArray confirmation =
        nested(7, {makeUInt32Item(1012, 1580554800), makeUInt32Item(1040, 99), raw(1078, fpo)});
    LS::TReadArchiveDocumentData record;
    const auto document = TagDecoders::decodeArchiveDocument(answer(2, {confirmation}), record);
    QVERIFY(document.boolConfirmation);
    QCOMPARE(record.ttDocumentDateTimeOFD, time_t(1580554800));
    QCOMPARE(record.quint32NFDOFD, 99u);
    QCOMPARE(record.qstrFPO, text);
}

void TestTagDecoders::archiveFields_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Each row holds one item and the name of the record field to check; archiveFields() maps that
    // name to the field.
    QTest::newRow("1192 of 5 bytes") << raw(1192, "12345") << "1192" << QVariant(QByteArray("12345"));
    QTest::newRow("1192 cut at 16") << raw(1192, QByteArray(20, '7')) << "1192"
                                    << QVariant(QByteArray(16, '7'));
    // Tag 300 keeps all 40 bytes, whereas 1192 is limited to 16.
    QTest::newRow("300 whole") << raw(300, QByteArray(40, 'z')) << "300" << QVariant(QByteArray(40, 'z'));
    // The low byte comes first and missing high bytes count as zero: 01 02 gives 0x0201.
    QTest::newRow("1040 of 2 bytes, zero-extended")
        << raw(1040, QByteArray::fromHex("0102")) << "1040" << QVariant(0x0201u);
    // Only 01 02 03 04 are used, giving 0x04030201; 05 and 06 are passed over.
    QTest::newRow("1040 of 6 bytes, first four")
        << raw(1040, QByteArray::fromHex("010203040506")) << "1040" << QVariant(0x04030201u);
    QTest::newRow("1054 empty") << raw(1054, QByteArray()) << "1054" << QVariant(0u);
    // The value is 0 and the flag still becomes 1: the presence of the item counts, not its
    // content.
    QTest::newRow("1207 sets the extra flag") << makeByteItem(1207, 0) << "extra" << QVariant(1u);
    QTest::newRow("no extra item") << makeByteItem(1054, 2) << "extra" << QVariant(0u);
    QTest::newRow("1037 text") << makeTextItem(1037, QStringLiteral("0000000001012345")) << "1037"
                               << QVariant(QStringLiteral("0000000001012345"));
}

void TestTagDecoders::archiveFields()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    LS::TReadArchiveDocumentData record;
    TagDecoders::decodeArchiveDocument(answer(1, {item}), record);
    // A field name used in a new row needs a branch here; without one the row ends in QFAIL
    // instead of passing unchecked.
    if (field == "1192")
        QCOMPARE(record.qbaAdditionalRequisite, value.toByteArray());
    else if (field == "300")
        QCOMPARE(record.qbaTag300, value.toByteArray());
    else if (field == "1040")
        QCOMPARE(record.quint32NFD, value.toUInt());
    else if (field == "1054")
        QCOMPARE(uint(record.quint8CalculationSign), value.toUInt());
    else if (field == "extra")
        QCOMPARE(uint(record.quint8ExtraFlags), value.toUInt());
    else if (field == "1037")
        QCOMPARE(record.qstrRN, value.toString());
    else
        QFAIL("unknown field");
}

void TestTagDecoders::archiveStopsAtOverrun()
{
    // Each item takes 4 + 4 = 8 bytes, so the cut below touches only the last one and its field
    // stays 0.
    QByteArray data = answer(5, {makeUInt32Item(1040, 7), makeUInt32Item(1038, 3), makeUInt32Item(1077, 11)});
    // The last item claims 4 bytes but only 2 arrived: it is not read, the earlier ones are kept.
    data.chop(2);
    LS::TReadArchiveDocumentData record;
    const auto document = TagDecoders::decodeArchiveDocument(data, record);
    QCOMPARE(document.quint16Type, quint16(5));
    QCOMPARE(record.quint32NFD, 7u);
    QCOMPARE(record.quint32NumberShift, 3u);
    QCOMPARE(record.quint32FP, 0u);
}

void TestTagDecoders::archiveGoodsBoundedByList()
{
    // The 1059 length ends in the middle of the supplier INN: that item is not read, and
    // the bytes after the list are read as items of the document again.
    QByteArray goods =
        nested(1059, {makeByteItem(1212, 3), makeTextItem(1226, QStringLiteral("123456789012345"))});
    // The items take 5 + 19 = 24 bytes and the length now says 18, leaving 9 bytes for an INN of
    // 15. The six bytes behind the list, "012345", are then read as an item with tag 0x3130 and
    // length 13106, which runs past the data and ends the walk.
    goods[2] = char(goods[2] - 6);
    QByteArray data = answer(3, {goods});
    LS::TReadArchiveDocumentData record;
    TagDecoders::decodeArchiveDocument(data, record);
    QCOMPARE(record.qlistGoods.size(), 1);
    QCOMPARE(record.qlistGoods.first().quint8Subject, quint8(3));
    QVERIFY(record.qlistGoods.first().qstrSupplierINN.isEmpty());

    // A supplier INN longer than 12 characters is cut to 12.
    const QByteArray longInn = nested(1059, {makeTextItem(1226, QStringLiteral("123456789012345"))});
    // The record is reused, so first() also shows that the goods line of the previous reading is
    // gone.
    TagDecoders::decodeArchiveDocument(answer(3, {longInn}), record);
    QCOMPARE(record.qlistGoods.first().qstrSupplierINN, QStringLiteral("123456789012"));
}

void TestTagDecoders::archiveShortData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("type");
    QTest::newRow("nothing") << QByteArray() << 0;
    // The first byte is 03, but a header needs four bytes, so the type stays 0.
    QTest::newRow("three bytes") << QByteArray::fromHex("030000") << 0;
    QTest::newRow("header only") << QByteArray::fromHex("03000000") << 3;
    // The length promises 5 bytes but only the tag 1040 arrived, without a length. The type is
    // still reported and no item is read.
    QTest::newRow("header and half an item") << QByteArray::fromHex("030005001004") << 3;
}

void TestTagDecoders::archiveShortData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, type);
    // The record is filled beforehand because clearing must happen even when there is too little
    // data to decode.
    LS::TReadArchiveDocumentData record;
    record.quint32NFD = 5;
    record.qlistGoods.append(LS::TArchiveGoods());
    const auto document = TagDecoders::decodeArchiveDocument(data, record);
    QCOMPARE(int(document.quint16Type), type);
    QVERIFY(!document.boolConfirmation);
    QCOMPARE(record.quint32NFD, 0u);
    QVERIFY(record.qlistGoods.isEmpty());
}

void TestTagDecoders::archiveResetBetweenReadings()
{
    LS::TReadArchiveDocumentData record;
    // Fills the goods, the cash sum, the confirmation and tag 300. The second document carries
    // none of them, so whatever it does not mention must return to empty or zero.
    const QByteArray first = answer(3, {nested(1059, {makeByteItem(1212, 1)}), makeMoneyItem(1031, 5.0),
                                        nested(7, {makeUInt32Item(1040, 4)}), raw(300, "ab")});
    TagDecoders::decodeArchiveDocument(first, record);
    QCOMPARE(record.qlistGoods.size(), 1);
    QCOMPARE(record.quint32NFDOFD, 4u);
    const auto second = TagDecoders::decodeArchiveDocument(answer(2, {makeUInt32Item(1038, 9)}), record);
    // The flag belongs to the returned value and not to the record, so it is checked on the second
    // result.
    QVERIFY(!second.boolConfirmation);
    QVERIFY(record.qlistGoods.isEmpty());
    QCOMPARE(record.dCash, 0.0);
    QCOMPARE(record.quint32NFDOFD, 0u);
    QVERIFY(record.qbaTag300.isEmpty());
    QCOMPARE(record.quint32NumberShift, 9u);
}

QTEST_GUILESS_MAIN(TestTagDecoders)
#include "tst_tagdecoders.moc"
