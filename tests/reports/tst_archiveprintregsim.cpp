// The archive and printing pages as a user works them: the real page stack, offscreen, its RS-232
// link on a pseudo-terminal to the register simulator in this process. Documents are made on the
// register and read back from its archive; codes, archive documents, text files and EGAIS reports
// are printed; what the register received is compared byte for byte, and refusals reach the user.

#include "connection/stackregsim.h"
#include "errorboxes.h"
#include "programstore.h"
#include "signalcount.h"

#include "formprintfile.h"
#include "formreadarchivedocument.h"
#include "formreportegais.h"
#include "tactionlabel.h"
#include "tdialogcommandisexecuted.h"
#include "tdocument.h"
#include "twriteticketfromofd.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimeEdit>
#include <QtEndian>
#include <QtTest>

#include "pageprobe.h"

#include <ctime>
#include <memory>

using namespace PageProbe;

namespace
{
// The register's clock stands at 05.03.2020 12:00 while documents are made.
constexpr quint32 Now = 1583409600;

// Low half first, each half through u16, so the bytes come out little-endian on a host of either
// byte order: 999999 is 0x000F423F and gives 3F 42 0F 00.
QByteArray u32(quint32 value)
{
    return u16(quint16(value & 0xFFFF)) + u16(quint16(value >> 16));
}

// The time is formatted in UTC, so the expected texts don't depend on the machine's zone. Seconds
// are dropped: Now gives "05.03.2020 12:00".
QString timeText(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// Each part begins with its own line break, so the result is joined straight onto a title line.
// The sign is padded with zeros to ten digits: 42 is shown as 0000000042.
QString header(quint32 time, quint32 number, quint32 sign)
{
    return QStringLiteral("\n Дата и время: ") + timeText(time) + QStringLiteral("\n Номер ФД: ") +
           QString::number(number) + QStringLiteral("\n Фискальный признак: ") +
           QString::asprintf("%010u", sign);
}

// One archive entry in the form mergeStateJson takes. JSON numbers are doubles, which hold every
// 32-bit value exactly, hence the casts. The tag bytes travel as hex with blanks between them, and
// each entry is dated Now, which the expected headers rely on.
QJsonObject archived(int ffdType, quint32 number, quint32 sign, const QByteArray& tags)
{
    return QJsonObject{{"ffdType", ffdType},  {"number", double(number)},
                       {"time", double(Now)}, {"fiscalSign", double(sign)},
                       {"shift", 3},          {"tags", QString::fromLatin1(tags.toHex(' '))}};
}
} // namespace

// QtTest runs init and cleanup around each test function and each data row, so each case gets a
// fresh page stack and simulator. That is why tests may wait for a document log of exactly one
// entry. The program store is set up once and outlives the cases, so settings written there carry
// over unless init resets them.
class TestArchivePrintRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void archiveOfADay();
    void seededArchive();
    void codes_data();
    void codes();
    void archivePrinting_data();
    void archivePrinting();
    void textFile();
    void textFileEncodings_data();
    void textFileEncodings();
    void egaisSignatureRule_data();
    void egaisSignatureRule();
    void egais_data();
    void egais();
    void egaisLastReport();

private:
    // From the main page, as the items stand only there.
    bool clickItem(const QString& text)
    {
        stack->slotGoToMainPage();
        return rig->click(text);
    }
    QTextEdit* readArchive(quint32 number);
    QByteArray lastCommandData(quint8 command) const;

    // Holds the program store for the whole run, so it must outlast every rig.
    QTemporaryDir tmp;
    // Owns the page stack and the simulator. The two pointers below are borrowed from it and are
    // valid only from init to cleanup.
    std::unique_ptr<StackRegsim> rig;
    MainStackedWidget* stack = nullptr;
    regsim::RegisterSimulator* sim = nullptr;
};

void TestArchivePrintRegsim::initTestCase()
{
    // Registers the resources explicitly, which Qt requires when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    store().setValue("Update", 1);
}

void TestArchivePrintRegsim::init()
{
    // The store is shared between cases and a failed check leaves a test at once, so
    // egaisLastReport may have left 2 here. The reset comes before the pages are built.
    store().setValue("Report", 0);
    rig = std::make_unique<StackRegsim>(Wire::RS232);
    // The expected texts and archive entries carry Now, so the clock is set before the link comes
    // up and any document can be made.
    rig->sim->setRegisterTime(Now, false);
    QVERIFY(rig->join());
    stack = rig->stack.get();
    sim = rig->sim;
    // QWidget::isVisible is true only when all the parents are shown as well. Without this the
    // visibility checks on the EGAIS page would fail.
    stack->show();
}

void TestArchivePrintRegsim::cleanup()
{
    // The chooser set in textFile refers to a local variable of that test. It is removed here,
    // where an early return from a failed check cannot skip it.
    FormPrintFile::setFileChooser(nullptr);
    // The borrowed pointers go first, so that neither is left pointing into the destroyed rig.
    stack = nullptr;
    sim = nullptr;
    rig.reset();
}

// Searches from the newest entry back, so a repeated command yields its latest data. When the
// command has not been sent, the result is the word "none", which differs from a command sent with
// empty data and lets callers poll until the real bytes arrive.
QByteArray TestArchivePrintRegsim::lastCommandData(quint8 command) const
{
    const auto log = sim->commandLog();
    for (int i = log.size() - 1; i >= 0; --i)
        if (log.at(i).command == command)
            return log.at(i).data;
    return QByteArray("none");
}

// Reads a document through the page as the user does; the page's text area, or nullptr.
QTextEdit* TestArchivePrintRegsim::readArchive(quint32 number)
{
    // QVERIFY returns without a value and cannot be used in a function with a result. Each failed
    // step therefore returns nullptr, and the caller's check reports the document number.
    if (!clickItem(QStringLiteral("Считать документ из архива ФН")))
        return nullptr;
    auto* page = qobject_cast<FormReadArchiveDocument*>(stack->currentWidget());
    if (!page)
        return nullptr;
    auto* text = page->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    // Emptied first, so that text left by an earlier read cannot pass for the answer to this one.
    text->clear();
    // The log also holds the documents made earlier in the test, so the new request is recognised
    // by growth of one and not by an absolute size.
    const int before = sim->documentLog().size();
    page->findChild<QSpinBox*>(QStringLiteral("spinBoxNumber"))->setValue(int(number));
    // OK comes back only when the register has finished with the last read.
    QPushButton* ok = okButton(page, "buttonBox");
    if (!QTest::qWaitFor([ok]() { return ok->isEnabled(); }, 10000))
        return nullptr;
    ok->click();
    // The log entry shows only that the request has reached the register. The wait for an idle
    // link follows, because the caller compares the text as soon as it gets it.
    if (!QTest::qWaitFor([&]() { return sim->documentLog().size() == before + 1; }, 10000) ||
        !rig->waitIdle())
        return nullptr;
    // The request: type 87 with 1040, byte for byte.
    if (sim->documentLog().last().data != document(87, item(1040, u32(number))))
        return nullptr;
    return text;
}

// Makes documents 2 to 4 on the register, then reads 1 to 4 back through the page. Number 1 is the
// registration report, which the simulator's archive holds from the start. The order of the steps
// fixes the numbers in the expected texts.
void TestArchivePrintRegsim::archiveOfADay()
{
    ErrorBoxes errors;
    // A shift, through its page.
    QVERIFY(clickItem(QStringLiteral("Открытие смены")));
    QWidget* open = stack->currentWidget();
    open->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(QStringLiteral("Иванова"));
    okButton(open, "buttonBox")->click();
    // The shift opening is the first entry in the log although it is document 2 in the archive:
    // the log counts what was sent, and the registration report was not.
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    QVERIFY(rig->waitIdle());

    // A receipt with a marking code and two payments, and a correction, through the stack's objects.
    TDocument* receipts = nullptr;
    TDocument* corrections = nullptr;
    TWriteTicketFromOFD* tickets = nullptr;
    // The stack holds several objects of these classes, so the class alone does not identify one.
    // Documents are told apart by their owner, the ticket writer by whether its detailed error
    // signal is connected.
    for (TProtocol* object : stack->commandObjects())
    {
        if (auto* doc = qobject_cast<TDocument*>(object))
        {
            if (doc->ownerId() == OwnerId::Receipt)
                receipts = doc;
            if (doc->ownerId() == OwnerId::Correction)
                corrections = doc;
        }
        // The background exchange's writer: the one whose detailed refusals go to its task.
        if (auto* writer = qobject_cast<TWriteTicketFromOFD*>(object))
            if (SignalCount::receivers(writer, "signalError(quint16,QByteArray&)") > 0)
                tickets = writer;
    }
    // Checked before use, so a missing object fails the test here and is not dereferenced below.
    QVERIFY(receipts && corrections && tickets);
    // These values come back in the receipt's text: subject 1 as "Товар", payment method 4 as
    // "Полный расчет", quantity 1 as "1.000".
    LS::TGoods milk;
    milk.qstrName = QStringLiteral("Молоко");
    milk.dPrice = 100.00;
    milk.dQuantity = 1;
    milk.dTotal = 100.00;
    milk.quint8VAT = 1;
    milk.quint8Subject = 1;
    milk.quint8PaymentMethod = 4;
    // 01, the GTIN 04601234567890 and the serial "ABC": as the marking code dialog builds it.
    milk.qbaItemCode = QByteArray::fromHex("450D042F4EF3B2D2") + "ABC";
    LS::TCheck sale;
    sale.qstrCashier = QStringLiteral("Иванова");
    sale.iCalculationSign = 1;
    sale.quint8TaxSystem = 1;
    sale.qvecGoods << milk;
    // The two payments, 40.00 and 60.00, add up to the item's 100.00, and each has its own line in
    // the expected text.
    sale.dCash = 40.00;
    sale.dElectronic = 60.00;
    receipts->slotReceipt(sale);
    QVERIFY(rig->waitIdle());
    // An entry in the log doesn't mean the register accepted the document; result 0 does. The
    // tickets below need a receipt that was really made.
    QCOMPARE(sim->documentLog().last().result, quint16(0));

    // The ОФД's tickets for the shift opening and the receipt: the receipt's carries its sign.
    QByteArray first = QByteArray(16, '\x11');
    // The call names no document, so the order of the two calls decides which ticket belongs to
    // which. Distinct contents make a swap visible: sixteen bytes of 11 must appear as thirty-two
    // ones under document 2, the second ticket under document 3.
    tickets->slotWriteDateOFD(44, 0, first);
    QVERIFY(rig->waitIdle());
    QByteArray second = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    tickets->slotWriteDateOFD(44, 0, second);
    QVERIFY(rig->waitIdle());

    LS::TCheck correction;
    correction.qstrCashier = QStringLiteral("Иванова");
    correction.iCalculationSign = 1;
    correction.quint8TaxSystem = 1;
    correction.qstrCorrectionNumber = QStringLiteral("1");
    correction.qint64CorrectionDate = Now;
    // The same goods line is used again, now without a marking code, and paid wholly in cash.
    milk.qbaItemCode.clear();
    correction.qvecGoods << milk;
    correction.dCash = 100.00;
    corrections->slotCorrection(correction);
    QVERIFY(rig->waitIdle());
    // A refusal while the documents were made would otherwise surface later as a confusing
    // difference in the text.
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The register makes up the fiscal signs, so they are taken from its state and not written
    // down here. The same goes for the time of the registration report, while the other three
    // documents must carry Now.
    const regsim::RegisterState state = sim->state();
    QCOMPARE(state.archive.size(), 4);
    auto sign = [&state](int i) { return state.archive.at(i).fiscalSign; };
    // In the receipt the marking code is shown in parts: its first two bytes, 45 and 0D, as the
    // decimals 69 and 13, the next six as one big-endian number, 4601234567890, without the GTIN's
    // leading zero, and the rest as the text ABC.
    const QStringList expected = {
        QStringLiteral("\nТип документа: Отчет о регистрации ККТ") +
            header(state.archive.at(0).time, 1, sign(0)) + QStringLiteral("\n ИНН: ") + state.inn +
            QStringLiteral("\n Регистрационный номер ККТ: ") + state.rn,
        QStringLiteral("\nТип документа: Отчет об открытии смены") + header(Now, 2, sign(1)) +
            QStringLiteral("\n Номер смены: 1\nПодтверждение оператора\n Дата и время: ") + timeText(Now) +
            QStringLiteral("\n Номер ФД: 2\n Фискальный признак ОФД: 11111111111111111111111111111111"),
        QStringLiteral("\nТип документа: Кассовый чек") + header(Now, 3, sign(2)) +
            QStringLiteral("\n  Признак предмета расчета: Товар"
                           "\n  КТ: 6913 4601234567890 ABC"
                           "\n  Количество предмета расчета: 1.000"
                           "\n  Стоимость предмета расчета: 100.00"
                           "\n  Признак способа расчета: Полный расчет"
                           "\n Признак расчёта: Приход"
                           "\n Итог чека: 100.00"
                           "\n Наличными: 40.00"
                           "\n Безналичными: 60.00"
                           "\nПодтверждение оператора\n Дата и время: ") +
            timeText(Now) +
            QStringLiteral("\n Номер ФД: 3\n Фискальный признак ОФД: 00112233445566778899AABBCCDDEEFF"),
        QStringLiteral("\nТип документа: Кассовый чек коррекции") + header(Now, 4, sign(3)),
    };
    for (quint32 number = 1; number <= 4; ++number)
    {
        QTextEdit* text = readArchive(number);
        QVERIFY2(text, qPrintable(QString::number(number)));
        // Texts are compared as lists of lines, because QCOMPARE then names the first line that
        // differs instead of printing two long strings.
        const QString shown = text->toPlainText();
        // The registration report goes on with the systems and modes; the correction with its lines.
        if (number == 2 || number == 3)
            QCOMPARE(shown.split(QLatin1Char('\n')), expected.at(int(number) - 1).split(QLatin1Char('\n')));
        else
            QVERIFY2(shown.startsWith(expected.at(int(number) - 1)), qPrintable(shown));
    }
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // Reset empties the page; a number the archive does not hold is refused and shown.
    auto* page = stack->currentWidget();
    page->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Reset)->click();
    QVERIFY(page->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().isEmpty());
    // The archive ends at document 4, so 99 is well past it. readArchive is left out here, as the
    // refusal and the state of the page are what matter.
    page->findChild<QSpinBox*>(QStringLiteral("spinBoxNumber"))->setValue(99);
    QTRY_VERIFY_WITH_TIMEOUT(okButton(page, "buttonBox")->isEnabled(), 10000);
    okButton(page, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(0x0108), 1, 10000);
    QVERIFY(rig->waitIdle());
    // A refused read must leave nothing behind in the text area, and the button must come back so
    // that another number can be tried.
    QVERIFY(page->findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().isEmpty());
    QTRY_VERIFY(okButton(page, "buttonBox")->isEnabled());
}

void TestArchivePrintRegsim::seededArchive()
{
    // What the simulator cannot make itself: a re-registration, the closing of the ФН, a
    // calculation report, БСО with VAT and tag 300, a correction БСО.
    auto tag = [](quint16 t, const QByteArray& v) { return item(t, v); };
    // Shared by both re-registration reports. The tax system byte 1 is shown as "ОСН", and the
    // mode byte 0 gives the six mode lines that all end in 0.
    const QByteArray registrationTags = tag(1018, "500100732259") + tag(1037, "0000000001012345") +
                                        tag(1062, QByteArray(1, '\x01')) + tag(900, QByteArray(1, '\0'));
    // Numbers 10 to 15 keep clear of the registration report, which already holds number 1.
    QJsonArray archive;
    // The two re-registrations differ only in how the reason is given. Tag 1101 holds a single
    // code, 2, shown as "Замена ОФД". Tag 1205 holds a bit mask: 05 00 00 80 is 0x80000005 in
    // little-endian order, bits 0, 2 and 31, and as codes count from one it is shown as 1,3,32.
    // The top bit also catches a mask handled as a signed number.
    archive << archived(11, 10, 42, registrationTags + tag(1101, QByteArray(1, '\x02')))
            << archived(11, 11, 43, registrationTags + tag(1205, QByteArray::fromHex("05000080")))
            << archived(6, 12, 44, tag(1018, "500100732259") + tag(1037, "0000000001012345"))
            << archived(21, 13, 45, tag(1097, u32(0)) + tag(1098, u32(0)))
            << archived(4, 14, 46,
                        tag(1054, QByteArray(1, '\x01')) + tag(1020, QByteArray::fromHex("1027")) +
                            tag(1031, QByteArray::fromHex("1027")) + tag(1139, QByteArray::fromHex("8206")) +
                            tag(300, QByteArray::fromHex("0a0b")))
            << archived(41, 15, 47, tag(1054, QByteArray(1, '\x03')) + tag(1020, QByteArray::fromHex("64")));
    QString error;
    QVERIFY2(sim->mergeStateJson(QJsonObject{{"archive", archive}}, &error), qPrintable(error));

    const QString body =
        QStringLiteral("\n ИНН: 500100732259\n Регистрационный номер ККТ: 0000000001012345"
                       "\n Системы налогообложения: ОСН\n Режим работы"
                       "\n  Шифрование: 0\n  Автономный режим: 0\n  Автоматический режим: 0"
                       "\n  Применение в сфере услуг: 0\n  Режим БСО: 0\n  Применение в Интернет: 0");
    const QString reRegistration =
        QStringLiteral("\nТип документа: Отчет об изменении параметров регистрации");
    // Sums are little-endian counts of kopecks, as long as they need to be. 10 27 is 10000, shown
    // as 100.00; 82 06 is 1666, shown as 16.66; the single byte 64 is 100, shown as 1.00.
    // Calculation sign 1 reads "Приход" and 3 reads "Расход". Tag 300 is shown as plain hex in
    // capitals.
    const QList<QPair<quint32, QString>> cases = {
        {10, reRegistration + header(Now, 10, 42) + body +
                 QStringLiteral("\n Код причины перерегистрации: Замена ОФД")},
        {11, reRegistration + header(Now, 11, 43) + body +
                 QStringLiteral("\n Коды причин изменения сведений о ККТ: 1,3,32")},
        {12, QStringLiteral("\nТип документа: Отчет о закрытии фискального накопителя") +
                 header(Now, 12, 44) +
                 QStringLiteral("\n ИНН: 500100732259\n Регистрационный номер ККТ: 0000000001012345")},
        {13, QStringLiteral("\nТип документа: Отчет о текущем состоянии расчетов") + header(Now, 13, 45) +
                 QStringLiteral("\n Количество непереданных ФД: 0")},
        {14, QStringLiteral("\nТип документа: БСО") + header(Now, 14, 46) +
                 QStringLiteral("\n Признак расчёта: Приход\n Итог чека: 100.00\n Наличными: 100.00"
                                "\n Сумма НДС по ставке 20%: 16.66\n ФПА: 0A0B")},
        {15, QStringLiteral("\nТип документа: БСО коррекции") + header(Now, 15, 47) +
                 QStringLiteral("\n Признак расчёта: Расход\n Итог чека: 1.00")},
    };
    ErrorBoxes errors;
    // Unlike in archiveOfADay, every tag is known here, so each text is compared whole, with no
    // tail left unchecked.
    for (const auto& c : cases)
    {
        QTextEdit* text = readArchive(c.first);
        QVERIFY2(text, qPrintable(QString::number(c.first)));
        QCOMPARE(text->toPlainText().split(QLatin1Char('\n')), c.second.split(QLatin1Char('\n')));
    }
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// "typed" goes into the field and "kept" is what the field must then hold. "data" is the whole
// body of the print command: the kind of code and the length, two little-endian bytes each, then
// the characters. For 12 digits of EAN-13 that is 00 00 0C 00 and the digits. "refusal" is the
// register's error code, or 0.
void TestArchivePrintRegsim::codes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("refusal");

    QTest::newRow("EAN-13, 12 digits")
        << "EAN-13"
        << "460123456789"
        << "460123456789" << QByteArray::fromHex("00000c00") + "460123456789" << 0;
    // The field stops at twelve digits, so the last two of the fourteen typed never get in.
    QTest::newRow("EAN-13, more digits than it takes")
        << "EAN-13"
        << "46012345678901"
        << "460123456789" << QByteArray::fromHex("00000c00") + "460123456789" << 0;
    // The page does not judge a short code itself. The command goes out with length 5, and the
    // refusal comes from the register.
    QTest::newRow("EAN-13, 5 digits, refused")
        << "EAN-13"
        << "46012"
        << "46012" << QByteArray::fromHex("00000500") + "46012" << 0x11;
    QTest::newRow("EAN-13, empty, refused") << "EAN-13"
                                            << ""
                                            << "" << QByteArray::fromHex("00000000") << 0x11;
    QTest::newRow("EAN-8, 7 digits") << "EAN-8"
                                     << "4601234"
                                     << "4601234" << QByteArray::fromHex("01000700") + "4601234" << 0;
    QTest::newRow("UPC-A, 11 digits")
        << "UPC-A"
        << "03600029145"
        << "03600029145" << QByteArray::fromHex("02000b00") + "03600029145" << 0;
    // The validator drops only the offending key: "b" is lost, the characters around it stay, and
    // the length sent is 3.
    QTest::newRow("Code 39, lower case refused while typing")
        << "Code 39"
        << "Ab-1"
        << "A-1" << QByteArray::fromHex("03000300") + "A-1" << 0;
    QTest::newRow("Code 39, comma passes the page, not the printer")
        << "Code 39"
        << "A,B"
        << "A,B" << QByteArray::fromHex("03000300") + "A,B" << 0x11;
    const QString sample = QStringLiteral("http://check.example.org/?id=00000000-0000-0000-0000-000000000000"
                                          "&dt=2001011200&cn=Shop");
    // A null "typed" leaves the field alone, so this row also checks the text the page opens with.
    QTest::newRow("QR, the sample as it stands")
        << "QR code" << QString() << sample << u16(4) + u16(quint16(sample.size())) + sample.toLatin1() << 0;
    // 256 is 0x0100, sent as 00 01: the shortest length that needs the high byte, so a length cut
    // to one byte would show up as 0.
    const QString long256 = QString(256, QLatin1Char('Q'));
    QTest::newRow("QR, 256 characters")
        << "QR code" << long256 << long256 << QByteArray::fromHex("04000001") + long256.toLatin1() << 0;
    // The emoji takes two UTF-16 units in the string but becomes a single "?". The data is
    // therefore 86 3F 51, and the length is 3, counted in encoded bytes and not in the string's
    // four units.
    const QString wide = QString::fromUtf8("Ж\xF0\x9F\x98\x80Q");
    QTest::newRow("QR, a character outside the BMP")
        << "QR code" << wide << wide << QByteArray::fromHex("04000300863f51") << 0;
}

void TestArchivePrintRegsim::codes()
{
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QByteArray, data);
    QFETCH(int, refusal);
    ErrorBoxes errors;

    QVERIFY(clickItem(item));
    QWidget* page = stack->currentWidget();
    auto* input = page->findChild<QLineEdit*>();
    QVERIFY(input);
    // Null and empty differ here: null means "don't touch the field", while the empty row clears
    // it and sends no characters.
    if (!typed.isNull())
    {
        // Only short, purely ASCII text is typed key by key; Latin-1 and UTF-8 bytes are equal
        // just for ASCII. The rest goes through setText, which does not consult the validator.
        input->clear();
        // Typed as a user would, so that the validator and the length limit judge each key.
        if (typed.size() < 40 && typed.toLatin1() == typed.toUtf8())
            QTest::keyClicks(input, typed);
        else
            input->setText(typed);
    }
    QCOMPARE(input->text(), kept);
    QPushButton* ok = okButton(page, "buttonBox");
    ok->click();
    // The button is disabled within the click itself, so a second click cannot queue the same code
    // again while the first is on its way.
    QVERIFY(!ok->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(lastCommandData(0xA0).toHex(' '), data.toHex(' '), 10000);
    QVERIFY(rig->waitIdle());
    QTRY_VERIFY(ok->isEnabled());
    QTRY_VERIFY(!stack->commandDialog()->isVisible());
    // The error box may come after the link has gone idle, so it is waited for. The exact total
    // that follows then rules out a second box, or any box at all when no refusal is expected.
    if (refusal)
        QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(quint16(refusal)), 1, 5000);
    QCOMPARE(errors.count(), refusal ? 1 : 0);
    // The text stays for a correction.
    QCOMPARE(input->text(), kept);
    QCOMPARE(stack->currentWidget(), page);
}

// Each row gives the menu item, the number entered and the exact document the register must
// receive. A fresh simulator's archive holds document 1 only, so the rows with other numbers
// expect the refusal 0x108.
void TestArchivePrintRegsim::archivePrinting_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("tagList");
    QTest::addColumn<int>("refusal");

    // The largest value a spin box can hold, which is also the largest signed 32-bit number; low
    // byte first it is FF FF FF 7F.
    QTest::newRow("archive document, largest number")
        << "Распечатать документ из архива ФН" << 2147483647
        << document(82, item(1040, QByteArray::fromHex("ffffff7f"))) << 0x108;
    // Written out, the request is 52 00 08 00 10 04 04 00 01 00 00 00: type 82, eight bytes of
    // items, then tag 1040 with a four-byte value of 1.
    QTest::newRow("archive document 1")
        << "Распечатать документ из архива ФН" << 1 << document(82, item(1040, u32(1))) << 0;
    QTest::newRow("copy of document 1") << "Копия документа" << 1 << document(86, item(1040, u32(1))) << 0;
    // This number is sent under tag 907 in a single byte, so 255 is the highest it can carry.
    QTest::newRow("registration report 255, refused")
        << "Отчёт регистрации из буфера ФН" << 255 << document(83, item(907, QByteArray(1, '\xff'))) << 0x108;
    QTest::newRow("registration report 1")
        << "Отчёт регистрации из буфера ФН" << 1 << document(83, item(907, QByteArray(1, '\x01'))) << 0;
}

void TestArchivePrintRegsim::archivePrinting()
{
    QFETCH(QString, item);
    QFETCH(int, number);
    QFETCH(QByteArray, tagList);
    QFETCH(int, refusal);
    ErrorBoxes errors;

    QVERIFY(clickItem(item));
    QWidget* page = stack->currentWidget();
    auto* spin = page->findChild<QSpinBox*>(QStringLiteral("spinBoxNumber"));
    // The field cannot go beyond its range.
    spin->setValue(0);
    // Zero is pulled up to the lowest allowed value, 1, so no request for document 0 can be made
    // from this field.
    QCOMPARE(spin->value(), 1);
    spin->setValue(number);
    QCOMPARE(spin->value(), number);
    okButton(page, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    QCOMPARE(sim->documentLog().last().data.toHex(' '), tagList.toHex(' '));
    QVERIFY(rig->waitIdle());
    if (refusal)
        QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(quint16(refusal)), 1, 5000);
    QCOMPARE(errors.count(), refusal ? 1 : 0);
    QTRY_VERIFY(okButton(page, "buttonBox")->isEnabled());
}

// One page goes through a series of choices in which failures must not disturb the file chosen
// before. The error count is checked as it grows, so the order of the steps matters.
void TestArchivePrintRegsim::textFile()
{
    ErrorBoxes errors;
    QTemporaryDir dir;
    // The file is closed and flushed when the helper returns, so the page finds the complete
    // contents under the returned path.
    auto write = [&dir](const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    const QByteArray ten("line one\r\n", 10);
    const QString good = write("ten.txt", ten);
    const QString empty = write("empty.txt", QByteArray());
    // A name typed without the .txt ending is read the same way.
    const QString largest = write("largest", QByteArray(65528, 'x'));
    // One byte over the largest accepted size, so the two files pin the limit from both sides.
    const QString tooLarge = write("large.txt", QByteArray(65529, 'y'));
    QString chosen;
    // Stands in for the file dialog and returns whatever "chosen" holds at the time of the click.
    // With an unexpected caption or filter it returns an empty name, as a cancelled dialog does,
    // and the next check on the page fails.
    FormPrintFile::setFileChooser(
        [&chosen](QWidget*, const QString& caption, const QString& filter)
        {
            if (caption != QStringLiteral("Открыть файл") ||
                filter != QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"))
                return QString();
            return chosen;
        });

    QVERIFY(clickItem(QStringLiteral("Файл")));
    QWidget* page = stack->currentWidget();
    auto* label = page->findChild<QLabel*>(QStringLiteral("labelTextFile"));
    auto* choose = page->findChild<QPushButton*>(QStringLiteral("pushButton"));
    QPushButton* ok = okButton(page, "buttonBox");
    QVERIFY(!ok->isEnabled());

    // An empty file: "Нет данных.", nothing else changes.
    chosen = empty;
    choose->click();
    QCOMPARE(errors.countOf(0x100C), 1);
    QVERIFY(!ok->isEnabled());

    chosen = good;
    choose->click();
    QCOMPARE(label->text(), good);
    QVERIFY(ok->isEnabled());

    // Failed choices keep the first file: too large (refused unread), unreadable, cancelled.
    chosen = tooLarge;
    choose->click();
    QCOMPARE(errors.countOf(0x1021), 1);
    // The number is grouped with a no-break space, so a plain space in the message would not
    // match.
    QVERIFY(errors.boxes.last().text.contains(QStringLiteral("Размер больше 65\u00A0528 байт.")));
    // A directory cannot be opened for reading as a file, whatever rights the test runs with.
    chosen = dir.path();
    choose->click();
    QCOMPARE(errors.countOf(0x100B), 1);
    chosen.clear();
    choose->click();
    // Empty, too large and unreadable make three boxes; cancelling adds none.
    QCOMPARE(errors.count(), 3);
    QCOMPARE(label->text(), good);
    QVERIFY(ok->isEnabled());

    // The label alone would not prove that the first file's contents survived the failed choices,
    // so they are printed and compared.
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(lastCommandData(0xA2).toHex(' '),
                              (QByteArray::fromHex("01000a00") + ten).toHex(' '), 10000);
    QVERIFY(rig->waitIdle());
    QTRY_VERIFY(!stack->commandDialog()->isVisible());
    QTRY_VERIFY(ok->isEnabled());

    // The largest file that fits goes whole.
    chosen = largest;
    choose->click();
    QCOMPARE(errors.count(), 3);
    ok->click();
    // Until the new command arrives, the log still yields the earlier print of 4 + 10 bytes, so
    // the wait is for the size. The length 65528 is 0xFFF8, sent as F8 FF.
    QTRY_COMPARE_WITH_TIMEOUT(lastCommandData(0xA2).size(), 4 + 65528, 20000);
    QCOMPARE(lastCommandData(0xA2).left(4), QByteArray::fromHex("0100f8ff"));
    QVERIFY(rig->waitIdle());
    QCOMPARE(errors.count(), 3);
}

// "file" is what lies on disk, "printed" the bytes the register must get, and "note" a part of
// what the page says about the encoding it found.
void TestArchivePrintRegsim::textFileEncodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("note");
    QTextCodec* ibm866 = QTextCodec::codecForName("IBM 866");
    // codecForName returns null when the codec is not available, and the rows below use it.
    QVERIFY(ibm866);
    const QString lines = QStringLiteral("Строка первая\r\nВторая строка: ёЁ №5\r\n");
    const QByteArray twin = ibm866->fromUnicode(lines);
    QTest::newRow("UTF-8 prints as its IBM-866 twin") << lines.toUtf8() << twin << "UTF-8";
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + lines.toUtf8() << twin << "UTF-8";
    // Characters the register lacks: one substitute byte each, the emoji too.
    QTest::newRow("UTF-8 with characters IBM-866 lacks")
        << QStringLiteral("Цена 5€ \U0001F600").toUtf8()
        << ibm866->fromUnicode(QStringLiteral("Цена 5")) + QByteArray("? ?") << "UTF-8";
    // The first letter is the byte 91 here, which cannot begin a character in UTF-8. The text is
    // thus not valid UTF-8 and must not be converted a second time.
    QTest::newRow("the IBM-866 twin goes as it is") << twin << twin << "как есть";
    // Every byte value except zero. The bytes from 80 up stand in an order that UTF-8 does not
    // allow, so nothing in it may be converted.
    QByteArray binary;
    for (int i = 1; i < 256; ++i)
        binary.append(char(i));
    QTest::newRow("binary goes as it is") << binary << binary << "как есть";
    QTest::newRow("ASCII goes as it is")
        << QByteArray("plain text\n") << QByteArray("plain text\n") << "как есть";
}

void TestArchivePrintRegsim::textFileEncodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, printed);
    QFETCH(QString, note);
    ErrorBoxes errors;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    {
        // The block closes the file before the page opens it; otherwise its last bytes could still
        // be in the buffer.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file), qint64(file.size()));
    }
    FormPrintFile::setFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
    QVERIFY(clickItem(QStringLiteral("Файл")));
    QWidget* page = stack->currentWidget();
    page->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    FormPrintFile::setFileChooser(nullptr);
    auto* encoding = page->findChild<QLabel*>(QStringLiteral("labelEncoding"));
    QVERIFY(encoding);
    QVERIFY2(encoding->text().contains(note), qPrintable(encoding->text()));
    QPushButton* ok = okButton(page, "buttonBox");
    QVERIFY(ok->isEnabled());
    ok->click();
    // The length counts the converted bytes, not those of the file. "Цена 5€" with a space and the
    // emoji takes 18 bytes in UTF-8 but 9 when printed, so its header is 01 00 09 00.
    QByteArray header(4, '\0');
    header[0] = 1;
    header[2] = char(printed.size() & 0xFF);
    header[3] = char(printed.size() >> 8);
    QTRY_COMPARE_WITH_TIMEOUT(lastCommandData(0xA2).toHex(' '), (header + printed).toHex(' '), 10000);
    QVERIFY(rig->waitIdle());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestArchivePrintRegsim::egaisSignatureRule_data()
{
    QTest::addColumn<bool>("asOpened");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("rule");
    // Sixty-four bytes with blanks between them make 191 characters. The row cuts them to 128, so
    // the length is right and only the blanks can be the reason for the refusal.
    QStringList spaced;
    for (int i = 0; i < 64; ++i)
        spaced << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    // The page opens with the sample only as a grey hint: a made-up signature never goes as 905.
    QTest::newRow("as the page opens: the sample a hint")
        << true << QString() << false << QStringLiteral("Введите КЭП");
    QTest::newRow("bytes with blanks between them")
        << false << spaced.join(QLatin1Char(' ')).left(128) << false << QStringLiteral("без пробелов");
    // One digit short of the full length; the hint must say how many have been entered.
    QTest::newRow("127 digits") << false << QString(127, QLatin1Char('a')) << false
                                << QStringLiteral("введено 127 из 128");
    QTest::newRow("128 digits") << false << QString(128, QLatin1Char('f')) << true << QString();
}

void TestArchivePrintRegsim::egaisSignatureRule()
{
    QFETCH(bool, asOpened);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, rule);
    QVERIFY(clickItem(QStringLiteral("Подотчёт чека ЕГАИС")));
    QWidget* page = stack->currentWidget();
    auto* kep = page->findChild<QLineEdit*>(QStringLiteral("lineEditKEP"));
    QPushButton* ok = okButton(page, "buttonBox");
    auto* label = page->findChild<QLabel*>(QStringLiteral("labelKEPRule"));
    QVERIFY(kep && ok && label);
    // In the first row the field is left untouched, because setting even an empty text could hide
    // what the page does on opening.
    if (asOpened)
    {
        QVERIFY(kep->text().isEmpty());
        QCOMPARE(kep->placeholderText().size(), 128);
        QVERIFY(!kep->placeholderText().contains(QLatin1Char(' ')));
    }
    else
    {
        // setText lets through what the validator would refuse from the keyboard, as the row with
        // blanks needs.
        kep->setText(text);
    }
    QCOMPARE(kep->hasAcceptableInput(), accepted);
    QCOMPARE(ok->isEnabled(), accepted);
    // A greyed OK says why, under the field and on the button.
    QCOMPARE(label->isHidden(), accepted);
    // With a valid signature the label is hidden, so its text is not examined, and the button has
    // nothing to explain.
    if (accepted)
    {
        QVERIFY(ok->toolTip().isEmpty());
        return;
    }
    QVERIFY2(label->text().contains(QStringLiteral("128 шестнадцатеричных цифр")) &&
                 label->text().contains(rule),
             qPrintable(label->text()));
    QVERIFY(ok->toolTip().contains(label->text()));
}

// For one date and time the expected seconds are the same in all three zones: the register takes
// the clock time as entered, counted as if it were UTC. The second moment does not exist in the
// third zone, where clocks go from 02:00 to 03:00 that night. A conversion through local time
// would shift it.
void TestArchivePrintRegsim::egais_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<quint32>("seconds");
    for (const char* zone : {"UTC0", "<-03>3", "CET-1CEST,M3.5.0,M10.5.0/3"})
    {
        QTest::addRow("%s, 05.03.2020 12:00", zone)
            << QByteArray(zone) << QDate(2020, 3, 5) << QTime(12, 0) << quint32(1583409600);
        QTest::addRow("%s, 31.03.2024 02:30", zone)
            << QByteArray(zone) << QDate(2024, 3, 31) << QTime(2, 30) << quint32(1711852200);
    }
}

void TestArchivePrintRegsim::egais()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(quint32, seconds);
    // The zone belongs to the whole process, so it is kept here and put back at the end for the
    // tests that follow. tzset makes the C library read the changed variable.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    ErrorBoxes errors;

    QVERIFY(clickItem(QStringLiteral("Подотчёт чека ЕГАИС")));
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::ReportEGAISPage));
    QWidget* page = stack->currentWidget();
    QVERIFY(page->findChild<QCalendarWidget*>()->isVisible());
    auto* kep = page->findChild<QLineEdit*>(QStringLiteral("lineEditKEP"));
    QPushButton* ok = okButton(page, "buttonBox");
    const QString signature = QString(64, QLatin1Char('A')) + QString(64, QLatin1Char('0'));
    kep->setText(signature);
    QVERIFY(ok->isEnabled());

    page->findChild<QLineEdit*>(QStringLiteral("lineEditShift"))->setText(QStringLiteral("999999"));
    // An empty receipt number must be sent as zero, not left out; the address cleared below
    // likewise goes as tag 906 with length 0.
    page->findChild<QLineEdit*>(QStringLiteral("lineEditCheck"))->clear();
    page->findChild<QCalendarWidget*>()->setSelectedDate(date);
    page->findChild<QTimeEdit*>()->setTime(time);
    auto* url = page->findChild<QLineEdit*>(QStringLiteral("lineEditURL"));
    url->clear();
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    // The order of the items is part of the check, since the document is compared as one run of
    // bytes. The shift number 999999 is 3F 42 0F 00.
    const QByteArray expected = document(80, item(1038, QByteArray::fromHex("3f420f00")) +
                                                 item(1042, u32(0)) + item(1012, u32(seconds)) +
                                                 item(905, signature.toLatin1()) + item(906, QByteArray()));
    QCOMPARE(sim->documentLog().last().data.toHex(' '), expected.toHex(' '));
    QVERIFY(rig->waitIdle());
    QTRY_VERIFY(ok->isEnabled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // qgetenv gives an empty result for a variable that was not set, so in that case it is removed
    // and not set to nothing.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

// With this setting the page reports on the last receipt, so the shift, receipt number, date and
// time have no place on it or in the document.
void TestArchivePrintRegsim::egaisLastReport()
{
    // "Report" as the settings page's box stores it when ticked.
    store().setValue("Report", 2);
    ErrorBoxes errors;
    QVERIFY(clickItem(QStringLiteral("Подотчёт чека ЕГАИС")));
    QWidget* page = stack->currentWidget();
    for (const char* name : {"labelShift", "lineEditShift", "labelCheck", "lineEditCheck", "labelCalendar",
                             "calendarWidget", "labelTime", "timeEdit"})
        QVERIFY2(!page->findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);
    QVERIFY(page->findChild<QLineEdit*>(QStringLiteral("lineEditKEP"))->isVisible());
    QPushButton* ok = okButton(page, "buttonBox");
    const QString signature = QString(128, QLatin1Char('f'));
    page->findChild<QLineEdit*>(QStringLiteral("lineEditKEP"))->setText(signature);
    // Taken from the page as it opens and sent unchanged, so document 81 must carry this very
    // address after the signature.
    const QString address = page->findChild<QLineEdit*>(QStringLiteral("lineEditURL"))->text();
    QVERIFY(address.startsWith(QStringLiteral("http://check.example.org/?id=")));
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    QCOMPARE(sim->documentLog().last().data.toHex(' '),
             document(81, item(905, signature.toLatin1()) + item(906, address.toLatin1())).toHex(' '));
    QVERIFY(rig->waitIdle());

    // Back to the full report: the rows come back the next time the page is shown.
    store().setValue("Report", 0);
    // clickItem goes through the main page, so the EGAIS page is really left and shown again. The
    // widget is the same one as before, which is why "page" can still be used.
    QVERIFY(clickItem(QStringLiteral("Подотчёт чека ЕГАИС")));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("calendarWidget"))->isVisible());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestArchivePrintRegsim)
#include "tst_archiveprintregsim.moc"
