/*
 * Drives the document objects through their slots and compares the bytes they emit with expected
 * documents, either in full or as a readable list of tags. A test fills a check or plain
 * arguments, connects a Sent recorder to the object, calls a slot and then reads the recorder,
 * with no event loop in between. Tables in the _data functions supply the inputs, and init() puts
 * fixed requisite texts in place before a row runs. Some results live outside the objects: the
 * last document type, the active owner and the requisite callbacks are reached through free
 * functions, so tests set or read them around the call.
 */
#include "errorcodes.h"
#include "lmathf.h"
#include "tcalculationreport.h"
#include "tcloseshift.h"
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "tdocumentrequisites.h"
#include "tinputcash.h"
#include "tlastreportegais.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tprintarchivedocumentfn.h"
#include "tprintarchiveregistration.h"
#include "tprintbufferdocumentfn.h"
#include "treadarchivedocumentfn.h"
#include "treportegais.h"
#include "tshiftreportfn.h"
#include "tshortcorrection.h"

#include <QtTest>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>

namespace
{
// fromHex skips characters that are not hex digits, so the spaces in the expected strings are free
// to separate fields.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// What a document object handed to the protocol layer, and the errors it reported.
struct Sent
{
    // Copies of the emitted bytes in order of emission; the size tells a test whether a document
    // went out at all.
    QList<QByteArray> payloads;
    QList<quint8> commands;
    QList<quint16> errors;

    // The lambdas hold a pointer to this recorder while the connection belongs to the object, so
    // the recorder must stay alive and in place for as long as the object may emit. Both live in
    // the test's thread, which makes the connections direct: the lists are filled by the time a
    // slot returns.
    void watch(TProtocol* object)
    {
        QObject::connect(object, &TProtocol::signalCommand, object,
                         [this](quint8 command, QByteArray& data, quint8)
                         {
                             commands.append(command);
                             payloads.append(data);
                         });
        // signalError has to be named with its argument type here, so that connect takes the
        // overload carrying the numeric code.
        QObject::connect(object, qOverload<quint16>(&TProtocol::signalError), object,
                         [this](quint16 code) { errors.append(code); });
    }
    // Gives an empty array when nothing was sent. tagsOf then yields an empty string, so a missing
    // document shows up as a failed comparison instead of an out-of-range read.
    QByteArray last() const { return payloads.isEmpty() ? QByteArray() : payloads.last(); }
};

// Reads two bytes, low byte first: E8 03 gives 0x03E8, which is 1000. The casts to quint8 keep
// bytes from 0x80 up from being sign-extended into the high half. The caller must make sure that
// at + 1 is inside the array.
quint16 u16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// The tags of a tag list in order, nested lists in brackets: "1059[1030,1079],1021".
QString tagsOf(const QByteArray& bytes, int from, int to)
{
    // Tags whose value is itself a tag list. A further nesting tag must be added here, or its
    // contents would vanish from the expected strings behind a single number.
    static const QList<quint16> lists{1059, 1223, 1224, 1174};
    QStringList tags;
    int at = from;
    while (at + 4 <= to)
    {
        const quint16 tag = u16(bytes, at);
        const int length = u16(bytes, at + 2);
        if (lists.contains(tag))
            tags << QString::number(tag) + "[" + tagsOf(bytes, at + 4, at + 4 + length) + "]";
        else
            tags << QString::number(tag);
        // The step is at least four bytes, so an item with an empty value, such as 1021 without a
        // name, cannot stall the loop.
        at += 4 + length;
    }
    return tags.join(',');
}

QString tagsOf(const QByteArray& document)
{
    // Items start after the four header bytes, which hold the document type and the length of the
    // rest.
    return tagsOf(document, 4, document.size());
}

// The value of the first top-level item with the tag.
QByteArray valueOf(const QByteArray& document, quint16 wanted)
{
    int at = 4;
    while (at + 4 <= document.size())
    {
        const int length = u16(document, at + 2);
        if (u16(document, at) == wanted)
            return document.mid(at + 4, length);
        // Steps over a list as a whole, so a tag nested inside 1059 is not found by this search.
        at += 4 + length;
    }
    // An absent tag and a tag with an empty value give the same result; settlementRequisites
    // relies on the absent case.
    return QByteArray();
}

// Six letters that become six bytes in a document, 8A A0 E1 E1 A8 E0, which is why 1021 has length
// 6 in the expected strings.
QString cashier()
{
    return QStringLiteral("Кассир");
}

LS::TGoods bread()
{
    LS::TGoods goods;
    goods.qstrName = QStringLiteral("Хлеб");
    goods.dPrice = 50.0;
    goods.dQuantity = 1.0;
    goods.dTotal = 50.0;
    goods.quint8VAT = 1;
    goods.quint8Subject = 1;
    goods.quint8PaymentMethod = 4;
    return goods;
}

// The baseline check that the rows below vary. Cash of 50.0 brings in tag 1031.
LS::TCheck sale()
{
    LS::TCheck check;
    check.qstrCashier = cashier();
    check.quint8TaxSystem = 1;
    check.iCalculationSign = 1;
    check.qvecGoods.append(bread());
    check.dTotal = 50.0;
    check.dCash = 50.0;
    // Marks the settlement requisites as already sent, which keeps 1009 and 1187 out of the
    // document. Tests that want them set this back to 0.
    check.quint8RequisitesAdded = 1;
    return check;
}

using Build = std::function<QByteArray()>;

// Packs a slot call into a function for a data table. The object and its recorder are created when
// the row runs, not when the table is filled, so rows share no object and see the requisites
// installed by init().
template <typename T, typename Call> Build build(Call call)
{
    return [call]
    {
        T object;
        Sent sent;
        sent.watch(&object);
        call(object);
        return sent.last();
    };
}

// A document object whose heap gives out at the n-th item, as a full memory would.
class ExhaustedCash : public TInputCash
{
public:
    // Number of the item that fails, counted from 1. Zero never matches, because the counter is
    // raised before it is compared.
    int intFailAt = 0;
    // Not reset between documents. After a failure at item 2 the next document makes items 3, 4
    // and 5, so the same object then succeeds.
    int intItems = 0;

protected:
    // Throws before the base class makes the item, so the failure strikes while the document is
    // half built.
    QByteArray newItem(quint16 tag, const QByteArray& value) override
    {
        if (++intItems == intFailAt)
            throw std::bad_alloc();
        return TInputCash::newItem(tag, value);
    }
};
} // namespace

// Lets QVariant hold these types, which addColumn and QFETCH need. The macro has to stand at
// global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(LS::TCheck)

// The tag lists that the document objects send, byte for byte and rule by rule.
class TestDocuments : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot before every test function and every data row. A slot whose name
    // ends in _data fills the table for the slot of the same name without the ending.
    void init();
    void documentBytes_data();
    void documentBytes();
    void egaisTimeUnderTimeZones_data();
    void egaisTimeUnderTimeZones();
    void receiptRules_data();
    void receiptRules();
    void settlementRequisites_data();
    void settlementRequisites();
    void agentDocuments_data();
    void agentDocuments();
    void portionsSendEachLineOnce();
    void documentTooLongIsRefused_data();
    void documentTooLongIsRefused();
    void allocationFailureAbandonsDocument_data();
    void allocationFailureAbandonsDocument();
    void lastDocumentTypeFollowsBegin();
    void cashInAtFrameLimit_data();
    void cashInAtFrameLimit();
    void newCheckIsEmpty();
};

// Installs fixed texts for the requisites that a check leaves empty. The setting is shared by all
// document objects, so it is renewed for each row.
void TestDocuments::init()
{
    TDocumentRequisites requisites;
    requisites.getAddressBlock = [] { return QStringLiteral("Адрес"); };
    requisites.getPlaceText = [] { return QStringLiteral("Место"); };
    requisites.getAutomat = [] { return QStringLiteral("A1"); };
    setDocumentRequisites(requisites);
}

// Expected strings read as type, length of the rest, then items, all low byte first. For the
// cash-in row, 5D00 is type 93 and 1000 is 16 bytes: 10 for the name item and 6 for the sum.
void TestDocuments::documentBytes_data()
{
    QTest::addColumn<Build>("make");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("cancel") << build<TDocument>([](TDocument& d) { d.slotCommonCancelReceipt(); })
                            << hex("00000000");
    QTest::newRow("shift report") << build<TShiftReportFN>([](TShiftReportFN& d) { d.slotSiftReport(); })
                                  << hex("5C000000");
    QTest::newRow("calculation report")
        << build<TCalculationReport>([](TCalculationReport& d) { d.slotPrintTCalculationReport(); })
        << hex("17000000");
    // The sum travels in hundredths with no leading zero bytes: 100.00 is 10000, or 0x2710, sent
    // as the two bytes 10 27.
    QTest::newRow("cash in 100.00") << build<TInputCash>(
                                           [](TInputCash& d)
                                           {
                                               QString name = cashier();
                                               d.slotInputCash(name, 100.0);
                                           })
                                    << hex("5D001000 FD030600 8AA0E1E1A8E0 93030200 1027");
    // A zero sum still takes one byte, so its item has length 1 and not 0.
    QTest::newRow("cash out 0") << build<TOutputCash>(
                                       [](TOutputCash& d)
                                       {
                                           QString name = cashier();
                                           d.slotOutputCash(name, 0.0);
                                       })
                                << hex("5E000F00 FD030600 8AA0E1E1A8E0 93030100 00");
    // An empty INN drops tag 1203 altogether, whereas an empty name, in the next row, still sends
    // 1021 with length 0.
    QTest::newRow("open shift, no INN") << build<TOpenShift>(
                                               [](TOpenShift& d)
                                               {
                                                   QString name = cashier(), inn;
                                                   d.slotOperatorRegistration(name, inn);
                                               })
                                        << hex("02000A00 FD030600 8AA0E1E1A8E0");
    QTest::newRow("open shift, no name") << build<TOpenShift>(
                                                [](TOpenShift& d)
                                                {
                                                    QString name, inn;
                                                    d.slotOperatorRegistration(name, inn);
                                                })
                                         << hex("02000400 FD030000");
    QTest::newRow("close shift with INN") << build<TCloseShift>(
                                                 [](TCloseShift& d)
                                                 {
                                                     QString name = "Ivan", inn = "123";
                                                     d.slotCloseShift(name, inn);
                                                 })
                                          << hex("08000F00 FD030400 4976616E B3040300 313233");
    // 255 has to fit one unsigned byte, FF. The document numbers in the rows below use four bytes
    // whatever their value, so 5 becomes 05 00 00 00.
    QTest::newRow("archive registration report 255")
        << build<TPrintArchiveRegistration>([](TPrintArchiveRegistration& d)
                                            { d.slotPrintArchiveRegistration(255); })
        << hex("53000500 8B030100 FF");
    QTest::newRow("print archive document")
        << build<TPrintArchiveDocumentFN>([](TPrintArchiveDocumentFN& d) { d.slotPrintArchiveDocumentFN(5); })
        << hex("52000800 10040400 05000000");
    QTest::newRow("print buffer document")
        << build<TPrintBufferDocumentFN>([](TPrintBufferDocumentFN& d)
                                         { d.slotPrintBufferDocumentFN(0x01020304); })
        << hex("56000800 10040400 04030201");
    QTest::newRow("read archive document")
        << build<TReadArchiveDocumentFN>([](TReadArchiveDocumentFN& d) { d.slotReadArchiveDocumentFN(77); })
        << hex("57000800 10040400 4D000000");
    // The empty second text is sent as tag 906 with length 0; it is not left out as an empty INN
    // is.
    QTest::newRow("last EGAIS report") << build<TLastReportEGAIS>(
                                              [](TLastReportEGAIS& d)
                                              {
                                                  QString kep = "AB", url;
                                                  d.slotLastReportEGAIS(kep, url);
                                              })
                                       << hex("51000A00 89030200 4142 8A030000");
    // The goods list holds 0x24, or 36 bytes: 8 + 6 + 7 + 5 + 5 + 5. With its header that is 40,
    // and 10 + 5 + 5 + 6 for the remaining items give the document length of 66, or 0x42.
    QTest::newRow("sale of one bread")
        << build<TDocument>(
               [](TDocument& d)
               {
                   LS::TCheck check = sale();
                   d.slotReceipt(check);
               })
        << hex("04004200 23042400 06040400 95ABA5A1 37040200 8813 FF030300 03E803 85030100 01 BC040100 01"
               "BE040100 04 FD030600 8AA0E1E1A8E0 1F040100 01 1E040100 01 07040200 8813");
    // Unlike a receipt, this document sends its zero sums, one byte each. The list 1174 is 13
    // bytes long: 8 for the four-byte date item and 5 for the one-character number.
    QTest::newRow("short correction, all sums zero")
        << build<TShortCorrection>(
               [](TShortCorrection& d)
               {
                   LS::TCorrectionCheck check;
                   check.qstrCashier = cashier();
                   check.quint8TaxSystem = 1;
                   check.iCalculationSign = 1;
                   check.qint64CorrectionDate = 1580551200;
                   check.qstrCorrectionNumber = "1";
                   d.slotCorrection(check);
               })
        << hex("14006100 FD030600 8AA0E1E1A8E0 1F040100 01"
               "4E040100 00 4F040100 00 50040100 00 51040100 00 52040100 00 53040100 00"
               "95040100 00 96040D00 9A040400 204C355E 9B040100 31 1E040100 01"
               "07040100 00 39040100 00 BF040100 00 C0040100 00 C1040100 00");
    // Wrapped by the second Build, which cuts out the 16 bytes of item 1174, so the row checks the
    // date alone: 2^32 + 5 is sent as 05 00 00 00.
    const Build basis = build<TShortCorrection>(
        [](TShortCorrection& d)
        {
            LS::TCorrectionCheck check;
            check.qint64CorrectionDate = (qint64(1) << 32) + 5;
            d.slotCorrection(check);
        });
    // 1021 empty, 1055, six VAT sums and 1173 come first: 4 + 4 + 5 + 30 + 5 bytes.
    QTest::newRow("correction basis keeps the low 32 bits")
        << Build([basis] { return basis().mid(48, 16); }) << hex("96040C00 9A040400 05000000 9B040000");
}

void TestDocuments::documentBytes()
{
    QFETCH(Build, make);
    QFETCH(QByteArray, expected);
    // Both sides are turned into spaced hex so that a failure prints readable bytes.
    QCOMPARE(make().toHex(' '), expected.toHex(' '));
}

void TestDocuments::egaisTimeUnderTimeZones_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QByteArray>("expected");
    // The time item holds 1580551200, which is 10:00 on 1 February 2020 in UTC. Both zones expect
    // it, so the given clock time must be encoded without any shift by the local zone.
    const QByteArray report =
        hex("50002200 0E040400 0C000000 12040400 59010000 F4030400 204C355E 89030200 4142 8A030000");
    // POSIX zone strings count hours west of Greenwich as positive, so UTC-3 lies three hours
    // east.
    QTest::newRow("three hours east") << QByteArray("UTC-3") << "12" << report;
    QTest::newRow("five hours west") << QByteArray("UTC+5") << "12" << report;
    QByteArray noShift = report;
    // Offset 8 is the lowest byte of the first value, after the four-byte document header and the
    // four-byte item header. The text 12a must give 0, not 12.
    noShift[8] = 0;
    QTest::newRow("shift not a number") << QByteArray("UTC-3") << "12a" << noShift;
}

void TestDocuments::egaisTimeUnderTimeZones()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, shift);
    QFETCH(QByteArray, expected);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", tz);
    // Makes the C library read the changed TZ before the report is built.
    tzset();
    TReportEGAIS report;
    Sent sent;
    sent.watch(&report);
    QString check = "345", kep = "AB", url;
    QDate date(2020, 2, 1);
    QTime time(10, 0);
    report.slotReportEGAIS(shift, check, date, time, kep, url);
    // A null array means that TZ was not set at all, which differs from an empty value, so the
    // variable is removed again.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    // Compared only after the zone is restored, because a failing QCOMPARE returns at once and
    // would leave the changed TZ to the tests that follow.
    QCOMPARE(sent.last().toHex(' '), expected.toHex(' '));
}

void TestDocuments::receiptRules_data()
{
    QTest::addColumn<LS::TCheck>("check");
    QTest::addColumn<QString>("tags");
    const QString goods = "1059[1030,1079,1023,901,1212,1214]";
    const QString head = goods + ",1021,1055,1054";

    // One check is altered from row to row. The table stores a copy at each <<, so later changes
    // do not reach earlier rows.
    LS::TCheck check = sale();
    check.dCash = 0;
    QTest::newRow("no payment") << check << head;
    // Sums are judged after rounding to hundredths: 0.004 becomes 0 and drops tag 1031, while
    // 0.006 becomes 0.01 and keeps it.
    check.dCash = 0.004;
    QTest::newRow("0.004 is zero") << check << head;
    check.dCash = 0.006;
    QTest::newRow("0.006 is paid") << check << head + ",1031";
    check = sale();
    check.dElectronic = 1;
    check.dPrepayment = 2;
    check.dCredit = 3;
    check.dCounterProvision = 4;
    QTest::newRow("all payments") << check << head + ",1031,1081,1215,1216,1217";

    check = sale();
    // The code 000 counts as no country, so 1230 is left out just as for an empty code.
    check.qvecGoods[0].qstrCountry = "000";
    QTest::newRow("country 000") << check << head + ",1031";
    check.qvecGoods[0].qstrCountry = "643";
    check.qvecGoods[0].qstrDeclaration = "10702070/010120/0000001";
    QTest::newRow("country 643") << check
                                 << "1059[1030,1230,1231,1079,1023,901,1212,1214],1021,1055,1054,1031";
    check = sale();
    // Tag 1229 depends on the flag being exactly 1; another non-zero value does not bring it in.
    check.qvecGoods[0].quint8Excise = 2;
    QTest::newRow("excise flag 2") << check << head + ",1031";
    check.qvecGoods[0].quint8Excise = 1;
    check.qvecGoods[0].qbaItemCode = "DM\x01";
    check.qvecGoods[0].qstrUnit = "шт";
    check.qvecGoods[0].qstrSupplierINN = "7701234567";
    QTest::newRow("every goods item")
        << check << "1059[1030,1079,1023,1229,901,1212,1162,1197,1214,1226],1021,1055,1054,1031";

    check = sale();
    // The cashier's INN adds 1203 right after 1021, ahead of 1055, while the buyer's data and the
    // additional requisite follow the payments.
    check.qstrCashierINN = "123456789012";
    check.qstrBuyer = "ООО Ромашка";
    check.qstrBuyerINN = "7701234567";
    check.qstrBuyerContact = "a@b.ru";
    check.qstrAdditionalRequisite = "12345";
    QTest::newRow("buyer and requisite") << check << goods + ",1021,1203,1055,1054,1031,1227,1228,1008,1192";
    check = sale();
    check.quint32ContactKind = 0;
    QTest::newRow("e-mail empty") << check << head + ",1031";
    // For kind 1 a lone plus sign is treated as no phone, and two characters are enough for 1008
    // to be sent. Kind 2 sends no contact even when the text is filled.
    check.quint32ContactKind = 1;
    check.qstrBuyerContact = "+";
    QTest::newRow("phone of one character") << check << head + ",1031";
    check.qstrBuyerContact = "+7";
    QTest::newRow("phone") << check << head + ",1031,1008";
    check.quint32ContactKind = 2;
    check.qstrBuyerContact = "a@b.ru";
    QTest::newRow("other contact kind") << check << head + ",1031";
}

void TestDocuments::receiptRules()
{
    QFETCH(LS::TCheck, check);
    QFETCH(QString, tags);
    TDocument document;
    Sent sent;
    sent.watch(&document);
    document.slotReceipt(check);
    QCOMPARE(tagsOf(sent.last()), tags);
    // The tag string shows that 1230 is present but not its value, so the item is looked up as
    // bytes: tag, length 3 and the digits 643.
    if (!check.qvecGoods.first().qstrCountry.isEmpty() && check.qvecGoods.first().qstrCountry != "000")
        QVERIFY(sent.last().contains(hex("CE040300 363433")));
}

void TestDocuments::settlementRequisites_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("automat");
    QTest::addColumn<quint8>("workModes");
    QTest::addColumn<QString>("tags");
    // A text already held by the check removes its tag: address 1009, place 1187, automat number
    // 1036. Tag 1036 also needs the bit worth 4 in the work modes, which is why the first row
    // lacks it.
    const QString rest = "1059[1030,1079,1023,901,1212,1214]";
    QTest::newRow("nothing from the ФН") << ""
                                         << ""
                                         << "" << quint8(0) << "1009,1187," + rest;
    QTest::newRow("automat without number") << ""
                                            << ""
                                            << "" << quint8(4) << "1009,1187,1036," + rest;
    QTest::newRow("all from the ФН") << "ул. 1"
                                     << "Зал"
                                     << "7" << quint8(4) << rest;
    // 0x3F contains the bit worth 4, yet 1036 stays out because the number is known. Only the
    // address is missing, so 1009 stands alone before the goods.
    QTest::newRow("automat with number") << ""
                                         << "Зал"
                                         << "7" << quint8(0x3F) << "1009," + rest;
}

void TestDocuments::settlementRequisites()
{
    QFETCH(QString, address);
    QFETCH(QString, place);
    QFETCH(QString, automat);
    QFETCH(quint8, workModes);
    QFETCH(QString, tags);
    LS::TCheck check = sale();
    // sale() marks the requisites as sent; without this reset none of the expected 1009, 1187 or
    // 1036 would appear.
    check.quint8RequisitesAdded = 0;
    check.qstrSettlementAddress = address;
    check.qstrSettlementPlace = place;
    check.qstrAutomatNumber = automat;
    check.fiscalizationResult.quint8WorkModes = workModes;
    TDocument document;
    Sent sent;
    sent.watch(&document);
    document.slotPartionReceipt(check);
    QCOMPARE(tagsOf(sent.last()), tags);
    // The slot changes the caller's check, and does so even in the row where no requisite tag had
    // to be sent.
    QCOMPARE(check.quint8RequisitesAdded, quint8(1));
    if (tags.startsWith("1009"))
    {
        QCOMPARE(valueOf(sent.last(), 1009), toIbm866(QStringLiteral("Адрес")));
        // valueOf gives an empty array for a missing tag, so a place known to the check must yield
        // empty, and an unknown place must yield the text from the callback.
        QCOMPARE(valueOf(sent.last(), 1187).isEmpty(), !place.isEmpty());
    }
}

void TestDocuments::agentDocuments_data()
{
    // Selects a case of the switch in agentDocuments, so the numbers here and there must change
    // together.
    QTest::addColumn<int>("slot");
    QTest::addColumn<quint8>("goodsSign");
    QTest::addColumn<int>("type");
    // The expected active owner after the call. The test first sets it to -1, so -1 here means
    // that the slot leaves it alone.
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("tags");
    const QString pay = ",1031,1227,1008,1192";
    const QString plainGoods = "1059[1030,1079,1023,901,1212,1214]";
    // %1 marks the place of list 1223. Rows whose sign has no such list cut the marker out
    // together with its comma, on a copy, since replace() changes the string in place.
    const QString agentGoods = "1059[1030,1079,1023,901,1212,1214,1222,%1,1224[1171,1225],1226]";
    // Multi-agent documents: the agent data of each goods line.
    QTest::newRow("multi-agent receipt, bank agent line")
        << 0 << quint8(1) << 89 << 10
        << agentGoods.arg("1223[1075,1075,1044,1073,1026,1005,1016]") + ",1021,1055,1054" + pay;
    QTest::newRow("multi-agent receipt, sign 3")
        << 0 << quint8(3) << 89 << 10 << QString(agentGoods).replace("%1,", "") + ",1021,1055,1054" + pay;
    // Sign 8 gives a shorter list than sign 1, with the operator phones under 1074 instead of
    // 1075.
    QTest::newRow("multi-agent receipt, sign 8")
        << 0 << quint8(8) << 89 << 10 << agentGoods.arg("1223[1073,1074,1074]") + ",1021,1055,1054" + pay;
    QTest::newRow("multi-agent correction") << 1 << quint8(16) << 96 << -1
                                            << QString(agentGoods).replace("%1,", "") +
                                                   ",1021,1055,1054,1173,1174[1178,1179]" + ",1031,1227,1008";
    // The agent documents: the agent data of the whole receipt.
    QTest::newRow("bank agent") << 2 << quint8(0) << 85 << 8
                                << plainGoods +
                                       ",1021,1054,1055,1057,1073,1075,1075,1171,1026,1005,1016,1044" + pay;
    QTest::newRow("payment agent") << 3 << quint8(0) << 84 << 8
                                   << plainGoods + ",1021,1054,1055,1057,1073,1074,1074,1171" + pay;
    QTest::newRow("other agent") << 4 << quint8(0) << 4 << 8
                                 << plainGoods + ",1021,1054,1055,1057,1171" + pay;
    QTest::newRow("bank agent correction")
        << 5 << quint8(0) << 98 << 7
        << plainGoods + ",1021,1054,1055,1057,1073,1075,1075,1171,1026,1005,1016,1044,1173,1174[1178,1179]" +
               pay;
    QTest::newRow("other agent correction")
        << 6 << quint8(0) << 95 << 7 << plainGoods + ",1021,1054,1055,1057,1171,1173,1174[1178,1179]" + pay;
    QTest::newRow("correction") << 7 << quint8(0) << 95 << 11
                                << plainGoods + ",1021,1055,1054,1173,1174[1178,1179],1031,1227,1008";
}

void TestDocuments::agentDocuments()
{
    QFETCH(int, slot);
    QFETCH(quint8, goodsSign);
    QFETCH(int, type);
    QFETCH(int, owner);
    QFETCH(QString, tags);
    LS::TCheck check = sale();
    check.qvecGoods[0].quint8AgentSign = goodsSign;
    check.qvecGoods[0].qstrAgentPhones = "+7111";
    // Two phones in one string, split at the plus signs. This is why 1074 or 1075 appears twice in
    // the expected tags.
    check.qvecGoods[0].qstrOperatorPhones = "+7222+7333";
    check.qvecGoods[0].qstrSupplierPhones = "+7444";
    check.quint8AgentSign = 4;
    check.qstrAgentPhones = "+7111";
    check.qstrOperatorPhones = "+7222+7333";
    check.qstrSupplierPhones = "+7444";
    check.qstrBuyer = "Покупатель";
    check.qstrBuyerContact = "a@b.ru";
    check.qstrAdditionalRequisite = "1";
    setActiveOwnerId(-1);
    TDocument document;
    TDocumentAllAgent agent;
    Sent sent;
    sent.watch(&document);
    // Both objects report to one recorder, so the count of one payload below also shows that the
    // other object stayed silent.
    sent.watch(&agent);
    switch (slot)
    {
    case 0:
        document.slotMultiAgentsReceipt(check);
        break;
    case 1:
        document.slotMultiAgentsCorrection(check);
        break;
    case 2:
        agent.slotBankAgent(check);
        break;
    case 3:
        agent.slotAgent(check);
        break;
    case 4:
        agent.slotOtherAgent(check);
        break;
    case 5:
        agent.slotCorrectionBankAgent(check);
        break;
    case 6:
        agent.slotCorrectionOtherAgent(check);
        break;
    case 7:
        document.slotCorrection(check);
        break;
    }
    QCOMPARE(sent.payloads.size(), 1);
    QCOMPARE(int(u16(sent.last(), 0)), type);
    QCOMPARE(int(lastDocumentType()), type);
    QCOMPARE(activeOwnerId(), owner);
    QCOMPARE(tagsOf(sent.last()), tags);
    // The length field counts what follows the four header bytes, not the whole document.
    QCOMPARE(int(u16(sent.last(), 2)), sent.last().size() - 4);
}

void TestDocuments::portionsSendEachLineOnce()
{
    LS::TCheck check = sale();
    check.quint8RequisitesAdded = 0;
    TDocument document;
    Sent sent;
    sent.watch(&document);
    // The page sends each new line and marks it sent once the register took it.
    document.slotPartionReceipt(check);
    QCOMPARE(tagsOf(sent.last()), QString("1009,1187,1059[1030,1079,1023,901,1212,1214]"));
    // The test does the page's part here; without the mark the bread line would go out again with
    // the next portion.
    check.qvecGoods[0].quint8Sent = 1;
    LS::TGoods milk = bread();
    milk.qstrName = "Молоко";
    check.qvecGoods.append(milk);
    document.slotPartionReceipt(check);
    QCOMPARE(tagsOf(sent.last()), QString("1059[1030,1079,1023,901,1212,1214]"));
    // The value of 1059 begins with item 1030, so its four header bytes are skipped to reach the
    // six letters of the name.
    QCOMPARE(valueOf(sent.last(), 1059).mid(4, 6), toIbm866("Молоко"));
    check.qvecGoods[1].quint8Sent = 1;
    // Both lines are marked and the requisites went with the first portion, so the closing receipt
    // carries neither goods nor 1009 and 1187.
    document.slotReceipt(check);
    QCOMPARE(tagsOf(sent.last()), QString("1021,1055,1054,1031"));
}

void TestDocuments::documentTooLongIsRefused_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("sent");
    // Each line: 1059 header 4, 1030 4+n, 1079 6, 1023 7, 901 5, 1212 5, 1214 5.
    QTest::newRow("one short line") << 1 << 10 << true;
    // With ten characters a line takes 4 + 14 + 6 + 7 + 5 + 5 + 5 = 46 bytes. That makes 64400 for
    // 1400 lines, which fits, and 69000 for 1500, beyond the 65535 that a length field can hold.
    QTest::newRow("1400 lines of 10 characters") << 1400 << 10 << true;
    QTest::newRow("1500 lines, past the 16-bit total") << 1500 << 10 << false;
    // The list alone comes to 65504 + 28 = 65532 bytes, and its own header takes it to 65536. In
    // the next row the name itself has 65536 bytes, a length that would wrap to 0 in 16 bits.
    QTest::newRow("one name past the 16-bit item list") << 1 << 65500 << false;
    QTest::newRow("one name past the item length") << 1 << 65536 << false;
}

void TestDocuments::documentTooLongIsRefused()
{
    QFETCH(int, lines);
    QFETCH(int, nameLength);
    QFETCH(bool, sent);
    LS::TCheck check = sale();
    // Removes the bread from sale(), so that the size depends on the generated lines.
    check.qvecGoods.clear();
    LS::TGoods goods = bread();
    goods.qstrName = QString(nameLength, QLatin1Char('x'));
    for (int i = 0; i < lines; ++i)
        check.qvecGoods.append(goods);
    check.quint8RequisitesAdded = 0;
    TDocument document;
    Sent out;
    out.watch(&document);
    document.slotReceipt(check);
    if (sent)
    {
        QCOMPARE(out.payloads.size(), 1);
        QVERIFY(out.errors.isEmpty());
        QCOMPARE(int(u16(out.last(), 2)), out.last().size() - 4);
    }
    else
    {
        QVERIFY(out.payloads.isEmpty());
        QCOMPARE(out.errors, QList<quint16>{ErrorCode::CommandTooLong});
    }
    // Requisites count as added only when they went out.
    QCOMPARE(check.quint8RequisitesAdded, quint8(sent ? 1 : 0));
    // The next document goes out as usual.
    document.slotCancelReceipt();
    // A refused document must leave nothing behind in the object: the cancel document is again
    // four bare header bytes.
    QCOMPARE(out.last(), hex("00000000"));
}

void TestDocuments::allocationFailureAbandonsDocument_data()
{
    // Counts calls to newItem. The document header is the first, so a cash-in document makes
    // three.
    QTest::addColumn<int>("failAt");
    QTest::newRow("header") << 1;
    QTest::newRow("operator") << 2;
    QTest::newRow("sum") << 3;
}

void TestDocuments::allocationFailureAbandonsDocument()
{
    QFETCH(int, failAt);
    ExhaustedCash cash;
    cash.intFailAt = failAt;
    Sent sent;
    sent.watch(&cash);
    QString name = cashier();
    // The bad_alloc must not leave the slot; it has to arrive as a single OutOfMemory error with
    // no partial document sent.
    cash.slotInputCash(name, 100.0);
    QVERIFY(sent.payloads.isEmpty());
    QCOMPARE(sent.errors, QList<quint16>{ErrorCode::OutOfMemory});
    // With memory back the same object sends the whole document.
    cash.slotInputCash(name, 100.0);
    QCOMPARE(sent.payloads.size(), 1);
    QCOMPARE(sent.last(), hex("5D001000 FD030600 8AA0E1E1A8E0 93030200 1027"));
}

// The last type is shared between objects: a report sets 92, or 0x5C, and a correction from
// another object replaces it with 20, or 0x14.
void TestDocuments::lastDocumentTypeFollowsBegin()
{
    TShiftReportFN report;
    TShortCorrection correction;
    report.slotSiftReport();
    QCOMPARE(lastDocumentType(), quint16(92));
    LS::TCorrectionCheck check;
    correction.slotCorrection(check);
    QCOMPARE(lastDocumentType(), quint16(20));
}

void TestDocuments::cashInAtFrameLimit_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("sent");
    // Header 4, 1021 4 + n, 915 of 100.00 6: the frame holds 65532 bytes of data.
    QTest::newRow("exactly a frame") << 65518 << true;
    QTest::newRow("one byte over") << 65519 << false;
}

void TestDocuments::cashInAtFrameLimit()
{
    QFETCH(int, nameLength);
    QFETCH(bool, sent);
    TInputCash cash;
    Sent out;
    out.watch(&cash);
    QString name(nameLength, QLatin1Char('x'));
    cash.slotInputCash(name, 100.0);
    QCOMPARE(out.payloads.size(), sent ? 1 : 0);
    QCOMPARE(out.errors, sent ? QList<quint16>{} : QList<quint16>{ErrorCode::CommandTooLong});
    if (sent)
        QCOMPARE(out.last().size(), 65532);
}

void TestDocuments::newCheckIsEmpty()
{
    // Built over stale bytes, as a page member may be: the automatic-mode bit must read clear.
    alignas(LS::TCheck) unsigned char storage[sizeof(LS::TCheck)];
    // Fills the storage with ones so that a member left unset by the constructor shows up; fresh
    // memory might happen to be zero.
    std::memset(storage, 0xFF, sizeof storage);
    // Written without parentheses, since an empty pair could ask for zeroing first and hide a
    // member that has no initial value.
    LS::TCheck* check = new (storage) LS::TCheck;
    const QByteArray zero(int(sizeof(LS::TFiscalizationResultFN)), '\0');
    // Compares the raw bytes of the whole structure, so a field added to it later is covered too,
    // as is any padding.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&check->fiscalizationResult), zero.size()), zero);
    QCOMPARE(check->quint8RequisitesAdded, quint8(0));
    QVERIFY(check->qvecGoods.isEmpty());
    // An object placed in a local buffer is not destroyed on leaving the scope, so its strings and
    // vectors are released by hand.
    check->~TCheck();
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
