// The archive commands of nakopa without a register: the search by date's request and answers,
// and the archive read as the archive page takes it (the shared read and the adapter).
#include "tarchivereadadapter.h"
#include "tfindbydate.h"
#include "treadarchivedocumentfn.h"

#include <QtTest>

namespace
{
// Hands hand-made answer bytes straight to slotAnswer() of the search and of the archive read and
// compares what they signal with an expected list of strings. The answers are nested records of a
// two-byte tag, a two-byte length and a value, low byte first, put together by small helpers or
// written out in hex. FindLog and ReadLog turn each signal into one line of text in order of
// arrival, so a missing, extra or misplaced signal breaks the comparison. In each case the log is
// connected first, then the request slot is called, and the answer comes last.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Low byte first: 17 becomes 11 00 00 00, and 1600000000, which is 0x5F5E1000, becomes 00 10 5E
// 5F.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Tag and length take two bytes each, so item(1040, u32(17)) gives 10 04 04 00 11 00 00 00. The
// length counts the value alone, and a value above 65535 bytes would not fit it.
QByteArray item(quint16 tag, const QByteArray& value)
{
    QByteArray bytes;
    bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
    bytes.append(char(value.size() & 0xFF)).append(char(value.size() >> 8));
    return bytes + value;
}

// Has the layout of an item, with the document's type in place of the tag. The length leaves out
// the four bytes of the header itself.
QByteArray document(quint16 type, const QByteArray& items)
{
    QByteArray bytes;
    bytes.append(char(type & 0xFF)).append(char(type >> 8));
    bytes.append(char(items.size() & 0xFF)).append(char(items.size() >> 8));
    return bytes + items;
}

// What the search told, in order.
struct FindLog
{
    // The lambdas hold this object's address and are connected without a context object, so the
    // log must stay where it is for as long as the finder can signal.
    explicit FindLog(TFindByDate& finder)
    {
        QObject::connect(&finder, &TFindByDate::signalCommand,
                         [this](quint8 command, QByteArray& data, quint8)
                         { sent << qMakePair(command, data); });
        QObject::connect(&finder, &TFindByDate::signalFindByDate,
                         [this](quint16 session, quint32 first, quint32 last)
                         { events << QStringLiteral("found %1 %2 %3").arg(session).arg(first).arg(last); });
        QObject::connect(&finder, &TFindByDate::signalCompleted,
                         [this]() { events << QStringLiteral("completed"); });
        QObject::connect(&finder, &TFindByDate::signalSessionCompleted,
                         [this](quint16 session) { events << QStringLiteral("session %1").arg(session); });
        QObject::connect(&finder, qOverload<quint16>(&TFindByDate::signalError),
                         [this](quint16 code) { events << QStringLiteral("error %1").arg(code); });
    }
    // Requests are kept apart from the events, so that the expected lists need not mention the
    // command each search sends.
    QList<QPair<quint8, QByteArray>> sent;
    QStringList events;
};

// What the page would get from the archive read, in order.
struct ReadLog
{
    // Listens in two places: receipts and registration reports come from the adapter in the form
    // the page takes, while shift openings, confirmations, the end and errors come from the reader
    // itself. Both write into one list, which shows their order against each other.
    ReadLog(TReadArchiveDocumentFN& reader, TArchiveReadAdapter& adapter)
    {
        // Makes one handler per kind for four signals with the same parameters. The kind is
        // captured as a pointer, which stays valid because string literals live as long as the
        // program.
        auto receipt = [this](const char* kind)
        {
            return [this, kind](time_t t, quint32 nfd, quint32 fp, quint8 sign, double sum)
            {
                events << QStringLiteral("%1 %2 %3 %4 %5 %6")
                              .arg(QLatin1String(kind))
                              .arg(qint64(t))
                              .arg(nfd)
                              .arg(fp)
                              .arg(sign)
                              .arg(sum, 0, 'f', 2);
            };
        };
        QObject::connect(&adapter, &TArchiveReadAdapter::signalReceipt, receipt("receipt"));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalBSO, receipt("bso"));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalCorrectionReceipt, receipt("correction"));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalCorrectionBSO, receipt("correction-bso"));
        QObject::connect(
            &adapter, &TArchiveReadAdapter::signalRegisrationReport,
            [this](time_t t, quint32 nfd, quint32 fp, QString& inn, QString& rn, quint8 tax, quint8 mode)
            {
                // The two strings go in through a single arg() call, which fills %4 and %5
                // together; a percent sign in the first could not be taken for a place marker.
                events << QStringLiteral("registration %1 %2 %3 %4 %5 %6 %7")
                              .arg(qint64(t))
                              .arg(nfd)
                              .arg(fp)
                              .arg(inn, rn)
                              .arg(tax)
                              .arg(mode);
            });
        QObject::connect(&adapter, &TArchiveReadAdapter::signalReRegisrationReport,
                         [this](time_t t, quint32 nfd, quint32 fp, QString& inn, QString& rn, quint8 tax,
                                quint8 mode, quint8 reason)
                         {
                             events << QStringLiteral("reregistration %1 %2 %3 %4 %5 %6 %7 %8")
                                           .arg(qint64(t))
                                           .arg(nfd)
                                           .arg(fp)
                                           .arg(inn, rn)
                                           .arg(tax)
                                           .arg(mode)
                                           .arg(reason);
                         });
        QObject::connect(
            &reader, &TReadArchiveDocumentFN::signalOpenShiftReport,
            [this](time_t t, uint nfd, uint fp, uint shift) {
                events << QStringLiteral("open-shift %1 %2 %3 %4").arg(qint64(t)).arg(nfd).arg(fp).arg(shift);
            });
        QObject::connect(
            &reader, &TReadArchiveDocumentFN::signalConfirmationOperator,
            [this](time_t t, QString& fpo, uint nfd)
            { events << QStringLiteral("confirmation %1 %2 %3").arg(qint64(t)).arg(fpo).arg(nfd); });
        QObject::connect(&reader, &TReadArchiveDocumentFN::signalCompleted,
                         [this]() { events << QStringLiteral("completed"); });
        QObject::connect(&reader, qOverload<quint16>(&TReadArchiveDocumentFN::signalError),
                         [this](quint16 code) { events << QStringLiteral("error %1").arg(code); });
    }
    QStringList events;
};
} // namespace

class TestArchiveCommands : public QObject
{
    Q_OBJECT
private slots:
    void findByDateRequest();
    void findByDateAnswers_data();
    void findByDateAnswers();
    void archiveAnswers_data();
    void archiveAnswers();
};

void TestArchiveCommands::findByDateRequest()
{
    TFindByDate finder;
    FindLog log(finder);
    // 86399 seconds after the start, the last second of a 24-hour span.
    const quint32 stop = 1600086399;
    finder.slotFindByDate(57, time_t(1600000000), time_t(stop));
    QCOMPARE(log.sent.size(), 1);
    QCOMPARE(log.sent.first().first, quint8(0x53));
    // The length 10 00 is 16: two items of eight bytes, the start under tag 0x038D and the end
    // under 0x038E. The session number 57 is not sent; it comes back in the signals.
    QCOMPARE(log.sent.first().second, hex("58 00 10 00 8D 03 04 00 00 10 5E 5F 8E 03 04 00") + u32(stop));
}

void TestArchiveCommands::findByDateAnswers_data()
{
    QTest::addColumn<quint16>("result");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("events");

    const QStringList done{QStringLiteral("completed"), QStringLiteral("session 57")};
    // A search that finds nothing is no error: it reports the range 0 0 and still tells its end
    // and the session, in the same order as a successful one.
    const QStringList none = QStringList{QStringLiteral("found 57 0 0")} + done;
    QTest::newRow("first and last") << quint16(0)
                                    << hex("8F 03 10 00 90 03 04 00 05 00 00 00 91 03 04 00 09 00 00 00")
                                    << QStringList{QStringLiteral("found 57 5 9")} + done;
    // The numbers are told apart by their tags, 0x0390 for the first and 0x0391 for the last, and
    // not by their place in the answer.
    QTest::newRow("other order") << quint16(0)
                                 << hex("8F 03 10 00 91 03 04 00 09 00 00 00 90 03 04 00 05 00 00 00")
                                 << QStringList{QStringLiteral("found 57 5 9")} + done;
    // An earlier answer's last number never completes this one: nothing to read.
    QTest::newRow("only the first") << quint16(0) << hex("8F 03 08 00 90 03 04 00 05 00 00 00") << none;
    QTest::newRow("first 0") << quint16(0)
                             << hex("8F 03 10 00 90 03 04 00 00 00 00 00 91 03 04 00 09 00 00 00") << none;
    // 0x0A is 10 and lies above the last number, 9. Such a range is reported as nothing found and
    // not turned round.
    QTest::newRow("first above last")
        << quint16(0) << hex("8F 03 10 00 90 03 04 00 0A 00 00 00 91 03 04 00 09 00 00 00") << none;
    QTest::newRow("another header") << quint16(0) << hex("03 00 08 00 90 03 04 00 05 00 00 00") << none;
    QTest::newRow("header only") << quint16(0) << hex("8F 03 00 00") << none;
    // The second item promises four bytes and brings one, and the header promises 16 where 13
    // follow. The first number, though complete, is not used by itself.
    QTest::newRow("item past the end")
        << quint16(0) << hex("8F 03 10 00 90 03 04 00 05 00 00 00 91 03 04 00 09") << none;
    // 0x0108 is 264 in decimal. An error stands alone, with no end of the search and no session
    // after it.
    QTest::newRow("refused") << quint16(0x0108) << QByteArray() << QStringList{QStringLiteral("error 264")};
}

void TestArchiveCommands::findByDateAnswers()
{
    QFETCH(quint16, result);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, events);

    TFindByDate finder;
    FindLog log(finder);
    // A good answer first, so that a later one could fall back on its numbers.
    finder.slotFindByDate(57, 1, 2);
    QByteArray earlier = hex("8F 03 10 00 90 03 04 00 02 00 00 00 91 03 04 00 03 00 00 00");
    // Leaves 2 and 3 behind as the last good numbers. If the next search kept them, the row with a
    // header only would tell "found 57 2 3" where 0 0 is expected.
    finder.slotAnswer(0x53, 0, 0, 0, earlier);
    log.events.clear();

    finder.slotFindByDate(57, 1, 2);
    // Not its own: another command, then another document in progress.
    finder.slotAnswer(0x5C, 0, 0, 0, answer);
    // The same bytes have just come under command 0x5C and must have been ignored; had they been
    // taken, their events would stand in the list as well.
    finder.slotAnswer(0x53, 0, result, 0, answer);
    QCOMPARE(log.events, events);
}

void TestArchiveCommands::archiveAnswers_data()
{
    QTest::addColumn<quint16>("result");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("events");

    // The items shared by the documents: time 1600000000, number 17 and the value 123456, which
    // open each expected event in this order.
    const QByteArray head = item(1012, hex("00 10 5E 5F")) + item(1040, u32(17)) + item(1077, u32(123456));
    // An item that holds items of its own, dated 600 seconds after the document. Its 1078 value
    // has 18 bytes, but the expected text shows the first 16 as hex digits, so the trailing A1 A2
    // must be left out.
    const QByteArray confirmation = item(7, item(1012, u32(1600000600)) + item(1040, u32(17)) +
                                                item(1078, hex("00112233445566778899AABBCCDDEEFF A1A2")));
    const QString fpo = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    // The sum is 01 02, low byte first: 0x0201 is 513 kopecks, told as 5.13. Its length varies:
    // the next row has 10 27, or 10000, for 100.00, and the correction a single byte 64, or 100,
    // for 1.00.
    QTest::newRow("receipt, 513 kopecks")
        << quint16(0) << document(3, head + item(1054, hex("01")) + item(1020, hex("01 02")))
        << QStringList{QStringLiteral("receipt 1600000000 17 123456 1 5.13"), QStringLiteral("completed")};
    QTest::newRow("BSO") << quint16(0) << document(4, head + item(1054, hex("02")) + item(1020, hex("10 27")))
                         << QStringList{QStringLiteral("bso 1600000000 17 123456 2 100.00"),
                                        QStringLiteral("completed")};
    QTest::newRow("correction") << quint16(0)
                                << document(31, head + item(1054, hex("03")) + item(1020, hex("64")))
                                << QStringList{QStringLiteral("correction 1600000000 17 123456 3 1.00"),
                                               QStringLiteral("completed")};
    // The first string is padded to 12 characters and keeps its padding. The three spaces in the
    // expected text are two of padding and one between the fields.
    QTest::newRow("registration")
        << quint16(0)
        << document(1, head + item(1018, "7701234567  ") + item(1037, "0000000001012345") +
                           item(1062, hex("03")) + item(900, hex("05")))
        << QStringList{QStringLiteral("registration 1600000000 17 123456 7701234567   0000000001012345 3 5"),
                       QStringLiteral("completed")};
    // Items 1062 and 900 are absent and are told as 0 0. The 2 at the end comes from item 1101.
    QTest::newRow("re-registration with its reason")
        << quint16(0)
        << document(11, head + item(1018, "7701234567") + item(1037, "1") + item(1101, hex("02")))
        << QStringList{QStringLiteral("reregistration 1600000000 17 123456 7701234567 1 0 0 2"),
                       QStringLiteral("completed")};
    // The confirmation lies among the document's own items, yet it is signalled separately, after
    // the document and before the end.
    QTest::newRow("shift opening, then its confirmation")
        << quint16(0) << document(2, head + item(1038, u32(4)) + confirmation)
        << QStringList{QStringLiteral("open-shift 1600000000 17 123456 4"),
                       QStringLiteral("confirmation 1600000600 ") + fpo + QStringLiteral(" 17"),
                       QStringLiteral("completed")};
    QTest::newRow("type without a signal, with a confirmation")
        << quint16(0) << document(0, confirmation)
        << QStringList{QStringLiteral("confirmation 1600000600 ") + fpo + QStringLiteral(" 17"),
                       QStringLiteral("completed")};
    // Two bytes cannot hold the four-byte header. The read then ends without a document and
    // without an error.
    QTest::newRow("shorter than a header")
        << quint16(0) << hex("03 00") << QStringList{QStringLiteral("completed")};
    // A result other than 0 decides alone: the answer bytes carry a readable head, but no document
    // and no end may be signalled.
    QTest::newRow("result 2") << quint16(2) << document(3, head) << QStringList{QStringLiteral("error 2")};
}

void TestArchiveCommands::archiveAnswers()
{
    QFETCH(quint16, result);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, events);

    TReadArchiveDocumentFN reader;
    TArchiveReadAdapter adapter;
    // The adapter gets what the reader finds through this link, so it has to be made before the
    // answer arrives; otherwise receipts and registrations would be missing from the log.
    adapter.attach(reader);
    ReadLog log(reader, adapter);
    reader.slotReadArchiveDocumentFN(17);
    reader.slotAnswer(0x53, 0, result, 0, answer);
    QCOMPARE(log.events, events);
}

QTEST_GUILESS_MAIN(TestArchiveCommands)
#include "tst_archivecommands.moc"
