/*
 * Checks the two ОФД commands, reading a message (0xA1) and writing a ticket (0xA2), from the
 * request bytes up to the signals their objects emit. Each test attaches its command objects to a
 * real protocol layer, gives the fake link a responder that plays the register, starts a request
 * through a slot and then waits in the event loop for the outcome. The link's record of frames
 * shows what was sent, and signal spies show what came back. Several tests share one layer among
 * several objects, because answers must reach just the object that asked.
 */
#include "fakelink.h"
#include "linkjoin.h"

#include "errorcodes.h"
#include "tcommonprotocollayer.h"
#include "treadmessageforofd.h"
#include "twriteticketfromofd.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

class tst_OfdCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readMessage_data();
    void readMessage();
    void ticketRequest_data();
    void ticketRequest();
    void onlySenderTakesAnswer_data();
    void onlySenderTakesAnswer();
    void oversizedData_data();
    void oversizedData();
    void lostAnswerFreesTheRegister();

private:
    QList<QByteArray> framesOf(quint8 command) const;
    // The register takes every 0xA2; returns the data of those it received.
    QList<QByteArray> acceptedTickets() const;

    // Declared ahead of link, so link is destroyed first, the same order as in cleanup().
    std::unique_ptr<TCommonProtocolLayer> layer;
    std::unique_ptr<FakeLink> link;
};

void tst_OfdCommands::init()
{
    // Qt Test runs init() before each data row, so the link's record starts empty and the tests
    // can compare absolute frame counts.
    layer.reset(new TCommonProtocolLayer);
    layer->setAnswerTimeout(2000);
    link.reset(new FakeLink);
    joinLink(*layer, *link);
}

void tst_OfdCommands::cleanup()
{
    link.reset();
    layer.reset();
}

// Reading at(3) needs frames of at least four bytes: one start byte, two of length, then the
// command.
QList<QByteArray> tst_OfdCommands::framesOf(quint8 command) const
{
    QList<QByteArray> found;
    for (const QByteArray& frame : link->frames())
        if (quint8(frame.at(3)) == command)
            found.append(frame);
    return found;
}

QList<QByteArray> tst_OfdCommands::acceptedTickets() const
{
    QList<QByteArray> data;
    // Start byte, length and command in front, the CRC behind.
    for (const QByteArray& frame : framesOf(0xA2))
        data.append(frame.mid(4, frame.size() - 6));
    return data;
}

void tst_OfdCommands::readMessage_data()
{
    QTest::addColumn<quint16>("result");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hasMessage");

    // Number and date, low byte first: 7b000000 is 123 and 40e6345e is 0x5E34E640. With the
    // two-byte flag the head has 10 bytes, and the 40 message bytes bring a full answer to 50.
    const QByteArray head = QByteArray::fromHex("7b000000") + QByteArray::fromHex("40e6345e");
    const QByteArray message = QByteArray::fromHex("00ff0102") + QByteArray(36, '\x7e');
    QTest::newRow("flag 0, 10 bytes") << quint16(0) << head + QByteArray::fromHex("0000") << false;
    QTest::newRow("flag 1, 50 bytes") << quint16(0) << head + QByteArray::fromHex("0100") + message << true;
    // 0001 read low byte first is 0x0100, so a reader that looked at the low byte alone would miss
    // this message.
    QTest::newRow("flag in the high byte")
        << quint16(0) << head + QByteArray::fromHex("0001") + message << true;
    // Nine bytes end halfway through the flag. This row and the one without data expect a
    // completed read with no message, not an error.
    QTest::newRow("9 bytes") << quint16(0) << head + QByteArray::fromHex("01") << false;
    QTest::newRow("no data") << quint16(0) << QByteArray() << false;
    QTest::newRow("refused") << quint16(0x0C) << QByteArray() << false;
}

void tst_OfdCommands::readMessage()
{
    QFETCH(quint16, result);
    QFETCH(QByteArray, answer);
    QFETCH(bool, hasMessage);

    TReadMessageForOFD reader;
    reader.attachTo(layer.get());
    link->setResponder([&](const QByteArray&)
                       { return QList<QByteArray>{FakeLink::answerFrame(0xA1, 0, result, 0, answer)}; });
    struct Message
    {
        qint32 number;
        qint32 date;
        QByteArray bytes;
    };
    QList<Message> messages;
    // The bytes arrive by non-const reference, so the slot copies them into its own list for
    // comparing after the emission is over.
    connect(&reader, &TReadMessageForOFD::signalMessageForOFD, this,
            [&](qint32 number, qint32 date, QByteArray& bytes) {
                messages.append({number, date, bytes});
            });
    QSignalSpy completed(&reader, &TReadMessageForOFD::signalCompleted);
    QSignalSpy errors(&reader, qOverload<quint16>(&TReadMessageForOFD::signalError));

    reader.slotReadMessageForOFD();
    // A read ends in exactly one of the two signals. Waiting for the sum covers both outcomes, and
    // the error count below tells which one it was.
    QTRY_COMPARE(completed.count() + errors.count(), 1);

    const QList<QByteArray> sent = framesOf(0xA1);
    QCOMPARE(sent.size(), 1);
    // One start byte, two of length, the command and two of CRC make 6.
    QCOMPARE(sent.first().size(), 6); // no data between the command and the CRC
    QCOMPARE(errors.count(), result ? 1 : 0);
    QCOMPARE(messages.count(), hasMessage ? 1 : 0);
    if (hasMessage)
    {
        QCOMPARE(messages.first().number, 123);
        QCOMPARE(messages.first().date, 0x5E34E640);
        QCOMPARE(messages.first().bytes, answer.mid(10));
        QCOMPARE(messages.first().bytes.size(), 40);
    }
}

void tst_OfdCommands::ticketRequest_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // The request is type, data length, data, with both numbers low byte first: type 0 and three
    // bytes give 0000 0300 aabbcc. Empty data still carries its length, as 0000.
    QTest::newRow("ОФД ticket") << quint16(0) << QByteArray::fromHex("aabbcc")
                                << QByteArray::fromHex("00000300aabbcc");
    QTest::newRow("text to print") << quint16(1) << QByteArray("ab") << QByteArray::fromHex("010002006162");
    QTest::newRow("display, empty") << quint16(2) << QByteArray() << QByteArray::fromHex("02000000");
}

void tst_OfdCommands::ticketRequest()
{
    QFETCH(quint16, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    TWriteTicketFromOFD writer;
    writer.attachTo(layer.get());
    link->setResponder([](const QByteArray&)
                       { return QList<QByteArray>{FakeLink::answerFrame(0xA2, 0, 0, 0)}; });
    QSignalSpy done(&writer, &TWriteTicketFromOFD::signalSessionCompleted);

    writer.slotWriteDateOFD(44, type, data);
    QTRY_COMPARE(done.count(), 1);
    // The completion hands back the session number given with the request, and the writer's own
    // session is 0 again by then.
    QCOMPARE(done.first().at(0).toUInt(), 44u);
    QCOMPARE(writer.getSession(), quint16(0));
    QCOMPARE(acceptedTickets(), QList<QByteArray>{expected});
}

void tst_OfdCommands::onlySenderTakesAnswer_data()
{
    // Three objects as the page stack keeps them (ОФД tickets, text printing, customer
    // display); each row sends from some of them in turn and has the register answer each
    // command with the given result.
    QTest::addColumn<QList<int>>("senders");
    // The two lists run in parallel: results.at(i) answers the command sent by senders.at(i).
    QTest::addColumn<QList<int>>("results");

    QTest::newRow("ticket written") << QList<int>{0} << QList<int>{0};
    QTest::newRow("ticket refused") << QList<int>{0} << QList<int>{0x0C};
    QTest::newRow("print refused, then ticket") << QList<int>{1, 0} << QList<int>{0x0C, 0};
    QTest::newRow("print written, ticket refused") << QList<int>{1, 0} << QList<int>{0, 0x0C};
    QTest::newRow("three queued, the middle refused") << QList<int>{0, 1, 2} << QList<int>{0, 0x0C, 0};
    QTest::newRow("display refused") << QList<int>{2} << QList<int>{0x0C};
}

void tst_OfdCommands::onlySenderTakesAnswer()
{
    QFETCH(QList<int>, senders);
    QFETCH(QList<int>, results);

    TWriteTicketFromOFD writers[3];
    // A QSignalSpy is a QObject and can be neither copied nor moved, so the vectors hold pointers.
    std::vector<std::unique_ptr<QSignalSpy>> completions, errors;
    for (TWriteTicketFromOFD& writer : writers)
    {
        writer.attachTo(layer.get());
        completions.emplace_back(new QSignalSpy(&writer, &TWriteTicketFromOFD::signalSessionCompleted));
        errors.emplace_back(new QSignalSpy(&writer, qOverload<quint16>(&TWriteTicketFromOFD::signalError)));
    }
    int answered = 0;
    // The n-th command to arrive takes the n-th result, which works because the layer sends the
    // queued requests in the order they were made. The counter also tells the test when the last
    // command has reached the register.
    link->setResponder(
        [&](const QByteArray&)
        { return QList<QByteArray>{FakeLink::answerFrame(0xA2, 0, quint16(results.at(answered++)), 0)}; });

    // All requests are made at once, so the later ones wait in the layer's queue.
    const quint16 sessions[3] = {44, 77, 88};
    for (int sender : senders)
    {
        QByteArray data("x");
        // Writer 0 goes through the ОФД slot with type 0; writers 1 and 2 use the general slot
        // with their index as the type.
        if (sender == 0)
            writers[0].slotWriteDateOFD(sessions[0], 0, data);
        else
            writers[sender].slotWriteDate(sessions[sender], quint16(sender), data);
    }
    QTRY_COMPARE(answered, senders.size());

    QList<int> expectedCompletions[3], expectedErrors[3];
    // The conditional picks one of the two arrays, then the sender indexes it. For senders 0, 1, 2
    // with results 0, 0x0C, 0 this gives completions 44 for writer 0 and 88 for writer 2, and
    // error 12 for writer 1.
    for (int i = 0; i < senders.size(); ++i)
        (results.at(i) == 0 ? expectedCompletions : expectedErrors)[senders.at(i)].append(
            results.at(i) == 0 ? sessions[senders.at(i)] : results.at(i));
    // Let any stray handling run before counting.
    QTest::qWait(50);
    for (int i = 0; i < 3; ++i)
    {
        QList<int> gotCompletions, gotErrors;
        for (const QList<QVariant>& args : *completions[size_t(i)])
            gotCompletions.append(args.at(0).toInt());
        for (const QList<QVariant>& args : *errors[size_t(i)])
            gotErrors.append(args.at(0).toInt());
        // Whole lists are compared, so a signal from the wrong writer, a repeated one and a wrong
        // session number all fail.
        QCOMPARE(gotCompletions, expectedCompletions[i]);
        QCOMPARE(gotErrors, expectedErrors[i]);
        QCOMPARE(writers[i].getSession(), quint16(0));
    }
}

void tst_OfdCommands::oversizedData_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");

    QTest::newRow("largest that fits") << TWriteTicketFromOFD::MaxData << true;
    QTest::newRow("one byte more") << TWriteTicketFromOFD::MaxData + 1 << false;
    // 65539 cut down to 16 bits is 3, so a check made on the shortened length would let this row
    // through.
    QTest::newRow("length would wrap") << 65536 + 3 << false;
}

void tst_OfdCommands::oversizedData()
{
    QFETCH(int, size);
    QFETCH(bool, sent);

    TWriteTicketFromOFD writer;
    writer.attachTo(layer.get());
    link->setResponder([](const QByteArray&)
                       { return QList<QByteArray>{FakeLink::answerFrame(0xA2, 0, 0, 0)}; });
    QSignalSpy done(&writer, &TWriteTicketFromOFD::signalSessionCompleted);
    QSignalSpy errors(&writer, qOverload<quint16>(&TWriteTicketFromOFD::signalError));
    QSignalSpy layerErrors(layer.get(), &TCommonProtocolLayer::signalError);

    QByteArray data(size, '\x5a');
    writer.slotWriteDateOFD(44, 0, data);
    if (sent)
    {
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(acceptedTickets().size(), 1);
        const QByteArray ticket = acceptedTickets().first();
        // The length field sits in bytes 2 and 3, behind the type.
        QCOMPARE(int(qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(ticket.constData()) + 2)),
                 size);
        QCOMPARE(ticket.mid(4), data);
        QCOMPARE(errors.count(), 0);
    }
    else
    {
        // Compared without waiting: the refusal has to be signalled before the slot returns.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toUInt(), uint(ErrorCode::CommandTooLong));
        QTest::qWait(50);
        // The request is turned down before it becomes a frame, and the layer itself has nothing
        // to report.
        QVERIFY(link->frames().isEmpty());
        QCOMPARE(layerErrors.count(), 0);
        QCOMPARE(done.count(), 0);
    }
}

void tst_OfdCommands::lostAnswerFreesTheRegister()
{
    // The ticket's answer never comes; the text print that waits behind it must still go out
    // once the layer has given the ticket up.
    layer->setAnswerTimeout(200);
    TWriteTicketFromOFD ticket, print;
    ticket.attachTo(layer.get());
    print.attachTo(layer.get());
    link->setResponder(
        [](const QByteArray& frame)
        {
            // Byte 4 is the low byte of the type, the first data byte behind the command. No
            // frames for type 0 leaves the ticket waiting until the time-out.
            if (quint8(frame.at(4)) == 0) // type 0: the ticket
                return QList<QByteArray>();
            return QList<QByteArray>{FakeLink::answerFrame(0xA2, 0, 0, 0)};
        });
    QSignalSpy ticketDone(&ticket, &TWriteTicketFromOFD::signalSessionCompleted);
    QSignalSpy printDone(&print, &TWriteTicketFromOFD::signalSessionCompleted);
    QSignalSpy ticketErrors(&ticket, qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy printErrors(&print, qOverload<quint16>(&TProtocol::signalError));

    QByteArray data("text");
    ticket.slotWriteDateOFD(44, 0, data);
    print.slotWriteDate(70, 1, data);
    // Both requests are made, yet one frame is out: the print is held back while the ticket's
    // answer is awaited.
    QCOMPARE(framesOf(0xA2).size(), 1);

    // Only the ticket was with the layer: only it is written off.
    QTRY_COMPARE(ticketErrors.count(), 1);
    QCOMPARE(ticketErrors.first().at(0).toUInt(), uint(ErrorCode::NoAnswer));
    QTRY_COMPARE(printDone.count(), 1);
    QCOMPARE(printDone.first().at(0).toUInt(), 70u);
    // One frame each, so the ticket was not repeated after its time-out.
    QCOMPARE(framesOf(0xA2).size(), 2);
    QCOMPARE(ticketDone.count(), 0);
    QCOMPARE(printErrors.count(), 0);
}

// The class is declared in a .cpp file, so its moc output has to be included behind it.
QTEST_GUILESS_MAIN(tst_OfdCommands)
#include "tst_ofdcommands.moc"
