/*
 * Checks four small device commands, and the code of a fifth, from the bytes they send to the
 * signals they raise. A command object is attached to a local TCommonProtocolLayer, a
 * FrameRecorder keeps the frames that leave it, and the test plays the device by passing answers
 * to slotGetAnswer. The watch() helper turns signals into short texts in one list, so a single
 * comparison covers which signals came and in what order. The checks follow the calls directly
 * without an event loop, so frames and signals have to be delivered inside those calls.
 */
#include "answerframes.h"
#include "errorcodes.h"
#include "tcashdrawer.h"
#include "tcommonprotocollayer.h"
#include "tfeedandcutreceipt.h"
#include "tinitfn.h"
#include "tprintbarqrcode.h"
#include "tunused.h"

#include <QtTest>

using namespace testframes;

namespace
{
// Appends to the caller's list by reference, so the list must still exist whenever a watched
// command can emit.
void watch(TProtocol& command, QObject* context, QStringList& events)
{
    QObject::connect(&command, &TProtocol::signalCompleted, context, [&events] { events << "completed"; });
    QObject::connect(&command, &TProtocol::signalSessionCompleted, context,
                     [&events](quint16 s) { events << QString("session %1").arg(s); });
    // signalError is overloaded, so the quint16 form is picked explicitly. The code is written in
    // hex without prefix or padding: 0x0102 becomes "error 102".
    QObject::connect(&command, qOverload<quint16>(&TProtocol::signalError), context,
                     [&events](quint16 e) { events << QString("error %1").arg(e, 0, 16); });
}
} // namespace

class TestSimpleCommands : public QObject
{
    Q_OBJECT

private slots:
    // The codes are read from objects that were never attached, so getCommand() must not depend on
    // a layer.
    void commandCodes()
    {
        QCOMPARE(TCashDrawer().getCommand(), quint8(0x38));
        QCOMPARE(TFeedAndCutReceipt().getCommand(), quint8(0x52));
        QCOMPARE(TInitFN().getCommand(), quint8(0x60));
        QCOMPARE(TPrintBarQRCode().getCommand(), quint8(0xA0));
        QCOMPARE(TUnused().getCommand(), quint8(0x30));
    }

    void requestsAndAnswers()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        QStringList events;
        TCashDrawer drawer;
        TFeedAndCutReceipt cutter;
        TInitFN init;
        TPrintBarQRCode print;
        // All four commands share one layer and one event list. An answer that also reached a
        // wrong object would therefore show up as an extra text.
        for (TProtocol* command : QList<TProtocol*>{&drawer, &cutter, &init, &print})
        {
            command->attachTo(&layer);
            watch(*command, this, events);
        }

        // Each request is answered before the next one is made. The arguments travel as one byte
        // each, in call order: 1, 50, 60, 3 become 01 32 3C 03.
        drawer.slotCashDrawer(1, 50, 60, 3);
        layer.slotGetAnswer(answerFrame(0x38, 0, QByteArray()));
        cutter.slotFeedAndCutPaper(5, 1);
        layer.slotGetAnswer(answerFrame(0x52, 0, QByteArray()));
        init.slotRequest();
        // A non-zero result is a refusal, so this answer must give the error and no completion.
        layer.slotGetAnswer(answerFrame(0x60, 0x0102, QByteArray()));
        print.slotPrintLogo();
        layer.slotGetAnswer(answerFrame(0xA0, 0, QByteArray()));

        // The count comes first because a failed QCOMPARE leaves the function, which keeps the
        // indexing below inside the list.
        QCOMPARE(link.frames.size(), 4);
        QCOMPARE(link.frames[0].command, quint8(0x38));
        QCOMPARE(link.frames[0].data, QByteArray("\x01\x32\x3C\x03", 4));
        QCOMPARE(link.frames[1].command, quint8(0x52));
        QCOMPARE(link.frames[1].data, QByteArray("\x05\x01", 2));
        QCOMPARE(link.frames[2].command, quint8(0x60));
        QVERIFY(link.frames[2].data.isEmpty());
        QCOMPARE(link.frames[3].command, quint8(0xA0));
        // The explicit length 2 keeps the final zero byte, which would otherwise end the literal.
        QCOMPARE(link.frames[3].data, QByteArray("\x05\x00", 2));
        // Each answer reaches only its own object; a refusal is the error alone.
        QCOMPARE(events, (QStringList{"completed", "completed", "error 102", "completed"}));
    }

    void barCodeLayout_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("data");
        // The data is the type, a zero byte, the text length as two bytes with the low one first,
        // then the text: 4 + 13 = 17 bytes. The literal is split because "\x00" followed directly
        // by 4601 would be read as one long hex escape.
        QTest::newRow("ean-13") << 0 << QString("4601234567893")
                                << QByteArray("\x00\x00\x0D\x00"
                                              "4601234567893",
                                              17);
        QTest::newRow("code 39") << 3 << QString("AB-12")
                                 << QByteArray("\x03\x00\x05\x00"
                                               "AB-12",
                                               9);
        // The length counts encoded bytes: three letters give 97 A5 AA and length 3, not the six
        // bytes of their UTF-8 form.
        QTest::newRow("qr cyrillic") << 4 << QString::fromUtf8("Чек")
                                     << QByteArray("\x04\x00\x03\x00\x97\xA5\xAA", 7);
        // An empty code is still sent, as the four leading bytes with length 0.
        QTest::newRow("empty") << 1 << QString() << QByteArray("\x01\x00\x00\x00", 4);
    }

    void barCodeLayout()
    {
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QByteArray, data);
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TPrintBarQRCode print;
        print.attachTo(&layer);
        print.slotPrintBarQRCode(quint16(type), code);
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(link.frames[0].data, data);
    }

    // A code longer than a frame can carry is refused here and leaves nothing waiting.
    void overlongCodeIsRefused()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TPrintBarQRCode print;
        print.attachTo(&layer);
        QStringList events;
        watch(print, this, events);
        // The text alone fills the limit, so the four bytes in front of it push the data over by
        // 4. Chopping four characters further down gives exactly MaxCommandData, the longest data
        // accepted.
        QString code(Frame::MaxCommandData, 'A');
        print.slotPrintBarQRCode(4, code);
        QVERIFY(link.frames.isEmpty());
        QCOMPARE(events, QStringList{QString("error %1").arg(ErrorCode::CommandTooLong, 0, 16)});

        code.chop(4);
        print.slotPrintBarQRCode(4, code);
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(link.frames[0].data.size(), Frame::MaxCommandData);
    }

    // Two plain requests in a row: both answers are taken, one completion each.
    void plainRequestsAreAllAnswered()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TFeedAndCutReceipt cutter;
        cutter.attachTo(&layer);
        QStringList events;
        watch(cutter, this, events);
        cutter.slotFeedAndCutPaper(1, 0);
        cutter.slotFeedAndCutPaper(2, 1);
        layer.slotGetAnswer(answerFrame(0x52, 0, QByteArray()));
        layer.slotGetAnswer(answerFrame(0x52, 0, QByteArray()));
        // Counted only after both answers, so the test does not fix whether the second frame
        // leaves at once or after the first answer.
        QCOMPARE(link.frames.size(), 2);
        QCOMPARE(events, (QStringList{"completed", "completed"}));
    }
};

QTEST_GUILESS_MAIN(TestSimpleCommands)
#include "tst_simplecommands.moc"
