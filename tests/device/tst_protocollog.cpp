// The frame log: the value of a parameter that holds a secret never reaches it, in a read's
// answer, a write's request, or whatever comes back damaged meanwhile; other frames are shown whole.

#include "framecodec.h"
#include "protocollog.h"

#include <QtTest>

namespace
{
QByteArray u16(quint16 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

QByteArray frame(quint8 command, QByteArray data)
{
    return buildCommandFrame(command, data);
}

QByteArray value(quint16 number, const QByteArray& bytes)
{
    return u16(number) + u16(quint16(bytes.size())) + bytes;
}

const QByteArray Secret("Xq7#Zk9!");
} // namespace

class TestProtocolLog : public QObject
{
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
};

void TestProtocolLog::masks_data()
{
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray read74 = frame(0x5C, u16(74));
    const QByteArray write74 = frame(0x57, value(74, Secret));
    const QByteArray write85 = frame(0x57, value(85, Secret));
    const QByteArray read70 = frame(0x5C, u16(70));
    // Neither the value nor its length: the frame's and the value's length bytes are hidden too.
    QTest::newRow("read of 74: the number alone goes") << ProtocolLog::request(read74) << read74.toHex(' ');
    QTest::newRow("answer to the read of 74")
        << ProtocolLog::answer(read74, value(74, Secret)) << QByteArray("4a 00 ** ** [secret]");
    QTest::newRow("write of 74, its CRC too")
        << ProtocolLog::request(write74) << QByteArray("02 ** ** 57 4a 00 ** ** [secret]");
    QTest::newRow("write of the settings block")
        << ProtocolLog::request(write85) << QByteArray("02 ** ** 57 55 00 ** ** [secret]");
    QTest::newRow("answer to the read of the settings block")
        << ProtocolLog::answer(frame(0x5C, u16(85)), value(85, Secret)) << QByteArray("55 00 ** ** [secret]");
    QTest::newRow("echo of the write of 74")
        << ProtocolLog::received(write74, write74.mid(1)) << QByteArray("** ** 57 [secret]");
    QTest::newRow("other parameters shown whole")
        << ProtocolLog::answer(read70, value(70, "mail.test")) << value(70, "mail.test").toHex(' ');
    QTest::newRow("other commands shown whole")
        << ProtocolLog::request(frame(0x45, QByteArray())) << frame(0x45, QByteArray()).toHex(' ');
    QTest::newRow("a frame too short to name a parameter")
        << ProtocolLog::request(QByteArray::fromHex("02035c")) << QByteArray("02 03 5c");
}

void TestProtocolLog::masks()
{
    QFETCH(QByteArray, logged);
    QFETCH(QByteArray, expected);
    QCOMPARE(logged, expected);
    QVERIFY(!logged.contains(Secret.toHex(' ').left(8)));
    // A secret of another length logs the same.
    if (expected.contains("[secret]"))
        QVERIFY(!logged.contains("08"));
}

QTEST_MAIN(TestProtocolLog)
#include "tst_protocollog.moc"
