// The archive page's texts, fed straight to its slots as the command object hands them over:
// whole paragraphs for each kind of document, the edge cases of the name tables, the register's
// times under time zones with and without summer time, and Reset.

#include "formreadarchivedocument.h"
#include "treportegais.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextCodec>
#include <QTextEdit>
#include <QtTest>

#include <ctime>
#include <functional>

// The data table keeps each Feed in a QVariant, which needs the function type known to Qt's
// meta-type system. The macro has to stand at global scope and ahead of the first addColumn or
// QFETCH that names the type; Feed below is an alias of this same type.
Q_DECLARE_METATYPE(std::function<void(FormReadArchiveDocument&)>)

namespace
{
using Feed = std::function<void(FormReadArchiveDocument&)>;

// 05.03.2020 12:00 and 31.03.2024 02:30 as register seconds.
constexpr time_t March2020 = 1583409600;
// Counted without any zone offset: 1711843200 is midnight of 31.03.2024 and 9000 more seconds make
// 02:30. The hour is chosen because a clock with summer time may skip it.
constexpr time_t March2024 = 1711852200;

// The three lines shared by most documents. Its leading newline joins it to the type line, and the
// fiscal sign is padded with zeros to ten digits, so 42 reads 0000000042. It must be defined above
// RegistrationBody, which is built from it at start-up in order of definition.
const QString Header =
    QStringLiteral("\n Дата и время: 05.03.2020 12:00\n Номер ФД: 17\n Фискальный признак: 0000000042");

// The smallest filled document, matching Header field for field. The cases count on the other
// fields being zero or empty from construction, since lines for them are missing from the expected
// texts.
LS::TReadArchiveDocumentData base()
{
    LS::TReadArchiveDocumentData d;
    d.ttDocumentDateTime = March2020;
    d.quint32NFD = 17;
    d.quint32FP = 42;
    return d;
}

// A registration whose two masks each have two bits set, so that both a joined list of names and a
// mixed column of 0 and 1 are tested. RegistrationBody spells out its result, so the two must be
// changed together.
LS::TReadArchiveDocumentData registration()
{
    LS::TReadArchiveDocumentData d = base();
    d.qstrINN = QStringLiteral("7700000000");
    d.qstrRN = QStringLiteral("0000000001012345");
    // Bits 0 and 1, which give the names "ОСН, УСН доход" in bit order.
    d.quint8TaxSystem = 0x03;
    // Bits 1 and 4. Counting the mode lines from 0, they are the second and the fifth, the two
    // that read 1 in RegistrationBody.
    d.quint8WorkModes = 0x12;
    return d;
}

const QString RegistrationBody = Header + QStringLiteral("\n ИНН: 7700000000"
                                                         "\n Регистрационный номер ККТ: 0000000001012345"
                                                         "\n Системы налогообложения: ОСН, УСН доход"
                                                         "\n Режим работы"
                                                         "\n  Шифрование: 0"
                                                         "\n  Автономный режим: 1"
                                                         "\n  Автоматический режим: 0"
                                                         "\n  Применение в сфере услуг: 0"
                                                         "\n  Режим БСО: 1"
                                                         "\n  Применение в Интернет: 0");

// One receipt item with a fixed quantity and sum, so that the cases differ just in what they test.
// 1.5 is expected with three decimals as 1.500 and 150.0 with two as 150.00. The supplier's INN
// stays empty unless the caller sets it.
LS::TArchiveGoods goods(quint8 subject, quint8 method, const QByteArray& code, quint8 agent)
{
    LS::TArchiveGoods g;
    g.quint8Subject = subject;
    g.quint8PaymentMethod = method;
    g.qbaItemCode = code;
    g.dQuantity = 1.5;
    g.dSum = 150.0;
    g.quint8AgentSign = agent;
    return g;
}

// Gives the one-byte-per-letter form in which text follows the number inside an item code, so the
// page has to decode "Ёж" back from two bytes.
QByteArray ibm866(const QString& text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// 0x45 0x0D and the 13-digit number 4601234567890 in six big-endian bytes.
const QByteArray Gtin = QByteArray::fromHex("450D042F4EF3B2D2");
} // namespace

// Each test with a _data partner runs once per row of the table that partner fills; Qt Test pairs
// them by name. The pages stand alone here: documents are handed directly to the slots, and
// requests going out are caught by a signal spy.
class TestArchiveText : public QObject
{
    Q_OBJECT
private slots:
    void paragraphs_data();
    void paragraphs();
    void registerTimes_data();
    void registerTimes();
    void resetEmptiesAndOkReads();
};

// Each row holds a call to make on a fresh page and the complete text expected afterwards, so a
// line too many fails just as a missing one does. Most texts begin with a newline, which shows as
// an empty first line.
void TestArchiveText::paragraphs_data()
{
    QTest::addColumn<Feed>("feed");
    QTest::addColumn<QString>("text");

    // Here the extra flags and the INN of the ОФД are unset, and their lines are expected to be
    // absent altogether, not shown as zeros or blanks.
    QTest::newRow("registration") << Feed(
                                         [](FormReadArchiveDocument& p)
                                         {
                                             auto d = registration();
                                             p.slotRegisrationReport(d);
                                         })
                                  << QStringLiteral("\nТип документа: Отчет о регистрации ККТ") +
                                         RegistrationBody;

    // With quint8ExtraFlags set, four more flag lines are expected, those that are 0 included. The
    // line with the INN of the ОФД follows them and, unlike its neighbours, has no space after the
    // newline.
    QTest::newRow("registration with flags and ОФД")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint8ExtraFlags = 1;
                   d.quint8Lottery = 1;
                   d.qstrINNOFD = QStringLiteral("7704211201");
                   p.slotRegisrationReport(d);
               })
        << QStringLiteral("\nТип документа: Отчет о регистрации ККТ") + RegistrationBody +
               QStringLiteral("\n  Продажа подакцизного товара: 0\n  Признак проведения азартных игр: 0"
                              "\n  Признак проведения лотереи: 1\n  Признак установки принтера в автомате: 0"
                              "\nИНН ОФД: 7704211201");

    // 0x10 is bit 4 alone, so one name is expected and no comma. The body is copied into a
    // temporary QString first because replace() changes the string it is called on, and
    // RegistrationBody is shared by the other rows.
    QTest::newRow("agricultural tax named ЕСХН")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint8TaxSystem = 0x10;
                   p.slotRegisrationReport(d);
               })
        << QStringLiteral("\nТип документа: Отчет о регистрации ККТ") +
               QString(RegistrationBody).replace(QStringLiteral("ОСН, УСН доход"), QStringLiteral("ЕСХН"));

    const QString reRegistration =
        QStringLiteral("\nТип документа: Отчет об изменении параметров регистрации");
    // Both a reason code and a mask of reasons are filled in. The code wins: its name is shown and
    // the mask 0x5 leaves no trace in the text.
    QTest::newRow("re-registration, reason 2")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint8ReasonCode = 2;
                   d.quint32Reasons = 0x5;
                   p.slotReRegisrationReport(d);
               })
        << reRegistration + RegistrationBody + QStringLiteral("\n Код причины перерегистрации: Замена ОФД");
    // A code without a name in the table is shown as its number, so an unfamiliar reason still
    // reaches the reader.
    QTest::newRow("re-registration, reason beyond the table")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint8ReasonCode = 7;
                   p.slotReRegisrationReport(d);
               })
        << reRegistration + RegistrationBody + QStringLiteral("\n Код причины перерегистрации: 7");
    // With the reason code left at 0 the mask is used. Each number is the bit's position plus one,
    // joined by commas without spaces: bits 0, 2 and 31 give 1,3,32. Bit 31 also checks that the
    // mask is handled as unsigned up to its top.
    QTest::newRow("re-registration, mask bits 0, 2, 31")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint32Reasons = 0x80000005u;
                   p.slotReRegisrationReport(d);
               })
        << reRegistration + RegistrationBody +
               QStringLiteral("\n Коды причин изменения сведений о ККТ: 1,3,32");
    // Bit 25 adds no number to the list, yet the mask is not zero, so the caption still appears
    // with nothing after its colon and space.
    QTest::newRow("re-registration, mask bit 25 alone")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = registration();
                   d.quint32Reasons = 1u << 25;
                   p.slotReRegisrationReport(d);
               })
        << reRegistration + RegistrationBody + QStringLiteral("\n Коды причин изменения сведений о ККТ: ");

    // The arguments are time, document number, fiscal sign and shift number. A time of 0 is
    // printed as the start of 1970, not treated as a missing date.
    QTest::newRow("shift opening, time 0")
        << Feed([](FormReadArchiveDocument& p) { p.slotOpenShiftReport(0, 2, 42, 1); })
        << QStringLiteral(
               "\nТип документа: Отчет об открытии смены\n Дата и время: 01.01.1970 00:00\n Номер ФД: 2"
               "\n Фискальный признак: 0000000042\n Номер смены: 1");
    // 4294967295 is the largest quint32. A detour through a signed int would print -1 here, and at
    // ten digits the fiscal sign gets no padding.
    QTest::newRow("shift closing, largest numbers")
        << Feed([](FormReadArchiveDocument& p)
                { p.slotCloseShiftReport(March2024, 4294967295u, 4294967295u, 9); })
        << QStringLiteral("\nТип документа: Отчет о закрытии смены\n Дата и время: 31.03.2024 02:30"
                          "\n Номер ФД: 4294967295\n Фискальный признак: 4294967295\n Номер смены: 9");
    // This slot takes the INN and the registration number as separate strings, and the text ends
    // after them: no tax systems or work modes are listed.
    QTest::newRow("closing of the ФН")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   QString inn = QStringLiteral("7700000000"), rn = QStringLiteral("0000000001012345");
                   p.slotCloseFNReport(March2020, 17, 42, inn, rn);
               })
        << QStringLiteral("\nТип документа: Отчет о закрытии фискального накопителя") + Header +
               QStringLiteral("\n ИНН: 7700000000\n Регистрационный номер ККТ: 0000000001012345");
    // A date for the first unsent document is passed in, but with a count of 0 it must not be
    // shown.
    QTest::newRow("calculation report, 0 unsent")
        << Feed([](FormReadArchiveDocument& p) { p.slotCalculationReport(March2020, 17, 42, 0, March2024); })
        << QStringLiteral("\nТип документа: Отчет о текущем состоянии расчетов") + Header +
               QStringLiteral("\n Количество непереданных ФД: 0");
    // Now that the count is not 0 the date line appears, as a date without the time of day: 02:30
    // of the same reading is dropped.
    QTest::newRow("calculation report, 3 unsent")
        << Feed([](FormReadArchiveDocument& p) { p.slotCalculationReport(March2020, 17, 42, 3, March2024); })
        << QStringLiteral("\nТип документа: Отчет о текущем состоянии расчетов") + Header +
               QStringLiteral(
                   "\n Количество непереданных ФД: 3\n Дата первого из непереданных ФД: 31.03.2024");
    // The one text here that does not start with an empty line. The slot takes the operator's sign
    // before the document number, while the text shows the number first, so swapped arguments
    // would be noticed.
    QTest::newRow("confirmation")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   QString sign = QStringLiteral("00112233445566778899AABBCCDDEEFF");
                   p.slotConfirmationOperator(March2024, sign, 17);
               })
        << QStringLiteral("Подтверждение оператора\n Дата и время: 31.03.2024 02:30\n Номер ФД: 17"
                          "\n Фискальный признак ОФД: 00112233445566778899AABBCCDDEEFF");

    // The total is printed even at 0.00, whereas payments and VAT sums of zero have no line at
    // all.
    QTest::newRow("receipt without goods")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = base();
                   d.quint8CalculationSign = 1;
                   p.slotReceipt(d);
               })
        << QStringLiteral("\nТип документа: Кассовый чек") + Header +
               QStringLiteral("\n Признак расчёта: Приход\n Итог чека: 0.00");
    // Four items are listed ahead of the receipt's own sign and total. Between them they cover
    // known, zero and out-of-table values of subject, payment method and agent, and each form of
    // item code.
    QTest::newRow("receipt with goods, payments, VAT and 300")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = base();
                   d.quint8CalculationSign = 2;
                   d.dTotal = 300.5;
                   d.dCash = 100.0;
                   d.dElectronic = 0.004; // rounds to 0.00: not shown
                   d.dCounterProvision = 200.5;
                   d.dVAT20 = 16.67;
                   d.dVAT10_110 = 0.01;
                   d.qbaTag300 = QByteArray::fromHex("0a1bff");
                   // The prefix bytes 0x45 and 0x0D appear as 69 and 13, then come the 13-digit
                   // number and the decoded text up to the zero byte, so "rest" is not shown. The
                   // explicit length 5 is needed because a QByteArray made from a plain C string
                   // would end at that leading zero.
                   auto g = goods(1, 4, Gtin + ibm866(QStringLiteral("Ёж")) + QByteArray("\0rest", 5), 4);
                   g.qstrSupplierINN = QStringLiteral("500100732259");
                   // Zero subject and method lose their lines, and a code with another prefix is
                   // shown in hex. Subject 19 and method 8 have no name and no line either, and
                   // neither has an empty code. In 0x85, bits 0 and 2 give two agent names while
                   // bit 7 gives none, so 0x80 alone drops the agent line. A bare number leaves a
                   // trailing space after it.
                   d.qlistGoods << g << goods(0, 0, QByteArray::fromHex("01abff"), 64)
                                << goods(19, 8, QByteArray(), 0x85) << goods(18, 7, Gtin, 0x80);
                   p.slotReceipt(d);
               })
        << QStringLiteral("\nТип документа: Кассовый чек") + Header +
               QStringLiteral("\n  Признак предмета расчета: Товар"
                              "\n  КТ: 6913 4601234567890 Ёж"
                              "\n  Количество предмета расчета: 1.500"
                              "\n  Стоимость предмета расчета: 150.00"
                              "\n  Признак способа расчета: Полный расчет"
                              "\n  ИНН поставщика: 500100732259"
                              "\n  Признак агента по предмету расчета: Пл. агент"
                              "\n  КТ: 01ABFF"
                              "\n  Количество предмета расчета: 1.500"
                              "\n  Стоимость предмета расчета: 150.00"
                              "\n  Признак агента по предмету расчета: Агент"
                              "\n  Количество предмета расчета: 1.500"
                              "\n  Стоимость предмета расчета: 150.00"
                              "\n  Признак агента по предмету расчета: Банк. пл. агент, Пл. агент"
                              "\n  Признак предмета расчета: Курортный сбор"
                              "\n  КТ: 6913 4601234567890 "
                              "\n  Количество предмета расчета: 1.500"
                              "\n  Стоимость предмета расчета: 150.00"
                              "\n  Признак способа расчета: Оплата кредита"
                              "\n Признак расчёта: Возврат прихода"
                              "\n Итог чека: 300.50"
                              "\n Наличными: 100.00"
                              "\n Встречными предоставлениями: 200.50"
                              "\n Сумма НДС по ставке 20%: 16.67"
                              "\n Сумма НДС по расч. ставке 10/110: 0.01"
                              "\n ФПА: 0A1BFF");
    // Shared by the three kinds below, which differ in the type line alone. Sign 9 has no name and
    // is shown as a number.
    const QString signOnly = QStringLiteral("\n Признак расчёта: 9\n Итог чека: 0.00");
    QTest::newRow("БСО, sign beyond the table") << Feed(
                                                       [](FormReadArchiveDocument& p)
                                                       {
                                                           auto d = base();
                                                           d.quint8CalculationSign = 9;
                                                           p.slotBSO(d);
                                                       })
                                                << QStringLiteral("\nТип документа: БСО") + Header + signOnly;
    // The same data as for the БСО, so that a slot wired to the wrong type line is what would make
    // this row fail.
    QTest::newRow("correction receipt")
        << Feed(
               [](FormReadArchiveDocument& p)
               {
                   auto d = base();
                   d.quint8CalculationSign = 9;
                   p.slotCorrectionReceipt(d);
               })
        << QStringLiteral("\nТип документа: Кассовый чек коррекции") + Header + signOnly;
    QTest::newRow("correction БСО") << Feed(
                                           [](FormReadArchiveDocument& p)
                                           {
                                               auto d = base();
                                               d.quint8CalculationSign = 9;
                                               p.slotCorrectionBSO(d);
                                           })
                                    << QStringLiteral("\nТип документа: БСО коррекции") + Header + signOnly;
}

void TestArchiveText::paragraphs()
{
    QFETCH(Feed, feed);
    QFETCH(QString, text);
    // A new page for each row keeps paragraphs of earlier rows out of the comparison, since the
    // slots append.
    FormReadArchiveDocument page;
    feed(page);
    // Line by line, so that a difference names its line.
    QCOMPARE(page.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().split(QLatin1Char('\n')),
             text.split(QLatin1Char('\n')));
}

// A positive offset in these rules means west of UTC, so "<-03>3" is three hours behind. M3.5.0 is
// the last Sunday of March, with the change at 02:00 when no hour is given, and 31.03.2024 is that
// Sunday.
void TestArchiveText::registerTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    // POSIX rules, so that no zone database is needed: a zone without summer time west of UTC, and
    // one whose clocks skip 02:00 to 03:00 on 31.03.2024, so that 02:30 does not exist there.
    for (const char* zone : {"UTC0", "<-03>3", "CET-1CEST,M3.5.0,M10.5.0/3"})
        QTest::newRow(zone) << QByteArray(zone);
}

// Runs both directions of the conversion, reading to text and reading to seconds, with the process
// itself moved to another time zone through TZ.
void TestArchiveText::registerTimes()
{
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it has already read, so the new TZ has to be loaded before the
    // conversions run.
    tzset();

    // What the page shows is the register's clock reading, whatever the computer's zone.
    QCOMPARE(FormReadArchiveDocument::registerTimeText(March2020, QStringLiteral("dd.MM.yyyy hh:mm")),
             QStringLiteral("05.03.2020 12:00"));
    // In the third zone 02:30 does not exist as local time, so a conversion that passed through
    // local time would come out with a different hour.
    QCOMPARE(FormReadArchiveDocument::registerTimeText(March2024, QStringLiteral("dd.MM.yyyy hh:mm")),
             QStringLiteral("31.03.2024 02:30"));
    // And what the EGAIS report sends for a reading is its seconds back.
    QCOMPARE(TReportEGAIS::registerTime(QDate(2020, 3, 5), QTime(12, 0)), quint32(March2020));
    // The inverse must not apply the zone either. Three hours west of UTC, a local reading of
    // 12:00 on 05.03.2020 would give 1583420400, which is 10800 too many.
    QCOMPARE(TReportEGAIS::registerTime(QDate(2024, 3, 31), QTime(2, 30)), quint32(March2024));

    // qgetenv gives an empty array for a variable that is not set, and putting that back would
    // leave an empty TZ in place of none.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    // Loads the restored zone, so that whatever runs next in this process is back on the
    // computer's own time.
    tzset();
}

// The child widgets are found by their object names, which therefore have to stay as they are in
// the form.
void TestArchiveText::resetEmptiesAndOkReads()
{
    FormReadArchiveDocument page;
    auto* text = page.findChild<QTextEdit*>(QStringLiteral("textEdit"));
    auto* box = page.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QSignalSpy reads(&page, &FormReadArchiveDocument::signalReadArchiveDocumentFN);

    // The same document twice must give two paragraphs: the page appends and does not merge
    // repeats.
    page.slotOpenShiftReport(March2020, 2, 42, 1);
    page.slotOpenShiftReport(March2020, 2, 42, 1);
    QCOMPARE(text->toPlainText().count(QStringLiteral("Отчет об открытии смены")), 2);
    // OK reads and leaves the text alone.
    page.findChild<QSpinBox*>(QStringLiteral("spinBoxNumber"))->setValue(2147483647);
    box->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(reads.count(), 1);
    // setValue clamps to the spin box's range, so this comparison also proves that the range
    // reaches the largest int.
    QCOMPARE(reads.at(0).at(0).toUInt(), 2147483647u);
    QCOMPARE(text->toPlainText().count(QStringLiteral("Отчет об открытии смены")), 2);

    box->button(QDialogButtonBox::Reset)->click();
    QVERIFY(text->toPlainText().isEmpty());
    page.slotCloseShiftReport(March2020, 3, 42, 1);
    // The six are the empty first line, type, date, document number, fiscal sign and shift. Had
    // Reset left an empty block ahead of the new paragraph, there would be seven.
    QCOMPARE(text->document()->blockCount(), 6); // one paragraph's lines, nothing before it
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("\nТип документа: Отчет о закрытии смены")));
}

// Widgets need a QApplication, which this form of main creates before the tests run.
QTEST_MAIN(TestArchiveText)
#include "tst_archivetext.moc"
