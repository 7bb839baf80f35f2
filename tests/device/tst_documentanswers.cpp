/*
 * Drives document objects against a scripted link and checks the frames they send and the exact
 * sequence of signals each answer produces. init() builds a layer and a link for each test and
 * installs a responder that takes one entry from the planned queue per frame. A test either calls
 * plan() before its request, so the answer comes by itself, or plans nothing and injects answers
 * by hand to choose their moment. watch() and attach() wire the objects, and the signals end up as
 * text in the shared events list, where their order can be compared.
 */
#include "fakelink.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "lmathf.h"
#include "taglist.h"
#include "tcommonprotocollayer.h"
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "tdocumentrequisites.h"
#include "treadarchivedocumentfn.h"
#include "tshiftreportfn.h"
#include "tshortcorrection.h"

#include <QtTest>

using namespace TagList;

namespace
{
// Builds a container item from finished items. The result is an item itself, so calls can be
// nested, as archiveReceiptReadBack() does with a 7 inside a 3.
QByteArray nested(quint16 tag, const QList<QByteArray>& items)
{
    QList<QByteArray> list;
    beginList(list, tag);
    for (const QByteArray& item : items)
        appendItem(list, item);
    return join(list);
}

// Six bytes in all surround the data. The frame of saleAccepted() has 76 bytes, which gives 70:
// the outer item's four-byte head and its 66 bytes of content. A frame of exactly six bytes gives
// an empty payload.
QByteArray payloadOf(const QByteArray& frame)
{
    // Start byte, two length bytes and the command before the data, the CRC after it.
    return frame.mid(4, frame.size() - 6);
}

LS::TGoods goods(const QString& name)
{
    LS::TGoods line;
    line.qstrName = name;
    line.dPrice = 50.0;
    line.dQuantity = 1.0;
    line.quint8VAT = 1;
    line.quint8Subject = 1;
    line.quint8PaymentMethod = 4;
    return line;
}

// The cash equals the one line of 50.00. portionReceipt() empties the goods and sets
// quint8RequisitesAdded back to 0 to build its check up step by step.
LS::TCheck sale()
{
    LS::TCheck check;
    check.qstrCashier = QStringLiteral("Кассир");
    check.quint8TaxSystem = 1;
    check.iCalculationSign = 1;
    check.qvecGoods.append(goods(QStringLiteral("Хлеб")));
    check.dCash = 50.0;
    check.quint8RequisitesAdded = 1;
    return check;
}

// One scripted answer, used for a single frame: the result code and the data that goes with it,
// empty for a bare result.
struct Planned
{
    quint16 result;
    QByteArray data;
};
} // namespace

// Documents through the protocol layer and a link on another thread: the frame that goes
// out, and what each answer makes the document objects tell their pages.
class TestDocumentAnswers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saleAccepted();
    void buyerMessage_data();
    void buyerMessage();
    void userBreak_data();
    void userBreak();
    void markingResultCarriesData();
    void answerGoesToItsPage();
    void answerGoesToTheDocumentItAnswers();
    void shortCorrectionHasNoOwner();
    void portionReceipt();
    void archiveReceiptReadBack();
    void archiveErrorKeepsRecord();

private:
    void watch(TDocument* document, const QString& name);
    void attach(TProtocol* object);
    // Has to be called before the request it is meant for, because the responder looks at the
    // queue when the frame arrives. Answers are used in the order they were planned.
    void plan(quint16 result, const QByteArray& data = QByteArray()) { planned.append({result, data}); }

    // Both pointers are owned by the test: created in init(), deleted in cleanup().
    TCommonProtocolLayer* layer = nullptr;
    FakeLink* link = nullptr;
    QList<Planned> planned;
    QStringList events;
};

void TestDocumentAnswers::init()
{
    layer = new TCommonProtocolLayer;
    link = new FakeLink;
    joinLink(*layer, *link);
    planned.clear();
    events.clear();
    // The active owner and the requisites are set through free functions and would otherwise carry
    // over from one test to the next.
    setActiveOwnerId(0);
    setDocumentRequisites(TDocumentRequisites());
    // Each frame gets the next planned answer; without a plan the register stays silent.
    link->setResponder(
        [this](const QByteArray& frame)
        {
            // An empty list means no answer at all, which leaves the request open until the test
            // injects one.
            if (planned.isEmpty())
                return QList<QByteArray>();
            const Planned answer = planned.takeFirst();
            // The command byte of the request, at index 3, is repeated in the answer, since an
            // answer to another command would not reach the document. The frame is handed over in
            // pieces, so the layer has to put it together.
            return FakeLink::chunks(FakeLink::answerFrame(quint8(frame[3]), 0, answer.result, 0, answer.data),
                                    7);
        });
}

// The parser is reset through a free function, apart from the two objects, so that nothing of an
// answer cut off in one test is left for the next.
void TestDocumentAnswers::cleanup()
{
    delete link;
    delete layer;
    resetAnswerParser();
}

// Wires the object without recording anything; tests that use it alone connect just the signals
// they look at. Each attached object hears every answer and picks out its own.
void TestDocumentAnswers::attach(TProtocol* object)
{
    connect(object, &TProtocol::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, object, &TProtocol::slotAnswer);
}

// The name goes in front of each entry, so several documents can share one list and a reaction
// from the wrong one shows. The lambdas copy it because they outlive this call.
void TestDocumentAnswers::watch(TDocument* document, const QString& name)
{
    attach(document);
    connect(document, &TDocument::signalSendMessage, this,
            [this, name](QString& email, QString& message)
            { events << name + ":mail " + email + " " + message; });
    connect(document, &TDocument::signalCompletedReceipt, this,
            [this, name] { events << name + ":receipt"; });
    connect(document, &TDocument::signalCancelReceipt, this, [this, name] { events << name + ":cancel"; });
    connect(document, &TProtocol::signalCompleted, this, [this, name] { events << name + ":completed"; });
    connect(document, qOverload<quint16>(&TProtocol::signalError), this,
            [this, name](quint16 code) { events << name + ":error " + QString::number(code); });
    // The second overload brings the answer's data along. With both connected, a document that
    // emitted the two for one answer would leave two entries.
    connect(document, qOverload<quint16, QByteArray&>(&TProtocol::signalError), this,
            [this, name](quint16 code, QByteArray& data) {
                events << name + ":error " + QString::number(code) + " " + QString::fromLatin1(data.toHex());
            });
}

void TestDocumentAnswers::saleAccepted()
{
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    watch(&document, "sale");
    plan(0);
    LS::TCheck check = sale();
    document.slotReceipt(check);
    // The answer crosses threads, so the macro keeps turning the event loop until the list matches
    // or its time runs out.
    QTRY_COMPARE(events, (QStringList{"sale:receipt", "sale:completed"}));
    QCOMPARE(link->frames().size(), 1);
    QCOMPARE(quint8(link->frames().first()[3]), quint8(0x53));
    // The outer length 4200 is 0x42 = 66: the goods item takes 4 + 36 = 40 bytes, the cashier 10,
    // the two one-byte items 5 each and the cash 6.
    QCOMPARE(
        payloadOf(link->frames().first()).toHex(' '),
        QByteArray::fromHex("04004200 23042400 06040400 95ABA5A1 37040200 8813 FF030300 03E803 85030100 01"
                            "BC040100 01 BE040100 04 FD030600 8AA0E1E1A8E0 1F040100 01 1E040100 01"
                            "07040200 8813")
            .toHex(' '));
}

void TestDocumentAnswers::buyerMessage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");
    // The answer's container 903 holds the message text as 904 and the address as 1008; the rows
    // vary which of them are there.
    const QByteArray text = makeTextItem(904, QStringLiteral("Спасибо"));
    QTest::newRow("address and message")
        << nested(903, {text, makeTextItem(1008, "buyer@shop.ru")})
        << QStringList{"sale:mail buyer@shop.ru Спасибо", "sale:receipt", "sale:completed"};
    // Nobody to write to: no e-mail, the receipt still completes.
    QTest::newRow("message without address")
        << nested(903, {text}) << QStringList{"sale:receipt", "sale:completed"};
    QTest::newRow("phone is left to the register") << nested(903, {text, makeTextItem(1008, "+79990001122")})
                                                   << QStringList{"sale:receipt", "sale:completed"};
    // An address outside the container does not count, so no mail is announced.
    QTest::newRow("no 903") << makeTextItem(1008, "buyer@shop.ru")
                            << QStringList{"sale:receipt", "sale:completed"};
}

void TestDocumentAnswers::buyerMessage()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    watch(&document, "sale");
    plan(0, data);
    LS::TCheck check = sale();
    // The same contact stands on the check in every row, yet the row without an address expects no
    // mail: the address has to come from the answer.
    check.qstrBuyerContact = "buyer@shop.ru";
    document.slotReceipt(check);
    QTRY_COMPARE(events, expected);
}

void TestDocumentAnswers::userBreak_data()
{
    QTest::addColumn<quint16>("result");
    QTest::addColumn<bool>("agent");
    QTest::newRow("4") << quint16(4) << false;
    QTest::newRow("10") << quint16(10) << false;
    QTest::newRow("agent, 4") << quint16(4) << true;
    QTest::newRow("agent, 10") << quint16(10) << true;
}

// Results 4 and 10 are a cancellation: the document signals the cancel first and then still
// reports the code as an error.
void TestDocumentAnswers::userBreak()
{
    QFETCH(quint16, result);
    QFETCH(bool, agent);
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    TDocumentAllAgent agentDocument;
    agentDocument.setOwnerId(OwnerId::AgentReceipt);
    // Both objects get the same name so that one expected list serves either kind. Only one of
    // them sends, and a reaction from the other would add entries.
    watch(&document, "doc");
    watch(&agentDocument, "doc");
    plan(result);
    LS::TCheck check = sale();
    if (agent)
        agentDocument.slotAgent(check);
    else
        document.slotReceipt(check);
    QTRY_COMPARE(events, (QStringList{"doc:cancel", "doc:error " + QString::number(result)}));
}

void TestDocumentAnswers::markingResultCarriesData()
{
    TDocument document;
    document.setOwnerId(OwnerId::Correction);
    TDocumentAllAgent agent;
    agent.setOwnerId(OwnerId::AgentCorrection);
    watch(&document, "doc");
    watch(&agent, "agent");
    const QByteArray detail = QByteArray::fromHex("0102A0");
    plan(269, detail);
    LS::TCheck check = sale();
    document.slotCorrection(check);
    // One entry in all: the overload without data stays silent, and so does the agent document,
    // which hears the answer too.
    QTRY_COMPARE(events, QStringList{"doc:error 269 0102a0"});
    // The agent documents report 269 without its detail.
    events.clear();
    plan(269, detail);
    agent.slotCorrectionAgent(check);
    QTRY_COMPARE(events, QStringList{"agent:error 269"});
}

void TestDocumentAnswers::answerGoesToItsPage()
{
    TDocument receipt;
    receipt.setOwnerId(OwnerId::Receipt);
    TDocument multi;
    multi.setOwnerId(OwnerId::MultiAgentsReceipt);
    watch(&receipt, "receipt");
    watch(&multi, "multi");
    LS::TCheck check = sale();
    receipt.slotReceipt(check);
    // Nothing is planned, so once the frame is on the link the request stays open while the active
    // owner changes.
    QTRY_COMPARE(link->frames().size(), 1);
    // Another page took over before the answer came back: the answer is still the receipt's,
    // not the other page's, which sent nothing.
    setActiveOwnerId(OwnerId::MultiAgentsReceipt);
    link->inject({FakeLink::answerFrame(0x53, 0, 0, 0)});
    // An idle layer means the answer has been dealt with, so the exact comparison after it also
    // shows that the other page got nothing.
    QTRY_VERIFY(!layer->isBusy());
    QCOMPARE(events, (QStringList{"receipt:receipt", "receipt:completed"}));
}

void TestDocumentAnswers::answerGoesToTheDocumentItAnswers()
{
    TDocument receipt;
    receipt.setOwnerId(OwnerId::Receipt);
    TShiftReportFN report;
    watch(&receipt, "receipt");
    attach(&report);
    connect(&report, &TProtocol::signalCompleted, this, [this] { events << "report:completed"; });
    LS::TCheck check = sale();
    receipt.slotReceipt(check);
    QTRY_COMPARE(link->frames().size(), 1);
    // A second document begun before the first answer: each answer goes to the document it
    // answers, whichever was begun last, and each requester hears of its own once.
    report.slotSiftReport();
    link->inject({FakeLink::answerFrame(0x53, 0, 0, 0)});
    // The report's frame is awaited only after the first answer is in, and at that point the
    // report must not have completed yet.
    QTRY_COMPARE(link->frames().size(), 2);
    QCOMPARE(events, (QStringList{"receipt:receipt", "receipt:completed"}));
    link->inject({FakeLink::answerFrame(0x53, 0, 0, 0)});
    QTRY_VERIFY(!layer->isBusy());
    QCOMPARE(events, (QStringList{"receipt:receipt", "receipt:completed", "report:completed"}));
    // An answer to another command is not a document's.
    report.slotSiftReport();
    QTRY_COMPARE(link->frames().size(), 3);
    // The request went out under command 0x53 and this answer carries 0x45: it ends the layer's
    // wait, but no object may report a completion.
    link->inject({FakeLink::answerFrame(0x45, 0, 0, 0)});
    QTRY_VERIFY(!layer->isBusy());
    QCOMPARE(events, (QStringList{"receipt:receipt", "receipt:completed", "report:completed"}));
}

void TestDocumentAnswers::shortCorrectionHasNoOwner()
{
    TShortCorrection correction;
    attach(&correction);
    connect(&correction, &TProtocol::signalCompleted, this, [this] { events << "completed"; });
    connect(&correction, qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << "error " + QString::number(code); });
    // No object here has the owner id 99, so the short correction must take its answers whatever
    // the active owner is.
    setActiveOwnerId(99);
    plan(0);
    // Kept for the second request; 0x23 is the 35 expected below.
    plan(0x23);
    LS::TCorrectionCheck check;
    correction.slotCorrection(check);
    QTRY_COMPARE(events, QStringList{"completed"});
    correction.slotCorrection(check);
    QTRY_COMPARE(events, (QStringList{"completed", "error 35"}));
}

void TestDocumentAnswers::portionReceipt()
{
    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    watch(&document, "sale");
    TDocumentRequisites requisites;
    requisites.getAddressBlock = [] { return QStringLiteral("ул. Ленина, 1"); };
    requisites.getPlaceText = [] { return QStringLiteral("Магазин"); };
    setDocumentRequisites(requisites);
    LS::TCheck check = sale();
    check.qvecGoods.clear();
    // With 0 the document has to add the address item itself. Nothing in this test sets it to 1,
    // yet only the first frame may hold that item.
    check.quint8RequisitesAdded = 0;
    // The page in portion mode: each accepted line goes at once and is marked sent when done.
    connect(&document, &TDocument::signalCompletedReceipt, this,
            [&check]
            {
                for (LS::TGoods& line : check.qvecGoods)
                    line.quint8Sent = 1;
            });
    const QStringList names{"Хлеб", "Молоко", "Сыр"};
    for (const QString& name : names)
    {
        check.qvecGoods.append(goods(name));
        plan(0);
        document.slotPartionReceipt(check);
        // Each portion adds two entries, receipt and completed, so the three portions bring 2, 4
        // and 6, and the closing receipt makes 8.
        QTRY_COMPARE(events.size(), 2 * check.qvecGoods.size());
    }
    plan(0);
    document.slotReceipt(check);
    QTRY_COMPARE(events.size(), 8);
    const QList<QByteArray> frames = link->frames();
    QCOMPARE(frames.size(), 4);
    for (int i = 0; i < names.size(); ++i)
    {
        const QByteArray payload = payloadOf(frames[i]);
        // 23 04 is the goods tag 0x0423 = 1059 in little-endian order; a count of one means that
        // only the newly added line went out.
        QCOMPARE(payload.count(QByteArray::fromHex("23 04")), 1);
        QVERIFY(payload.contains(toIbm866(names[i])));
        QCOMPARE(payload.contains(QByteArray::fromHex("F103")), i == 0); // 1009 once
    }
    // The closing frame has no goods left to send but still carries the outer tag 4 and the
    // cashier, FD03 with its six bytes.
    const QByteArray close = payloadOf(frames[3]);
    QVERIFY(!close.contains(QByteArray::fromHex("23 04")));
    QVERIFY(close.startsWith(QByteArray::fromHex("0400")));
    QVERIFY(close.contains(QByteArray::fromHex("FD030600")));
}

void TestDocumentAnswers::archiveReceiptReadBack()
{
    TReadArchiveDocumentFN reader;
    attach(&reader);
    connect(&reader, &TReadArchiveDocumentFN::signalReceipt, this,
            [this](LS::TReadArchiveDocumentData& data)
            {
                events << QString("receipt %1 goods %2 %3")
                              .arg(data.quint32NFD)
                              .arg(data.qlistGoods.size())
                              .arg(data.qlistGoods.value(0).dSum);
            });
    connect(&reader, &TReadArchiveDocumentFN::signalConfirmationOperator, this,
            [this](time_t when, QString& fpo, uint number)
            { events << QString("confirmation %1 %2 %3").arg(when).arg(fpo).arg(number); });
    connect(&reader, &TProtocol::signalCompleted, this, [this] { events << "completed"; });
    QByteArray fpo;
    for (int i = 0; i < 16; ++i)
        fpo.append(char(i));
    // The receipt and its confirmation have times of their own, 1580551200 and 1580551300; the
    // confirmation signal has to bring the second. The sixteen bytes 00 to 0F come out as 32 hex
    // digits.
    QList<QByteArray> items{
        makeUInt32Item(1012, 1580551200),
        makeUInt32Item(1040, 5),
        makeUInt32Item(1077, 7),
        nested(1059, {makeTextItem(1030, "Хлеб"), makeQuantityItem(1023, 1.0), makeMoneyItem(1043, 50.0),
                      makeByteItem(1212, 1)}),
        makeMoneyItem(1031, 50.0),
        nested(7, {makeUInt32Item(1012, 1580551300), makeUInt32Item(1040, 5), makeItem(1078, fpo)})};
    plan(0, nested(3, items));
    reader.slotReadArchiveDocumentFN(5);
    QTRY_COMPARE(events,
                 (QStringList{"receipt 5 goods 1 50",
                              "confirmation 1580551300 000102030405060708090A0B0C0D0E0F 5", "completed"}));
    // The request is tag 0x57 = 87 with 8 bytes of content: item 0x0410 = 1040, length 4, document
    // number 5.
    QCOMPARE(payloadOf(link->frames().first()), QByteArray::fromHex("57000800 10040400 05000000"));
}

void TestDocumentAnswers::archiveErrorKeepsRecord()
{
    TReadArchiveDocumentFN reader;
    attach(&reader);
    QList<quint16> errors;
    connect(&reader, qOverload<quint16>(&TProtocol::signalError), this,
            [&errors](quint16 code) { errors << code; });
    plan(0, nested(2, {makeUInt32Item(1038, 12)}));
    plan(0x1F);
    reader.slotReadArchiveDocumentFN(1);
    // Waiting for the shift number 12 makes sure the first answer has filled the record before the
    // second request goes out.
    QTRY_COMPARE(reader.record().quint32NumberShift, 12u);
    // The refusal comes from the planned 0x1F, not from the number 999. After it the record must
    // still hold the 12.
    reader.slotReadArchiveDocumentFN(999);
    QTRY_COMPARE(errors, QList<quint16>{0x1F});
    QCOMPARE(reader.record().quint32NumberShift, 12u);
}

// Needs no GUI, only the core application's event loop, through which answers from the link's
// thread arrive.
QTEST_GUILESS_MAIN(TestDocumentAnswers)
#include "tst_documentanswers.moc"
