// nakopa's settings of the shared device library: its error table and boxes, its text encoders,
// and its answer time-out through the real layer and RS-232 link to the register simulator.
#include "deviceprofile.h"
#include "errorboxes.h"
#include "lmathf.h"
#include "nakopavariants.h"
#include "regsimrig.h"
#include "tabout.h"
#include "taglist.h"
#include "tcommonprotocollayer.h"
#include "terror.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
// The simulated register is built with this number and the link is asked to connect to the same
// one, so both take it from here.
const QString FactoryNumber = QStringLiteral("00271828");
// "«Тальвир»": seven letters between guillemets.
const QString Quoted = QString::fromUtf8("«Тальвир»");
} // namespace

// The register, link, layer and TAbout object stay null in tests that only look at texts and
// encoders. Tests that talk to the register call connectToSimulator first, and cleanup empties
// them again after each test function and data row.
class TestNakopaVariants : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void errorText_data();
    void errorText();
    void sharedTextsAsKassadesks_data();
    void sharedTextsAsKassadesks();
    void errorBox_data();
    void errorBox();
    void kassadeskBoxKeepsItsStyle();

    void encoders_data();
    void encoders();
    void encoderLeavesCallersTextAlone();

    void silentCommandOverdueAtTwoSeconds();
    void lateAnswerCompletesTheRequest();
    void longWorkWithKeepAlivesCompletes();

private:
    // The layer of a program that installed nakopa's profile, joined to the link on a pty.
    void connectToSimulator();

    std::unique_ptr<SimulatedRegister> reg;
    // Borrowed pointer into reg->core, valid only while reg lives and never deleted through this
    // member.
    regsim::RegisterSimulator* sim = nullptr;
    std::unique_ptr<RS232Thread> link;
    std::unique_ptr<TCommonProtocolLayer> layer;
    std::unique_ptr<TAbout> about;
};

// Objects go before what they are attached to: the TAbout object before its layer, the layer
// before its link, the link before the register at the far end. sim is cleared before reg because
// it points into it.
void TestNakopaVariants::cleanup()
{
    about.reset();
    layer.reset();
    link.reset();
    sim = nullptr;
    reg.reset();
    // The installed profile outlives the test objects. Without this reset a kassadesk row of
    // encoders, which installs nothing itself, would run with whatever profile the previous row
    // left behind.
    DeviceProfile::install(DeviceProfile());
}

void TestNakopaVariants::errorText_data()
{
    // The code column is int because the literals are; the tests narrow it to quint16 when they
    // look the code up.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("no answer, bare") << 0x1011 << QString::fromUtf8("ККТ не отвечает.");
    // A code missing from the table gets a fallback text with the code as four hex digits,
    // zero-padded and in lower case: 0x0020 gives 0020H and 0xBEEF gives beefH.
    QTest::newRow("not in nakopa's table")
        << 0x0020 << QString::fromUtf8("Неизвестная ошибка\nКод ошибки 0020H");
    QTest::newRow("kassadesk-only code")
        << 0x0073 << QString::fromUtf8("Неизвестная ошибка\nКод ошибки 0073H");
    // These codes must also end in the fallback text. Row name and expected text format the code
    // the same way, so 0x010A appears as 010a in both.
    for (int code :
         {0x0074, 0x0075, 0x010A, 0x010B, 0x010C, 0x010D, 0x010E, 0x0118, 0x0119, 0x1021, 0x1031, 0x1032})
        QTest::newRow(qPrintable(QStringLiteral("kassadesk-only %1").arg(code, 4, 16, QChar('0'))))
            << code << QString::fromUtf8("Неизвестная ошибка\nКод ошибки %1H").arg(code, 4, 16, QChar('0'));
    QTest::newRow("testing, ККТ")
        << 0x0007
        << QString::fromUtf8("Выполняется тестирование оборудования ККТ. Блокировка выполнения команды.");
    QTest::newRow("date, no advice") << 0x0008
                                     << QString::fromUtf8(
                                            "Дата меньше последней даты, зарегистрированной в ФН.");
    QTest::newRow("line break after ФН")
        << 0x0009
        << QString::fromUtf8(
               "Расхождение текущей даты и даты последнего документа в ФН\nбольше запрограммированного "
               "значения.");
    // Texts are compared exactly, so the blank at the end here and the double blank in the next
    // row are part of the expected wording and must not be tidied.
    QTest::newRow("blank at the end") << 0x000D << QString::fromUtf8("Переполнение приёмного буфера. ");
    QTest::newRow("two blanks") << 0x000E << QString::fromUtf8("Неверная  контрольная сумма команды.");
    QTest::newRow("not connected") << 0x1000 << QString::fromUtf8("Не настроен интерфейс подключения ККТ.");
    QTest::newRow("ОФД unreachable") << 0x101E
                                     << QString::fromUtf8("Ошибка передачи фискальных данных на сервер ОФД");
    QTest::newRow("damaged answer") << 0x101F << QString::fromUtf8("Ответ ККТ повреждён.");
    QTest::newRow("link being restored")
        << 0x1030
        << QString::fromUtf8(
               "Связь с ККТ потеряна, идёт повторное подключение. Повторите действие, когда ККТ "
               "будет подключена.");
    QTest::newRow("link lost after sending")
        << 0x1033
        << QString::fromUtf8("Связь с ККТ потеряна после передачи команды: неизвестно, выполнена ли она.");
    QTest::newRow("too long") << 0x1020 << QString::fromUtf8("Команда слишком длинная для передачи в ККТ.");
    QTest::newRow("beyond the table") << 0xBEEF << QString::fromUtf8("Неизвестная ошибка\nКод ошибки beefH");
}

void TestNakopaVariants::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    const TError table(nakopaErrorVariant());
    QCOMPARE(table.errorText(quint16(code)), text);
    // The free function must agree with a table built from the same variant, for known and unknown
    // codes alike.
    QCOMPARE(nakopaErrorText(quint16(code)), text);
    // The 95 codes of the table, the layer's two reports and the two of a USB link restored.
    QCOMPARE(table.tableSize(), 99);
}

// Codes that nakopa does not word otherwise read as in kassadesk.
void TestNakopaVariants::sharedTextsAsKassadesks_data()
{
    // A code belongs here only while both tables word it the same. One that nakopa words its own
    // way goes into errorText_data, as 0x1011 does: nakopa says ККТ there where kassadesk says
    // ККМ.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0x0000 << QString::fromUtf8("Выполнено успешно.");
    QTest::newRow("user break") << 0x000A << QString::fromUtf8("Операция прервана пользователем.");
    QTest::newRow("inner quotes") << 0x001A
                                  << QString::fromUtf8(
                                         "Ошибка использования реквизита \"Признак способа расчёта\".");
    QTest::newRow("no stop") << 0x0070 << QString::fromUtf8("Уплаченная сумма не равна итоговой сумме чека");
    QTest::newRow("ФН state") << 0x0102 << QString::fromUtf8("Неверное состояние ФН.");
    QTest::newRow("ticket refused") << 0x0120
                                    << QString::fromUtf8("Сообщение от ОФД не может быть принято ФН.");
    QTest::newRow("out of memory") << 0x1001 << QString::fromUtf8("Недостаточно памяти.");
    // The blank before the first word is part of the shared text.
    QTest::newRow("leading blank") << 0x100E << QString::fromUtf8(" нет данных.");
    QTest::newRow("last shared") << 0x101D << QString::fromUtf8("Ошибка чтения файла");
}

void TestNakopaVariants::sharedTextsAsKassadesks()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    const TError nakopa(nakopaErrorVariant());
    // A TError built without a variant gives kassadesk's wording.
    const TError kassadesk;
    QCOMPARE(nakopa.errorText(quint16(code)), text);
    QCOMPARE(kassadesk.errorText(quint16(code)), text);
}

// The box adds a line with the code to the table's text, so 0x1011 ends in "1011H". The fallback
// text for an unknown code already carries that line, and 0x0020 must show it once, not twice. The
// last column says whether the code also raises userBreak, which 0x000A and 0x0004 do.
void TestNakopaVariants::errorBox_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("userBreak");
    QTest::newRow("no answer") << 0x1011 << QString::fromUtf8("ККТ не отвечает.\nКод ошибки 1011H") << false;
    QTest::newRow("unknown") << 0x0020 << QString::fromUtf8("Неизвестная ошибка\nКод ошибки 0020H") << false;
    QTest::newRow("user break") << 0x000A
                                << QString::fromUtf8("Операция прервана пользователем.\nКод ошибки 000aH")
                                << true;
    QTest::newRow("printer time-out")
        << 0x0004
        << QString::fromUtf8("Оформление документа прервано по окончанию времени ожидания готовности "
                             "принтера.\nКод ошибки 0004H")
        << true;
    QTest::newRow("lower-case digits")
        << 0x101E
        << QString::fromUtf8("Ошибка передачи фискальных данных на сервер ОФД\nКод "
                             "ошибки 101eH")
        << false;
}

void TestNakopaVariants::errorBox()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, userBreak);
    ErrorBoxes boxes;
    TError table(nakopaErrorVariant());
    // The spy has to be connected before slotError, because the signal is expected during that
    // call.
    QSignalSpy breaks(&table, &TError::userBreak);
    table.slotError(quint16(code));
    // QCOMPARE leaves the function on a mismatch, so first() below is reached only when there is a
    // box to read.
    QCOMPARE(boxes.count(), 1);
    const TError::Box& box = boxes.boxes.first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QString::fromUtf8("Ошибка"));
    QCOMPARE(box.icon, TError::BoxIcon::Critical);
    // nakopa's texts hold no markup and are flagged as plain text, unlike kassadesk's, which wrap
    // the message in a heading tag.
    QVERIFY(box.plainText);
    QCOMPARE(box.owner, nullptr);
    QCOMPARE(breaks.count(), userBreak ? 1 : 0);
}

// The counterpart of errorBox for a table without nakopa's variant: the heading markup stays, the
// box is not marked plain, and the object given to the constructor becomes the box's owner.
void TestNakopaVariants::kassadeskBoxKeepsItsStyle()
{
    ErrorBoxes boxes;
    QObject owner;
    TError table(&owner);
    table.slotError(quint16(0x1011));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, QString::fromUtf8("<h3>ККМ не отвечает.</h3>\nКод ошибки 1011H"));
    QVERIFY(!boxes.boxes.first().plainText);
    QCOMPARE(boxes.boxes.first().owner, &owner);
}

// IBM866 has no guillemets. With nakopa's profile they come out as straight quotes, with
// kassadesk's they do not, and a word without quotes must gain none under either.
void TestNakopaVariants::encoders_data()
{
    QTest::addColumn<bool>("nakopa");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("straightQuotes");
    QTest::newRow("nakopa, guillemets") << true << Quoted << true;
    QTest::newRow("kassadesk, guillemets") << false << Quoted << false;
    QTest::newRow("nakopa, plain word") << true << QString::fromUtf8("Тальвир") << false;
    QTest::newRow("kassadesk, plain word") << false << QString::fromUtf8("Тальвир") << false;
}

void TestNakopaVariants::encoders()
{
    QFETCH(bool, nakopa);
    QFETCH(QString, text);
    QFETCH(bool, straightQuotes);
    // Rows for kassadesk install nothing and rely on the default profile that cleanup puts back.
    if (nakopa)
        installNakopaVariants();
    QTextCodec* ibm866 = QTextCodec::codecForName("IBM866");
    QVERIFY(ibm866);
    // The expected bytes come from Qt's own codec, independently of the encoder under test.
    const QByteArray word = ibm866->fromUnicode(QString::fromUtf8("Тальвир"));

    const QByteArray encoded = toIbm866(text);
    // One byte per character: the quoted word has nine characters, two quotes and seven letters,
    // and must give nine bytes.
    QCOMPARE(encoded.size(), text.size());
    QVERIFY(encoded.contains(word));
    QCOMPARE(encoded.count('"'), straightQuotes ? 2 : 0);
    if (straightQuotes)
        QCOMPARE(encoded, '"' + word + '"');

    // The document texts go through the same encoder.
    QCOMPARE(TagList::makeTextItem(1048, text).mid(TagList::ItemHeaderSize), encoded);

    char buffer[32];
    // Filling the buffer with a non-zero byte means that a NUL found after the text was written by
    // the encoder and was not there by chance.
    std::memset(buffer, 0x7F, sizeof(buffer));
    toIbm866Buffer(buffer, text, 20);
    // QByteArray(buffer) stops at the first NUL, so this holds only if the text ends exactly where
    // the encoded bytes do. The limit of 20 leaves room for all nine bytes, so nothing is cut.
    QCOMPARE(QByteArray(buffer), encoded);
    QCOMPARE(buffer[encoded.size()], '\0');
}

void TestNakopaVariants::encoderLeavesCallersTextAlone()
{
    installNakopaVariants();
    const QString text = Quoted;
    // Both strings share their data until one is changed. An encoder that swapped the guillemets
    // in place would detach copy, and the comparison below would fail.
    QString copy = text;
    toIbm866(copy);
    char buffer[16];
    toIbm866Buffer(buffer, copy, 9);
    QCOMPARE(copy, text);
    // Shows that the quotes really were replaced in the output, so the unchanged copy above means
    // something.
    QCOMPARE(buffer[0], '"');
}

// Builds the chain from the far end: profile, simulated register, link, layer, and last the TAbout
// object that sends the requests. The profile comes first because the layer picks up its time-out
// when it is constructed.
void TestNakopaVariants::connectToSimulator()
{
    installNakopaVariants();
    reg.reset(new SimulatedRegister(Wire::RS232, FactoryNumber));
    QVERIFY2(reg->ok, qPrintable(reg->failure));
    sim = &reg->core;
    link.reset(new RS232Thread);
    // The leading :: selects the free helper rather than this method of the same name. It returns
    // 0 when the link has connected.
    QCOMPARE(::connectToSimulator(*link, FactoryNumber), 0);

    // Built after the profile: it takes nakopa's time-out without being told.
    layer.reset(new TCommonProtocolLayer);
    QCOMPARE(layer->answerTimeout(), 2000);
    joinLink(*layer, *link);
    about.reset(new TAbout);
    about->attachTo(layer.get());
}

void TestNakopaVariants::silentCommandOverdueAtTwoSeconds()
{
    connectToSimulator();
    regsim::FaultSpec silent;
    // 0x45 is the command that slotRequest(4) sends, so the fault hits the request made below.
    silent.command = 0x45;
    silent.silent = true;
    sim->armFault(silent);

    // The layer tells its time-out and keeps the command for a late answer.
    QSignalSpy layerErrors(layer.get(), &TCommonProtocolLayer::signalError);
    // The layer's error and the object's error are watched separately, since a time-out must reach
    // the first without failing the second. qOverload picks the quint16 form of the overloaded
    // signal.
    QSignalSpy aboutErrors(about.get(), qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy completed(about.get(), &TProtocol::signalSessionCompleted);
    QElapsedTimer clock;
    clock.start();
    about->slotRequest(quint16(4));
    QVERIFY(layerErrors.wait(6000));
    // Measured from just before the request. The lower bound of 1900 ms lets the timer fire a
    // little early; the upper one equals the limit of the wait.
    const qint64 waited = clock.elapsed();
    QCOMPARE(layerErrors.first().first().value<quint16>(), quint16(0x1011));
    // After nakopa's two seconds, far from kassadesk's twenty.
    QVERIFY2(waited >= 1900 && waited < 6000, qPrintable(QString::number(waited)));
    // Being overdue does not end the command: the layer stays busy with it and the TAbout object
    // has heard nothing yet.
    QVERIFY(layer->isBusy());
    QVERIFY(layer->isAnswerOverdue());
    QVERIFY(aboutErrors.isEmpty());
    // Given up (as when the page stops waiting): the object reports it once, and the next
    // request is served, not queued behind the dead one.
    layer->abandonLateCommand();
    QCOMPARE(aboutErrors.size(), 1);
    QCOMPARE(aboutErrors.first().first().value<quint16>(), quint16(0x1011));
    // The same request again is answered this time, so the armed fault was spent on the first
    // command.
    about->slotRequest(quint16(4));
    QVERIFY(completed.wait(3000));
    QCOMPARE(completed.first().first().value<quint16>(), quint16(4));
    // Still the one report from the time-out: neither giving up the command nor the second request
    // added another.
    QCOMPARE(layerErrors.size(), 1);
}

// The register answers after three silent seconds: the layer has told its time-out, and the
// answer still completes the request.
void TestNakopaVariants::lateAnswerCompletesTheRequest()
{
    connectToSimulator();
    regsim::FaultSpec late;
    late.command = 0x45;
    // Three seconds lie past the layer's limit of 2000 ms and well inside the 8000 ms that the
    // test waits.
    late.delayMs = 3000;
    sim->armFault(late);
    QSignalSpy layerErrors(layer.get(), &TCommonProtocolLayer::signalError);
    QSignalSpy aboutErrors(about.get(), qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy completed(about.get(), &TProtocol::signalSessionCompleted);
    about->slotRequest(quint16(4));
    QVERIFY(completed.wait(8000));
    QCOMPARE(completed.first().first().value<quint16>(), quint16(4));
    // The time-out was told once on the way, yet the object saw no error and the layer is free
    // again once the answer has come.
    QCOMPARE(layerErrors.size(), 1);
    QVERIFY(aboutErrors.isEmpty());
    QVERIFY(!layer->isBusy());
}

void TestNakopaVariants::longWorkWithKeepAlivesCompletes()
{
    connectToSimulator();
    // The work takes 5000 ms, more than twice the answer time-out, but a keep-alive comes every
    // 500 ms, so the line is never silent for two seconds and the layer must keep waiting.
    sim->setKeepAliveIntervalMs(500);
    sim->setWorkTimeMs(0x45, 5000);
    QSignalSpy layerErrors(layer.get(), &TCommonProtocolLayer::signalError);
    QSignalSpy completed(about.get(), &TProtocol::signalSessionCompleted);
    about->slotRequest(quint16(4));
    QVERIFY(completed.wait(9000));
    QVERIFY2(layerErrors.isEmpty(), "a register that keeps saying it works is not given up");
}

// Supplies main with an application object and runs the private slots. The moc include follows
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNakopaVariants)
#include "tst_nakopavariants.moc"
