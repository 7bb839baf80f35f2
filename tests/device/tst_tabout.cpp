/*
 * Follows the identification command 0x45 from raw answer bytes to the signals TAbout raises. The
 * decoding tests cut one complete answer at chosen lengths; the others send requests through a
 * TCommonProtocolLayer and return answers by hand, or through a fake register behind a link on
 * another thread. Signals are collected as texts in a member list, since their order matters: the
 * identity, then the session, then the completion. The last tests cover refusals, foreign answers,
 * queued requests and an answer that never comes.
 */
#include "answerframes.h"
#include "errorcodes.h"
#include "fakelink.h"
#include "fakeregister.h"
#include "linkjoin.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testframes;

class TestTAbout : public QObject
{
    Q_OBJECT

private:
    // Everything TAbout reports, in order, as short texts.
    QStringList events;
    // Call it once for each object, before the first request; a second call would double every
    // text. Unlike hex listings elsewhere, error codes are written in decimal here, which the
    // expected texts have to match.
    void record(TAbout& about)
    {
        // The five texts go in through one arg() call, which replaces %2 to %6 in a single pass. A
        // percent sign inside a device's text is therefore not taken for a placeholder.
        connect(&about, &TAbout::signalAbout, this,
                [this](quint16 s, QString& n, QString& m, QString& f, QString& v, QString& b)
                { events << QString("about %1 %2|%3|%4|%5|%6").arg(s).arg(n, m, f, v, b); });
        connect(&about, &TProtocol::signalSessionCompleted, this,
                [this](quint16 s) { events << QString("session %1").arg(s); });
        connect(&about, &TProtocol::signalCompleted, this, [this] { events << "completed"; });
        connect(&about, qOverload<quint16>(&TProtocol::signalError), this,
                [this](quint16 e) { events << QString("error %1").arg(e); });
    }

private slots:
    // Qt Test runs this before each test function and each data row, so texts of an earlier test
    // cannot leak into the shared list.
    void init() { events.clear(); }

    void decodeAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("fields");

        // The cuts below follow from the layout: number in bytes 0-19, name in 20-49, manufacturer
        // in 50-79, version in 80-81, build in 82-83. Both numbers are reported as decimal text,
        // so 0x13 reads "19" and 0x0102 reads "258".
        const QByteArray full =
            aboutAnswer("12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", 0x13, 0x0102);
        QTest::newRow("full") << full
                              << QStringList{"12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", "19",
                                             "258"};
        // Fields are found by position, so bytes after the 84th change nothing.
        QTest::newRow("trailing crc bytes ignored")
            << (full + QByteArray("\xAA\xBB", 2))
            << QStringList{"12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", "19", "258"};
        QTest::newRow("empty") << QByteArray() << QStringList{"", "", "", "", ""};
        QTest::newRow("inside number") << full.left(5) << QStringList{"12345", "", "", "", ""};
        // 24 bytes hold the whole number field and four bytes of the name. Each letter takes one
        // byte, so four letters survive.
        QTest::newRow("inside name") << full.left(24)
                                     << QStringList{"12345678", QString::fromUtf8("Таль"), "", "", ""};
        QTest::newRow("no version") << full.left(80)
                                    << QStringList{"12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", "",
                                                   ""};
        // Byte 80 is there but byte 81 is not. Half a number is not reported, so the version stays
        // empty rather than showing a wrong value.
        QTest::newRow("half a version")
            << full.left(81) << QStringList{"12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", "", ""};
        // 83 bytes complete the version and leave one byte of the build, which is dropped in the
        // same way.
        QTest::newRow("no build") << full.left(83)
                                  << QStringList{"12345678", QString::fromUtf8("Тальвир-Ф"), "Quorvane", "19",
                                                 ""};
        // A field filled to its last byte has no terminator; it must end at the field.
        QTest::newRow("full-width fields")
            << aboutAnswer(QString(20, 'N'), QString(30, 'M'), QString(30, 'F'), 1, 2)
            << QStringList{QString(20, 'N'), QString(30, 'M'), QString(30, 'F'), "1", "2"};
    }

    void decodeAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, fields);
        // The same bytes go through the static decoder and then through parseAnswer() on an
        // object; the getters must give the same five texts, so the two paths cannot drift apart.
        const TAbout::Identity identity = TAbout::decodeAnswer(answer);
        QCOMPARE((QStringList{identity.frNumber, identity.name, identity.manufacturer, identity.version,
                              identity.build}),
                 fields);

        TAbout about;
        about.parseAnswer(answer);
        QCOMPARE((QStringList{about.getFRNumber(), about.getName(), about.getManufacturer(),
                              about.getVersion(), about.getBuild()}),
                 fields);
    }

    void identificationThroughLayer()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);

        // The session number stays on this side: the frame carries no data, and 48 comes back only
        // in the signals.
        about.slotRequest(quint16(48));
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(link.frames[0].command, quint8(0x45));
        QVERIFY(link.frames[0].data.isEmpty());

        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("00000042", "KKT", "Maker", 19, 7)));
        QCOMPARE(events, (QStringList{"about 48 00000042|KKT|Maker|19|7", "session 48", "completed"}));
        // After completion the session number is back to 0 and nothing is running, so the object
        // can take a new request.
        QCOMPARE(about.getSession(), quint16(0));
        QVERIFY(!about.isSessionRunning());
    }

    // Through the layer and a link on another thread, as a page asks for it.
    void identificationThroughFakeLink()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        kkt.setIdentification(aboutAnswer("00012345", QString::fromUtf8("Тальвир-01Ф"),
                                          QString::fromUtf8("ООО Кворвейн"), 0x0013, 0x0A0B));
        TAbout about;
        about.attachTo(&layer);
        record(about);

        // The spy has to exist before the request, since the answer comes from another thread. The
        // 5000 ms are only an upper limit; the wait ends with the signal.
        QSignalSpy done(&about, &TProtocol::signalCompleted);
        about.slotRequest(quint16(17));
        QVERIFY(done.wait(5000));
        // 0x0013 is shown as 19 and 0x0A0B as 2571.
        QCOMPARE(events, (QStringList{QString::fromUtf8("about 17 00012345|Тальвир-01Ф|ООО Кворвейн|19|2571"),
                                      "session 17", "completed"}));
        // This link keeps frames as raw bytes, so the bytes around the command code 0x45 are
        // compared as well.
        QCOMPARE(link.frames(), QList<QByteArray>{QByteArray("\x02\x03\x00\x45\xAD\x8D", 6)});
    }

    void shortAnswerStillCompletes()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);

        about.slotRequest(quint16(3));
        // Four bytes end inside the number field. The result code is 0, so this counts as a
        // success with four empty fields and not as an error.
        layer.slotGetAnswer(answerFrame(0x45, 0, QByteArray("1234")));
        QCOMPARE(events, (QStringList{"about 3 1234||||", "session 3", "completed"}));
    }

    void refusedReportsOnlyTheError()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);

        about.slotRequest(quint16(4));
        // Result 6 with no data: neither the identity nor the session signal may come, only the
        // error.
        layer.slotGetAnswer(answerFrame(0x45, 6, QByteArray()));
        QCOMPARE(events, QStringList{"error 6"});
        // The object is free again: the next request goes out at once.
        about.slotRequest(quint16(5));
        QCOMPARE(link.frames.size(), 2);
    }

    void otherCommandsAreIgnored()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);

        about.slotRequest(quint16(4));
        QByteArray other = parameterValue(10, "00000001");
        // Handing the answer straight to the slot bypasses the layer. The object must pass over a
        // code that is not its own and keep its session running.
        about.slotAnswer(0x5C, 0, 0, 0, other);
        QVERIFY(events.isEmpty());
        QVERIFY(about.isSessionRunning());
        // Through the layer, an answer with another code ends the command as damaged, once.
        layer.slotGetAnswer(answerFrame(0x5C, 0, other));
        QCOMPARE(events, QStringList{QString("error %1").arg(ErrorCode::DamagedAnswer)});
    }

    void overlappingRequestsCompleteInTurn()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);

        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        // The second waits for the first instead of taking its place.
        QCOMPARE(link.frames.size(), 1);
        // Only waiting sessions are counted: two requests are open, one is running, so the result
        // is 1.
        QCOMPARE(about.pendingSessions(), 1);

        // Answers carry no session number and are matched by order, so "A" belongs to session 1.
        // Taking it must send the second frame within the same call, as the next line checks.
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("1", "A", "M", 1, 1)));
        QCOMPARE(link.frames.size(), 2);
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("2", "B", "M", 2, 2)));

        QCOMPARE(events, (QStringList{"about 1 1|A|M|1|1", "session 1", "completed", "about 2 2|B|M|2|2",
                                      "session 2", "completed"}));
    }

    void lostAnswerFreesTheObject()
    {
        TCommonProtocolLayer layer;
        // A short timeout keeps the test quick. It has to be set before the timer starts, which
        // happens only when the link reports the frame as written.
        layer.setAnswerTimeout(20);
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        record(about);
        QSignalSpy errors(&about, qOverload<quint16>(&TProtocol::signalError));

        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        layer.slotCommandIsSend(); // the link reports the frame written; the answer timer runs
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);

        // The first session can never complete and is reported written off; the waiting one
        // goes out instead.
        QTRY_COMPARE(link.frames.size(), 2);
        // The frame of session 2 is out by now, so this answer belongs to it. No "session 1" or
        // extra "completed" may appear in the list.
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("2", "B", "M", 2, 2)));
        QCOMPARE(events, (QStringList{QString("error %1").arg(ErrorCode::NoAnswer), "about 2 2|B|M|2|2",
                                      "session 2", "completed"}));
    }
};

QTEST_GUILESS_MAIN(TestTAbout)
#include "tst_tabout.moc"
