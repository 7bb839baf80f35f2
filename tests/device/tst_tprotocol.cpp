#include "answerframes.h"
#include "errorcodes.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testframes;

// What the base does around sessions and lost answers, seen through real command classes.
class TestTProtocol : public QObject
{
    Q_OBJECT

private slots:
    // A damaged answer loses the running session's command; the session waiting behind it
    // still runs and completes.
    void damagedAnswerFreesTheSession()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        QSignalSpy completed(&about, &TProtocol::signalSessionCompleted);

        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        QByteArray damaged = answerFrame(0x45, 0, aboutAnswer("1", "A", "M", 1, 1));
        damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0xFF);
        layer.slotGetAnswer(damaged);
        QTRY_COMPARE(link.frames.size(), 2);
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("2", "B", "M", 2, 2)));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).value<quint16>(), quint16(2));
    }

    // The late answer to a command given up as lost is not taken for anything.
    void lateAnswerAfterLossIsIgnored()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TGetSettings get;
        get.attachTo(&layer);
        QSignalSpy completed(&get, &TProtocol::signalSessionCompleted);
        QSignalSpy values(&get, &TGetSettings::signalBaudRateCOM1);

        QQueue<quint16> numbers = queueOf<quint16>({1, 2});
        get.slotGetSettings(3, numbers);
        layer.slotUpdateProtocolTimer(); // the answer time-out
        QTRY_VERIFY(!get.isSessionRunning());
        layer.slotGetAnswer(answerFrame(0x5C, 0, parameterValue(1, QByteArray("\x01\x00", 2))));
        QCOMPARE(values.size(), 0);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(link.frames.size(), 1);
    }

    void noInterfaceFreesTheSession()
    {
        TAbout about;
        QSignalSpy sent(&about, &TProtocol::signalCommand);
        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        QCOMPARE(sent.size(), 1);
        about.slotLayerError(ErrorCode::InterfaceNotConnected);
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(about.getSession(), quint16(2));
    }

    // Register errors reported through the layer's error signal do not touch sessions.
    void otherLayerErrorsLeaveTheSession()
    {
        TAbout about;
        about.slotRequest(quint16(1));
        about.slotLayerError(ErrorCode::CommandTooLong);
        about.slotLayerError(0x0006);
        QCoreApplication::processEvents();
        QVERIFY(about.isSessionRunning());
        QCOMPARE(about.getSession(), quint16(1));
    }
};

QTEST_GUILESS_MAIN(TestTProtocol)
#include "tst_tprotocol.moc"
