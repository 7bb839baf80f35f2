/*
 * Sends receipts, corrections, shift and report requests through the document objects to a
 * simulated register, then checks the simulator's log and archive and the signals the objects
 * emit. init() starts the rig with a shift already open before each test. A test makes its
 * document objects as locals, wires them with attach() and issues each request inside run(), which
 * returns the entries that completed and error signals left in the shared events list. attach()
 * has to come before run(), since an object that is not wired leaves nothing to wait for.
 */
#include "framecodec.h"
#include "lmathf.h"
#include "registersimulator.h"
#include "regsimrig.h"
#include "rs232thread.h"
#include "tcalculationreport.h"
#include "tcloseshift.h"
#include "tcommonprotocollayer.h"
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

#include <functional>
#include <memory>

namespace
{
// One line of 50.00 at quantity 1, so its sum equals the cash that sale() puts on the check.
LS::TGoods bread()
{
    LS::TGoods goods;
    goods.qstrName = QStringLiteral("Хлеб");
    goods.dPrice = 50.0;
    goods.dQuantity = 1.0;
    goods.quint8VAT = 1;
    goods.quint8Subject = 1;
    goods.quint8PaymentMethod = 4;
    return goods;
}

LS::TCheck sale()
{
    LS::TCheck check;
    check.qstrCashier = QStringLiteral("Кассир");
    check.quint8TaxSystem = 1;
    check.iCalculationSign = 1;
    check.qvecGoods.append(bread());
    check.dCash = 50.0;
    // With 1 here the address item is taken as already given, and the frame
    // saleLoggedByteForByte() expects starts straight with the goods.
    check.quint8RequisitesAdded = 1;
    return check;
}
} // namespace

// Every document of the program against the register simulator, through the protocol layer
// and the RS-232 link on a pseudo-terminal: what the register logs, keeps and reads back.
class TestDocumentsRegsim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saleLoggedByteForByte();
    void buyerMessageLeadsToMail();
    void receiptReadBackFromArchive();
    void everyDocumentTypeAccepted();

private:
    // Runs one request and waits for its end: "completed" or "error N".
    QString run(const std::function<void()>& request);
    void attach(TProtocol* object);

    RegsimRig rig;
    // These are references to the rig's own pointers, so they show whatever start() and stop()
    // leave there. rig is declared first because members are initialised in order of declaration.
    regsim::RegisterSimulator*& sim = rig.sim;
    std::unique_ptr<TCommonProtocolLayer>& layer = rig.layer;
    // Filled by the layer and by the attached objects. One test object runs all the tests, so the
    // list outlives each of them and has to be cleared.
    QStringList events;
};

void TestDocumentsRegsim::init()
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = QStringLiteral("00007777");
    // The receipt tests go straight to a sale without opening a shift; everyDocumentTypeAccepted()
    // closes this one again so that it can open its own.
    state.shiftOpen = true;
    state.shiftNumber = 1;
    const QString error = rig.start(state,
                                    [](regsim::RegisterSimulator& simulator)
                                    {
                                        simulator.setKeepAliveIntervalMs(50);
                                        simulator.setFrameGapMs(200);
                                    });
    // An empty string means the rig is running; otherwise the macro leaves init() here, before
    // layer is used.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A failure of the layer ends run() at once as "layer error N" instead of after its ten-second
    // wait.
    connect(layer.get(), &TCommonProtocolLayer::signalError, this,
            [this](quint16 code) { events << "layer error " + QString::number(code); });
    // The requisites are set through a free function, not on an object, so they are put back to
    // their defaults for each test.
    setDocumentRequisites(TDocumentRequisites());
    events.clear();
}

// Runs after a failed test too. The test's local document objects are destroyed by then, and their
// connections to the layer went with them.
void TestDocumentsRegsim::cleanup()
{
    rig.stop();
}

// Each attached object hears every answer of the layer and has to tell by itself which one is its
// own. An object must be attached once only: a second call would deliver each answer and record
// each event twice.
void TestDocumentsRegsim::attach(TProtocol* object)
{
    connect(object, &TProtocol::signalCommand, layer.get(), &TCommonProtocolLayer::slotCommand);
    connect(layer.get(), &TCommonProtocolLayer::sendResponseToCommand, object, &TProtocol::slotAnswer);
    connect(object, &TProtocol::signalCompleted, this, [this] { events << "completed"; });
    // signalError is overloaded and only the form without data is heard here, so an error reported
    // solely through the other form would end run() as "no answer".
    connect(object, qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << "error " + QString::number(code); });
}

// Turns the event loop until something lands in events. Two endings noticed together come back as
// "completed;completed", which does not equal "completed", so an answer taken by two objects fails
// the test.
QString TestDocumentsRegsim::run(const std::function<void()>& request)
{
    // Without this the entry left by the previous request would satisfy the wait at once.
    events.clear();
    request();
    if (!QTest::qWaitFor([this] { return !events.isEmpty(); }, 10000))
        return QStringLiteral("no answer");
    return events.join(';');
}

void TestDocumentsRegsim::saleLoggedByteForByte()
{
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    attach(&document);
    LS::TCheck check = sale();
    QCOMPARE(run([&] { document.slotReceipt(check); }), QStringLiteral("completed"));
    const QList<regsim::RegisterSimulator::DocumentLogEntry> log = sim->documentLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().result, quint16(0));
    // Each item is a little-endian tag, a little-endian length and the value: 37040200 8813 is tag
    // 0x0437 with two bytes, 0x1388 = 5000, the price 50.00 in hundredths. The quantity FF030300
    // 03E803 holds 3 decimals and 0x03E8 = 1000, that is 1.000. 95ABA5A1 is the goods name in code
    // page 866.
    QCOMPARE(
        log.first().data.toHex(' '),
        QByteArray::fromHex("04004200 23042400 06040400 95ABA5A1 37040200 8813 FF030300 03E803 85030100 01"
                            "BC040100 01 BE040100 04 FD030600 8AA0E1E1A8E0 1F040100 01 1E040100 01"
                            "07040200 8813")
            .toHex(' '));
    // The request goes out as type 4, the first tag above, while the archive keeps the receipt as
    // type 3.
    QCOMPARE(sim->state().archive.last().ffdType, quint16(3));
}

void TestDocumentsRegsim::buyerMessageLeadsToMail()
{
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    attach(&document);
    QStringList order;
    connect(&document, &TDocument::signalSendMessage, this,
            [&order](QString& email, QString& message)
            { order << "mail " + email + (message.isEmpty() ? "" : " +text"); });
    connect(&document, &TDocument::signalCompletedReceipt, this, [&order] { order << "receipt"; });
    // Connected after attach(), so it runs after the entry in events; both happen within one
    // emission, before run() looks at the list again.
    connect(&document, &TProtocol::signalCompleted, this, [&order] { order << "completed"; });
    LS::TCheck check = sale();
    check.qstrBuyerContact = QStringLiteral("buyer@shop.ru");
    QCOMPARE(run([&] { document.slotReceipt(check); }), QStringLiteral("completed"));
    QCOMPARE(order, (QStringList{"mail buyer@shop.ru +text", "receipt", "completed"}));
    QVERIFY(document.getMessage().contains(QStringLiteral("ИТОГ: 50.00")));
}

void TestDocumentsRegsim::receiptReadBackFromArchive()
{
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    attach(&document);
    LS::TCheck check = sale();
    QCOMPARE(run([&] { document.slotReceipt(check); }), QStringLiteral("completed"));
    QByteArray sign;
    for (int i = 0; i < 16; ++i)
        sign.append(char(0xA0 + i));
    // The confirmation is written straight into the archive entry, with the sixteen bytes A0 to AF
    // as its sign, so that the reader has both a receipt and its confirmation to report.
    sim->modifyState(
        [&sign](regsim::RegisterState& state)
        {
            state.archive.last().confirmed = true;
            state.archive.last().confirmationTime = 1700001000;
            state.archive.last().confirmationSign = sign;
        });
    const quint32 number = sim->state().archive.last().number;

    TReadArchiveDocumentFN reader;
    attach(&reader);
    QStringList order;
    connect(&reader, &TReadArchiveDocumentFN::signalReceipt, this,
            [&order](LS::TReadArchiveDocumentData& data)
            {
                // value(0) gives a default line when there are no goods, so a receipt read without
                // them shows in the compared text instead of stopping the program.
                order << QString("receipt %1 %2 %3 %4")
                             .arg(data.quint32NFD)
                             .arg(data.qlistGoods.size())
                             .arg(data.qlistGoods.value(0).dSum)
                             .arg(data.dCash);
            });
    connect(&reader, &TReadArchiveDocumentFN::signalConfirmationOperator, this,
            [&order](time_t when, QString& fpo, uint nfd)
            { order << QString("confirmation %1 %2 %3").arg(when).arg(fpo).arg(nfd); });
    connect(&reader, &TProtocol::signalCompleted, this, [&order] { order << "completed"; });
    QCOMPARE(run([&] { reader.slotReadArchiveDocumentFN(number); }), QStringLiteral("completed"));
    QCOMPARE(order,
             (QStringList{QString("receipt %1 1 50 50").arg(number),
                          QString("confirmation 1700001000 A0A1A2A3A4A5A6A7A8A9AAABACADAEAF %1").arg(number),
                          "completed"}));
    // A number the archive does not hold is refused and leaves the record as it was.
    QCOMPARE(run([&] { reader.slotReadArchiveDocumentFN(9999); }), QStringLiteral("error 264"));
    QCOMPARE(reader.record().quint32NFD, number);
}

void TestDocumentsRegsim::everyDocumentTypeAccepted()
{
    // The shift opened by init() is closed so that the first step can open one, and the seven low
    // bits of agentKinds are set for the agent documents among the steps.
    sim->modifyState(
        [](regsim::RegisterState& state)
        {
            state.shiftOpen = false;
            state.agentKinds = 0x7F;
        });
    TOpenShift openShift;
    TCloseShift closeShift;
    TInputCash inputCash;
    TOutputCash outputCash;
    TShiftReportFN shiftReport;
    TCalculationReport calculationReport;
    TPrintArchiveRegistration archiveRegistration;
    TLastReportEGAIS lastEgais;
    TReportEGAIS egais;
    TPrintArchiveDocumentFN printArchive;
    TPrintBufferDocumentFN printBuffer;
    TReadArchiveDocumentFN readArchive;
    TShortCorrection shortCorrection;
    TDocument receipt, multiReceipt, correction, multiCorrection, stack;
    TDocumentAllAgent agent, agentCorrection;
    // Several objects of one class hear the same answers, so each gets an owner id of its own.
    receipt.setOwnerId(OwnerId::Receipt);
    multiReceipt.setOwnerId(OwnerId::MultiAgentsReceipt);
    correction.setOwnerId(OwnerId::Correction);
    multiCorrection.setOwnerId(OwnerId::MultiAgentsCorrection);
    stack.setOwnerId(OwnerId::PageStack);
    agent.setOwnerId(OwnerId::AgentReceipt);
    agentCorrection.setOwnerId(OwnerId::AgentCorrection);
    // All twenty objects stay attached for the whole test, so each step also checks that the other
    // nineteen leave its answer alone.
    for (TProtocol* object : std::initializer_list<TProtocol*>{
             &openShift,         &closeShift,          &inputCash,       &outputCash, &shiftReport,
             &calculationReport, &archiveRegistration, &lastEgais,       &egais,      &printArchive,
             &printBuffer,       &readArchive,         &shortCorrection, &receipt,    &multiReceipt,
             &correction,        &multiCorrection,     &stack,           &agent,      &agentCorrection})
        attach(object);

    QString name = QStringLiteral("Кассир"), inn, kep = "KEP", url = "https://egais.example";
    QString shift = "1", check = "1";
    QDate date(2024, 3, 1);
    QTime time(12, 0);
    LS::TCheck goods = sale();
    LS::TCheck agentGoods = sale();
    agentGoods.qvecGoods[0].quint8AgentSign = 4;
    agentGoods.qvecGoods[0].qstrSupplierName = "Поставщик";
    agentGoods.qvecGoods[0].qstrSupplierINN = "7701234567";
    agentGoods.quint8AgentSign = 4;
    // A paying or bank agent's document names the agent's phones, or the register refuses it.
    agentGoods.qstrAgentPhones = "+79161112233";
    agentGoods.qstrOperatorPhones = "+74957654321";
    LS::TCorrectionCheck shortCheck;
    shortCheck.qstrCashier = name;
    shortCheck.quint8TaxSystem = 1;
    shortCheck.iCalculationSign = 1;
    shortCheck.dCash = 10.0;
    shortCheck.qstrCorrectionNumber = "1";

    struct Step
    {
        quint16 type;
        std::function<void()> request;
    };
    // The order counts: the shift opens first and closes last, 500 is paid in before 100 is paid
    // out, and the portion receipt is cancelled before the next document begins. The lambdas hold
    // references to the locals above.
    const QList<Step> steps{
        {2, [&] { openShift.slotOperatorRegistration(name, inn); }},
        {93, [&] { inputCash.slotInputCash(name, 500.0); }},
        {94, [&] { outputCash.slotOutputCash(name, 100.0); }},
        {4,
         [&]
         {
             // The step works on a copy, so nothing the slot may write into the check can reach a
             // later step.
             LS::TCheck c = goods;
             receipt.slotReceipt(c);
         }},
        {4,
         [&]
         {
             LS::TCheck c = goods;
             receipt.slotPartionReceipt(c);
         }},
        {0, [&] { receipt.slotCancelReceipt(); }},
        {89,
         [&]
         {
             LS::TCheck c = agentGoods;
             multiReceipt.slotMultiAgentsReceipt(c);
         }},
        {95,
         [&]
         {
             LS::TCheck c = goods;
             correction.slotCorrection(c);
         }},
        {96,
         [&]
         {
             setActiveOwnerId(OwnerId::MultiAgentsCorrection);
             LS::TCheck c = agentGoods;
             multiCorrection.slotMultiAgentsCorrection(c);
         }},
        {84,
         [&]
         {
             LS::TCheck c = agentGoods;
             agent.slotAgent(c);
         }},
        {85,
         [&]
         {
             LS::TCheck c = agentGoods;
             agent.slotBankAgent(c);
         }},
        {4,
         [&]
         {
             // This agent variant goes out under the plain receipt's type 4, where the two before
             // it have 84 and 85; the corrections below likewise use 97, 98 and the plain 95.
             LS::TCheck c = agentGoods;
             agent.slotOtherAgent(c);
         }},
        {97,
         [&]
         {
             LS::TCheck c = agentGoods;
             agentCorrection.slotCorrectionAgent(c);
         }},
        {98,
         [&]
         {
             LS::TCheck c = agentGoods;
             agentCorrection.slotCorrectionBankAgent(c);
         }},
        {95,
         [&]
         {
             LS::TCheck c = agentGoods;
             agentCorrection.slotCorrectionOtherAgent(c);
         }},
        {20, [&] { shortCorrection.slotCorrection(shortCheck); }},
        {0, [&] { stack.slotCommonCancelReceipt(); }},
        {92, [&] { shiftReport.slotSiftReport(); }},
        {23, [&] { calculationReport.slotPrintTCalculationReport(); }},
        {80, [&] { egais.slotReportEGAIS(shift, check, date, time, kep, url); }},
        {81, [&] { lastEgais.slotLastReportEGAIS(kep, url); }},
        {83, [&] { archiveRegistration.slotPrintArchiveRegistration(1); }},
        {82, [&] { printArchive.slotPrintArchiveDocumentFN(1); }},
        {86, [&] { printBuffer.slotPrintBufferDocumentFN(1); }},
        {87, [&] { readArchive.slotReadArchiveDocumentFN(1); }},
        {8, [&] { closeShift.slotCloseShift(name, inn); }},
    };
    QSet<quint16> types;
    for (const Step& step : steps)
    {
        QCOMPARE(run(step.request), QStringLiteral("completed"));
        // run() has waited for the end of the request, so the last log entry belongs to this step.
        QCOMPARE(sim->documentLog().last().documentType, step.type);
        types.insert(step.type);
    }
    // There are 26 steps; type 4 occurs three times, 95 and 0 twice each, which leaves 22
    // different types.
    QCOMPARE(types.size(), 22);
    // Each fiscal document is in the archive and reads back as what it was.
    const QList<regsim::ArchiveDocument> archive = sim->state().archive;
    QStringList kinds;
    for (const regsim::ArchiveDocument& d : archive)
    {
        if (d.ffdType == 1)
            continue;
        QCOMPARE(run([&] { readArchive.slotReadArchiveDocumentFN(d.number); }), QStringLiteral("completed"));
        QCOMPARE(readArchive.record().quint32NFD, d.number);
        kinds << QString::number(d.ffdType);
    }
    // After the opening, 2, come the receipt and the multi-agent one, 3,3; the cancelled portion
    // receipt left no entry. Two corrections, 31,31, three agent receipts, three agent corrections
    // with the short one, the calculation report, 21, and the closing, 5, follow. Cash movements
    // and the other reports are not archived.
    QCOMPARE(kinds.join(','), QStringLiteral("2,3,3,31,31,3,3,3,31,31,31,31,21,5"));
}

QTEST_MAIN(TestDocumentsRegsim)
#include "tst_documentsregsim.moc"
