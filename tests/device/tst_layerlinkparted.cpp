// The protocol layer when its link goes away: what it still holds for the old link is dropped,
// the command with the register is reported lost once, and a half-read answer is forgotten.

#include "errorcodes.h"
#include "fakelink.h"
#include "linkjoin.h"
#include "tcommonprotocollayer.h"

#include <QSignalSpy>
#include <QtTest>

class TestLayerLinkParted : public QObject
{
    Q_OBJECT
private slots:
    void partedWhileBusy_data();
    void partedWhileBusy();
    void partedWhileIdleReportsNothing();
    void halfReadAnswerIsForgotten();
};

void TestLayerLinkParted::partedWhileBusy_data()
{
    QTest::addColumn<int>("queued");
    QTest::newRow("one command") << 0;
    QTest::newRow("two more waiting") << 2;
}

void TestLayerLinkParted::partedWhileBusy()
{
    QFETCH(int, queued);
    TCommonProtocolLayer layer;
    FakeLink link;
    joinLink(layer, link);
    link.setResponder([](const QByteArray&) { return QList<QByteArray>{QByteArray(1, '\x06')}; });
    QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
    QSignalSpy answers(&layer, &TCommonProtocolLayer::sendResponseToCommand);
    for (int i = 0; i <= queued; ++i)
    {
        QByteArray data("\x0A\x00", 2);
        layer.slotCommand(0x5C, data, 0);
    }
    QTRY_VERIFY(layer.isTimerActive());
    QCOMPARE(layer.queuedFrames(), queued);

    layer.linkParted();
    QVERIFY(!layer.isBusy());
    QCOMPARE(layer.queuedFrames(), 0);
    QVERIFY(!layer.isTimerActive());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<quint16>(), quint16(ErrorCode::InterfaceNotConnected));
    // Nothing queued goes out to the link afterwards.
    QTest::qWait(50);
    QCOMPARE(link.frames().size(), 1);
    QCOMPARE(answers.count(), 0);
}

void TestLayerLinkParted::partedWhileIdleReportsNothing()
{
    TCommonProtocolLayer layer;
    QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
    layer.linkParted();
    QCOMPARE(errors.count(), 0);
    QVERIFY(!layer.isBusy());
}

void TestLayerLinkParted::halfReadAnswerIsForgotten()
{
    TCommonProtocolLayer layer;
    FakeLink link;
    joinLink(layer, link);
    const QByteArray whole = FakeLink::answerFrame(0x5C, 0, 0, 0, QByteArray("12345678"));
    // The old register sends half an answer, then the link goes.
    link.setResponder([whole](const QByteArray&) { return QList<QByteArray>{whole.left(6)}; });
    QSignalSpy answers(&layer, &TCommonProtocolLayer::sendResponseToCommand);
    QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
    QSignalSpy arrived(&link, &TInterfaceThread::sendGetAnswer);
    QByteArray data("\x0A\x00", 2);
    layer.slotCommand(0x5C, data, 0);
    QTRY_VERIFY(layer.isTimerActive());
    // The half answer is in the layer's hands before the link goes (the layer's delivery was
    // queued before the spy's record, so one more pass of the loop hands it over).
    QTRY_VERIFY(!arrived.isEmpty());
    QCoreApplication::processEvents();
    layer.linkParted();
    QCOMPARE(errors.count(), 1);

    // The next link's register answers the next command whole; it is read from its start.
    link.setResponder([whole](const QByteArray&) { return QList<QByteArray>{whole}; });
    QByteArray again("\x0A\x00", 2);
    layer.slotCommand(0x5C, again, 0);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(2).value<quint16>(), quint16(0));
    QCOMPARE(errors.count(), 1);
}

QTEST_MAIN(TestLayerLinkParted)
#include "tst_layerlinkparted.moc"
