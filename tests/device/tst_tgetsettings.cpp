/*
 * Feeds TGetSettings hand-built answers and checks which signals come out, with which values,
 * session numbers and order. SettingsLog turns the signals into text lines in one list, so a
 * single comparison covers both content and sequence. Tests built on Rig push answer bytes
 * straight into the protocol layer and can read the log as soon as the call returns. The others
 * join the layer to a FakeLink served by a FakeRegister and must wait on the event loop before
 * they look at the log. In both setups the object has to be attached to its layer before a read is
 * requested.
 */
#include "answerframes.h"
#include "errorcodes.h"
#include "fakelink.h"
#include "fakeregister.h"
#include "linkjoin.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace testframes;

namespace
{
// Dumps the record's memory as it lies, without going through its fields. The expected lines are
// the hex of the raw answer bytes, so a match needs the struct to have the same size and layout as
// the answer, with no padding: 29 bytes for number 200, 44 for 201, 13 for 206.
template <typename Record> QString recordHex(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(Record))).toHex();
}
} // namespace

// Writes every signal of a TGetSettings as one line: signal name, session, value.
class SettingsLog : public QObject
{
public:
    // The lambdas are connected with this log as context object, so the connections end with
    // whichever of the two objects dies first. The log takes a reference to the reader and doesn't
    // own it.
    explicit SettingsLog(TGetSettings& get)
    {
// The signal's own name is stringized into the line, so a renamed signal also changes the expected
// text. A quint8 value is promoted to int by QString::number and is printed as a number, not as a
// character.
#define KD_WORD(sig, type)                                                                                   \
    connect(&get, &TGetSettings::sig, this, [this](quint16 s, type v) { add(#sig, s, QString::number(v)); });
// The signal hands over a non-const reference, which the lambda has to accept as such. The quotes
// mark where the text ends: an empty text shows as '' and a stray trailing character becomes
// visible.
#define KD_TEXT(sig)                                                                                         \
    connect(&get, &TGetSettings::sig, this, [this](quint16 s, QString& v) { add(#sig, s, "'" + v + "'"); });
// Logs size and hash instead of content, which keeps a block of 20000 bytes on a short line. The
// expected lines call qHash on their own copy of the data, so no hash value is written down in the
// tests.
#define KD_BYTES(sig)                                                                                        \
    connect(&get, &TGetSettings::sig, this,                                                                  \
            [this](quint16 s, QByteArray& v)                                                                 \
            { add(#sig, s, QString("%1:%2").arg(v.size()).arg(qHash(v))); });
// Fits plain structs only, since recordHex reads the object's bytes directly.
#define KD_RECORD(sig, type)                                                                                 \
    connect(&get, &TGetSettings::sig, this, [this](quint16 s, type& v) { add(#sig, s, recordHex(v)); });
        KD_RECORD(signalGetStatusFN, LS::TStatusFN)
        KD_RECORD(signalGetFiscalizationResultFN, LS::TFiscalizationResultFN)
        KD_RECORD(signalGetValidityFN, LS::TValidityFN)
        KD_RECORD(signalGetVersionFN, LS::TVersionFN)
        KD_RECORD(signalGetStatusInformationExchangeFN, LS::TStatusInformationExchangeFN)
        KD_WORD(signalGetQuantityUnacknowledgedDocumentsFN, quint16)
        KD_RECORD(signalGetCurrentShiftParametersFN, LS::TCurrentShiftParametersFN)
        connect(&get, &TGetSettings::signalLogo, this,
                [this](quint16 s, LS::TLogo& v)
                {
                    // Prints the header fields, the first four row bytes and the very last byte of
                    // the row buffer. The last one shows that the unused tail is zero: a 2x1 logo
                    // with rows F0 0F gives "2x1 128 f00f0000 last 0".
                    add("signalLogo", s,
                        QString("%1x%2 %3 ").arg(v.quint8Width).arg(v.quint8Height).arg(v.quint8Mode) +
                            QByteArray(reinterpret_cast<const char*>(v.quint8Rows), 4).toHex() +
                            QString(" last %1").arg(v.quint8Rows[LS::TLogo::MaxRowBytes - 1]));
                });
        KD_WORD(signalModePrintCancelDocument, quint16)
        KD_WORD(signalPrintProductFlag, quint16)
        KD_WORD(signalDiagnosticOpenShift, quint16)
        KD_WORD(signalDiagnosticCloseShift, quint16)
        KD_WORD(signalDiagnosticReceipt, quint16)
        KD_TEXT(signalGetCRNumber)
        KD_TEXT(signalIPReceiptOFD)
        KD_TEXT(signalIPOFD)
        KD_WORD(signalPortOFD, quint16)
        connect(&get, &TGetSettings::signalDateTime, this,
                [this](quint16 s, time_t v) { add("signalDateTime", s, QString::number(qint64(v))); });
        KD_TEXT(signalGetKPP)
        KD_WORD(signalBaudRateCOM1, quint16)
        KD_WORD(signalBaudRateCOM2, quint16)
        KD_WORD(signalTimerFN, quint16)
        KD_WORD(signalTimerServer, quint16)
        KD_WORD(signalGetDelayPrinterReady, quint16)
        KD_WORD(signalGetDelayDisplayReady, quint16)
        KD_WORD(signalGetContrast, quint16)
        KD_WORD(signalGetDatePeriodCRFM, quint16)
        KD_WORD(signalGetReceiptWidth, quint16)
        KD_WORD(signalProtocol, quint16)
        KD_WORD(signalModeCutter, quint16)
        KD_WORD(signalModePrinter, quint16)
        KD_WORD(signalModelCutter, quint16)
        KD_WORD(signalGetAutocutDocument, quint16)
        KD_TEXT(signalIPSMTP)
        KD_WORD(signalPortSMTP, quint16)
        KD_WORD(signalSSLSMTP, quint16)
        KD_TEXT(signalUserSMTP)
        KD_TEXT(signalPasswordSMTP)
        KD_TEXT(signalAddressEmail)
        KD_TEXT(signalSubjectEmail)
        KD_WORD(signalShiftReportSettings, quint16)
        KD_TEXT(signalSiteFNS)
        KD_WORD(signalVersionFFDCR, quint8)
        KD_WORD(signalVersionFFDFN, quint8)
        KD_WORD(signalModePrintLogo, quint16)
        connect(&get, &TGetSettings::signalSumCounter, this,
                [this](quint16 s, quint16 n, double v)
                { add("signalSumCounter", s, QString("%1 %2").arg(n).arg(v, 0, 'f', 2)); });
        connect(&get, &TGetSettings::signalOperationCounter, this,
                [this](quint16 s, quint16 n, quint32 v)
                { add("signalOperationCounter", s, QString("%1 %2").arg(n).arg(v)); });
        KD_WORD(signalStatusClearCash, quint16)
        KD_TEXT(signalUpdateServer)
        KD_WORD(signalUpdatePort, quint16)
        KD_WORD(signalUpdateMode, quint16)
        KD_TEXT(signalUpdateFile)
        KD_WORD(signalBootloaderVersion, quint16)
        KD_TEXT(signalDocumentationServer)
        KD_BYTES(signalSettingsBackup)
        KD_BYTES(signalTotalCountersFN)
        KD_BYTES(signalUncommitedCountersFN)
        KD_BYTES(signalShiftCountersFN)
        KD_BYTES(signalRegistrationParameterFN)
        KD_TEXT(signalAutomatNumber)
        KD_TEXT(signalAddressFN)
        KD_TEXT(signalPlaceFN)
        KD_TEXT(signalUserFN)
        KD_TEXT(signalINNOFD)
        KD_TEXT(signalNameOFD)
        KD_TEXT(signalOperatorFN)
        KD_TEXT(signalOperatorINN)
        connect(&get, &TGetSettings::signalGetFirstDataFN, this,
                [this](quint16 s, time_t v) { add("signalGetFirstDataFN", s, QString::number(qint64(v))); });
#undef KD_WORD
#undef KD_TEXT
#undef KD_BYTES
#undef KD_RECORD
        // The order is session, parameter number, result code: "refused 11 2 20" is session 11,
        // number 2, result 0x0014. Unlike the value lines, the signal name is replaced by a short
        // word.
        connect(&get, &TGetSettings::signalReadRefused, this,
                [this](quint16 s, quint16 n, quint16 r)
                { lines << QString("refused %1 %2 %3").arg(s).arg(n).arg(r); });
        // This line marks the end of a session, so its place in the list shows that the values
        // came before it.
        connect(&get, &TProtocol::signalSessionCompleted, this,
                [this](quint16 s) { lines << QString("session %1").arg(s); });
        connect(&get, &TProtocol::signalCompleted, this, [this] { lines << "completed"; });
        // signalError is overloaded, so its address has to be narrowed to the quint16 form. The
        // line carries no session number.
        connect(&get, qOverload<quint16>(&TProtocol::signalError), this,
                [this](quint16 e) { lines << QString("error %1").arg(e); });
    }

    // Kept in order of arrival across all the connected signals. Tests compare the whole list, so
    // an extra signal fails them just as a missing one does.
    QStringList lines;

private:
    void add(const char* name, quint16 session, const QString& value)
    {
        // The value is substituted last on purpose of order: a text containing something like %1
        // is then not taken for a placeholder by a later arg call.
        lines << QString("%1 %2 %3").arg(QLatin1String(name)).arg(session).arg(value);
    }
};

// The protocol layer with the object joined to it; answers are fed straight in as bytes.
struct Rig
{
    // Declaration order matters here. The link and the log take references to members declared
    // above them, and destruction runs in reverse, so the reader is gone before the layer it is
    // attached to.
    TCommonProtocolLayer layer;
    FrameRecorder link{layer};
    TGetSettings get;
    SettingsLog log{get};
    // Runs after the members are built, so the log is already connected when the reader is
    // attached.
    Rig() { get.attachTo(&layer); }
    // Plays the device's side for the command now outstanding. A test calls it once per expected
    // answer, in the order in which the requests go out.
    void answer(quint16 result, const QByteArray& data)
    {
        // The layer's slot is called directly, so decoding, signals and the sending of the next
        // request happen inside this call and no event loop is needed.
        layer.slotGetAnswer(answerFrame(0x5C, result, data));
    }
};

// Qt Test pairs a slot named with the suffix _data with the slot of the same name and runs the
// latter once per row. A Rig made inside the test is therefore new for each row.
class TestTGetSettings : public QObject
{
    Q_OBJECT

private slots:
    // Every number of the settings table with its signal and encoding, and the values that
    // must not be read past: too short, longer than the record, far longer than 9108 bytes.
    void decodesEveryParameter_data()
    {
        // The column names must match the QFETCH names in decodesEveryParameter. An empty "line"
        // means that no value signal is expected, just the end of the session.
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("line");

        const QList<QPair<int, const char*>> words = {{1, "signalBaudRateCOM1"},
                                                      {2, "signalBaudRateCOM2"},
                                                      {3, "signalGetReceiptWidth"},
                                                      {4, "signalGetContrast"},
                                                      {5, "signalGetDelayPrinterReady"},
                                                      {6, "signalGetDelayDisplayReady"},
                                                      {7, "signalModeCutter"},
                                                      {8, "signalGetAutocutDocument"},
                                                      {9, "signalProtocol"},
                                                      {12, "signalGetDatePeriodCRFM"},
                                                      {13, "signalModelCutter"},
                                                      {14, "signalShiftReportSettings"},
                                                      {15, "signalModePrintCancelDocument"},
                                                      {16, "signalModePrinter"},
                                                      {18, "signalModePrintLogo"},
                                                      {19, "signalStatusClearCash"},
                                                      {20, "signalPrintProductFlag"},
                                                      {62, "signalPortOFD"},
                                                      {63, "signalTimerFN"},
                                                      {64, "signalTimerServer"},
                                                      {71, "signalPortSMTP"},
                                                      {72, "signalSSLSMTP"},
                                                      {81, "signalUpdatePort"},
                                                      {82, "signalUpdateMode"},
                                                      {84, "signalBootloaderVersion"},
                                                      {205, "signalGetQuantityUnacknowledgedDocumentsFN"},
                                                      {250, "signalDiagnosticOpenShift"},
                                                      {251, "signalDiagnosticCloseShift"},
                                                      {252, "signalDiagnosticReceipt"}};
        // The bytes 80 25 are little-endian 0x2580, which is 9600. Read in the wrong order they
        // would give 0x8025, or 32805, so the row also pins the byte order. The 7 is the session
        // number used by decodesEveryParameter.
        for (const auto& word : words)
            QTest::newRow(qPrintable(QString("u16 %1").arg(word.first)))
                << word.first << QByteArray("\x80\x25", 2) << QString("%1 7 9600").arg(word.second);

        const QList<QPair<int, const char*>> texts = {{10, "signalGetCRNumber"},
                                                      {50, "signalGetKPP"},
                                                      {60, "signalIPReceiptOFD"},
                                                      {61, "signalIPOFD"},
                                                      {65, "signalSiteFNS"},
                                                      {70, "signalIPSMTP"},
                                                      {73, "signalUserSMTP"},
                                                      {74, "signalPasswordSMTP"},
                                                      {75, "signalAddressEmail"},
                                                      {76, "signalSubjectEmail"},
                                                      {80, "signalUpdateServer"},
                                                      {83, "signalUpdateFile"},
                                                      {86, "signalDocumentationServer"},
                                                      {208, "signalAddressFN"},
                                                      {212, "signalAutomatNumber"},
                                                      {216, "signalPlaceFN"},
                                                      {207, "signalUserFN"},
                                                      {209, "signalINNOFD"},
                                                      {210, "signalNameOFD"},
                                                      {211, "signalOperatorFN"},
                                                      {217, "signalOperatorINN"}};
        // The value goes in as IBM 866 bytes and is expected back as Unicode, so these rows check
        // the character conversion as well as the choice of signal.
        for (const auto& text : texts)
            QTest::newRow(qPrintable(QString("text %1").arg(text.first)))
                << text.first << ibm866(QString::fromUtf8("Тальвир 1"))
                << QString::fromUtf8("%1 7 'Тальвир 1'").arg(text.second);

        const QList<QPair<int, const char*>> blocks = {{85, "signalSettingsBackup"},
                                                       {218, "signalRegistrationParameterFN"},
                                                       {1157, "signalTotalCountersFN"},
                                                       {1158, "signalUncommitedCountersFN"},
                                                       {1194, "signalShiftCountersFN"}};
        // The zero in the middle separates this encoding from the texts: a text would stop there,
        // while a block must keep its 4 bytes. The explicit length is needed because QByteArray
        // would otherwise stop at the zero too.
        const QByteArray block("\x01\x02\x00\x03", 4);
        for (const auto& bytes : blocks)
            QTest::newRow(qPrintable(QString("bytes %1").arg(bytes.first)))
                << bytes.first << block << QString("%1 7 4:%2").arg(bytes.second).arg(qHash(block));

        // u16 values shorter or longer than two bytes.
        QTest::newRow("u16 one byte") << 1 << QByteArray("\x05", 1) << "signalBaudRateCOM1 7 5";
        // A parameter with a zero-length value is still a whole answer: the signal is emitted with
        // 0 and the parameter is not skipped.
        QTest::newRow("u16 empty") << 1 << QByteArray() << "signalBaudRateCOM1 7 0";
        // The first two bytes give 0x0050, or 80. The FF FF behind them belong to the value but
        // must not affect the result.
        QTest::newRow("u16 longer") << 62 << QByteArray("\x50\x00\xFF\xFF", 4) << "signalPortOFD 7 80";

        // Texts: bounded by the value's length, cut at the first zero byte.
        QTest::newRow("text digits") << 10 << QByteArray("00001234") << "signalGetCRNumber 7 '00001234'";
        // Without the length of 8 the array would be built from the four digits alone and the zero
        // padding would never be tested.
        QTest::newRow("text trailing zeros")
            << 10 << QByteArray("1234\0\0\0\0", 8) << "signalGetCRNumber 7 '1234'";
        // An empty text is reported like any other, so a listener can tell it from a parameter
        // that was skipped.
        QTest::newRow("text empty") << 50 << QByteArray() << "signalGetKPP 7 ''";
        // With no zero byte in the value, the length in the answer is what ends the text. The 300
        // characters must arrive uncut.
        QTest::newRow("text without terminator")
            << 61 << QByteArray(300, 'a') << "signalIPOFD 7 '" + QString(300, 'a') + "'";

        // Time: four bytes widened; fewer are zero-extended, more are not read.
        QTest::newRow("time zero") << 11 << QByteArray(4, '\0') << "signalDateTime 7 0";
        // 00 5E E1 5F read little-endian is 0x5FE15E00, which is 1608605184 seconds.
        QTest::newRow("time") << 11 << QByteArray("\x00\x5E\xE1\x5F", 4) << "signalDateTime 7 1608605184";
        // FF FF FF FF must come out as 4294967295 and not as -1, so the four bytes are widened as
        // an unsigned number.
        QTest::newRow("time eight bytes")
            << 11 << QByteArray("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8) << "signalDateTime 7 4294967295";
        QTest::newRow("time short") << 11 << QByteArray("\x10\x00", 2) << "signalDateTime 7 16";
        // Same encoding as number 11 but a different signal, which shows that the number selects
        // the signal separately from the encoding.
        QTest::newRow("time 213") << 213 << QByteArray("\x00\x5E\xE1\x5F", 4)
                                  << "signalGetFirstDataFN 7 1608605184";

        // u8.
        QTest::newRow("u8 214") << 214 << QByteArray("\x04\x09", 2) << "signalVersionFFDCR 7 4";
        QTest::newRow("u8 215") << 215 << QByteArray("\x02", 1) << "signalVersionFFDFN 7 2";
        // As with the 16-bit words, an empty value decodes to 0 and is still reported.
        QTest::newRow("u8 empty") << 215 << QByteArray() << "signalVersionFFDFN 7 0";

        // Amounts in kopecks, and the operation counters.
        QTest::newRow("amount 300") << 300 << QByteArray("\x39\x30", 2) << "signalSumCounter 7 300 123.45";
        // One byte is enough for an amount: 5 kopecks become 0.05.
        QTest::newRow("amount 302") << 302 << QByteArray("\x05", 1) << "signalSumCounter 7 302 0.05";
        // 00 E4 0B 54 02 is 0x02540BE400, or 10000000000 kopecks. That does not fit in 32 bits, so
        // the row fails if the amount is read as a 32-bit number.
        QTest::newRow("amount 304") << 304 << QByteArray("\x00\xE4\x0B\x54\x02", 5)
                                    << "signalSumCounter 7 304 100000000.00";
        QTest::newRow("amount 305 empty") << 305 << QByteArray() << "signalSumCounter 7 305 0.00";
        // Little-endian 0x04030201 is 67305985. Counters are logged as whole numbers, without the
        // division by 100 that amounts get.
        QTest::newRow("u32 301") << 301 << QByteArray("\x01\x02\x03\x04", 4)
                                 << "signalOperationCounter 7 301 67305985";
        QTest::newRow("u32 303 short") << 303 << QByteArray("\x07", 1) << "signalOperationCounter 7 303 7";

        // Records: exact, short (zero-filled), long (cut to the record).
        QByteArray status;
        // The record is put together field by field: 5 single bytes, a 4-byte number, 16
        // characters and another 4-byte number, 29 bytes in all.
        status.append("\x03\x04\x01\x01\x08", 5);
        appendLe32(status, 1600000000);
        status.append(QByteArray("9999078900012345", 16));
        appendLe32(status, 77);
        QTest::newRow("record 200") << 200 << status << "signalGetStatusFN 7 " + QString(status.toHex());
        // The 5 bytes present are kept and the other 24 must read as zero, not as leftovers of
        // earlier memory or of the frame.
        QTest::newRow("record 200 short")
            << 200 << status.left(5)
            << "signalGetStatusFN 7 " + QString((status.left(5) + QByteArray(24, '\0')).toHex());
        // Even with no bytes at all the record is reported, as 29 zeros. The logo rows further
        // down behave differently.
        QTest::newRow("record 200 empty")
            << 200 << QByteArray() << "signalGetStatusFN 7 " + QString(QByteArray(29, '\0').toHex());
        // The 40 surplus bytes of 0x55 must leave no trace: the expected line is the same as for
        // the exact record.
        QTest::newRow("record 200 long")
            << 200 << (status + QByteArray(40, '\x55')) << "signalGetStatusFN 7 " + QString(status.toHex());
        // The parts are 4, 12, 20 and 8 bytes, 44 together. The four spaces are part of the
        // 20-character field and must be kept for the size to fit.
        const QByteArray fiscal = QByteArray("\x01\x02\x03\x04", 4) + QByteArray("770123456789") +
                                  QByteArray("0000000001012345    ") +
                                  QByteArray("\x01\x22\x04\x01\x05\x00\x00\x00", 8);
        QTest::newRow("record 201") << 201 << fiscal
                                    << "signalGetFiscalizationResultFN 7 " + QString(fiscal.toHex());
        // Cut inside the 12-character field: 10 bytes are kept and 34 are filled with zeros, so
        // the fill works at any byte and not just at field borders.
        QTest::newRow("record 201 short") << 201 << fiscal.left(10)
                                          << "signalGetFiscalizationResultFN 7 " +
                                                 QString((fiscal.left(10) + QByteArray(34, '\0')).toHex());
        const QByteArray validity("\x80\x00\x00\x60\x0B\x01", 6);
        QTest::newRow("record 202") << 202 << validity
                                    << "signalGetValidityFN 7 " + QString(validity.toHex());
        // The nine visible characters are padded with seven zeros to 16, and the last byte makes
        // 17. The zeros are why the length is passed explicitly.
        const QByteArray version = QByteArray("fn-2.07.1\0\0\0\0\0\0\0\x01", 17);
        QTest::newRow("record 203") << 203 << version << "signalGetVersionFN 7 " + QString(version.toHex());
        QTest::newRow("record 203 long")
            << 203 << (version + "xyz") << "signalGetVersionFN 7 " + QString(version.toHex());
        const QByteArray exchange("\x01\x02\x03\x00\x10\x00\x00\x00\x20\x00\x00\x00", 12);
        QTest::newRow("record 204") << 204 << exchange
                                    << "signalGetStatusInformationExchangeFN 7 " + QString(exchange.toHex());
        const QByteArray shift("\x01\x05\x00\x11\x00\x00\x5E\xE1\x5F\x2A\x00\x00\x00", 13);
        QTest::newRow("record 206") << 206 << shift
                                    << "signalGetCurrentShiftParametersFN 7 " + QString(shift.toHex());
        // Just one byte is missing here, the smallest shortfall, and it must be filled with zero.
        QTest::newRow("record 206 short") << 206 << shift.left(12)
                                          << "signalGetCurrentShiftParametersFN 7 " +
                                                 QString((shift.left(12) + QByteArray(1, '\0')).toHex());
        // Two by one gives 2 row bytes, F0 0F, exactly what follows the three header bytes. 0x80
        // is logged as 128, and the rest of the row buffer is zero.
        QTest::newRow("logo") << 17 << QByteArray("\x02\x01\x80\xF0\x0F", 5)
                              << "signalLogo 7 2x1 128 f00f0000 last 0";
        // A value shorter than its header states is reported as no data, never shown zero-filled.
        QTest::newRow("logo header cut") << 17 << QByteArray("\x46", 1) << "error 4108";
        // A 2x2 header calls for 4 row bytes and 3 are present, so the logo signal is withheld.
        // The session line is still expected after the error.
        QTest::newRow("logo rows cut") << 17 << QByteArray("\x02\x02\x00\xF0\x0F\xFF", 6) << "error 4108";

        // A settings block far beyond 9108 bytes arrives whole.
        QByteArray backup(20000, '\0');
        // Multiplying by 7 and keeping the low byte gives a pattern that repeats only after 256
        // bytes, so a small shift, gap or repeated piece would change the hash.
        for (int i = 0; i < backup.size(); ++i)
            backup[i] = char(i * 7);
        QTest::newRow("bytes 85 of 20000")
            << 85 << backup << QString("signalSettingsBackup 7 20000:%1").arg(qHash(backup));
        // With the 4 bytes of number and length in front, 9105 bytes of value make 9109, one more
        // than 9108.
        QTest::newRow("bytes 85 of 9105")
            << 85 << backup.left(9105)
            << QString("signalSettingsBackup 7 9105:%1").arg(qHash(backup.left(9105)));
        // A block of size 0 is reported too, so an empty value does not pass for a skipped one.
        QTest::newRow("bytes 1157 empty")
            << 1157 << QByteArray() << QString("signalTotalCountersFN 7 0:%1").arg(qHash(QByteArray()));

        // Numbers outside the table and numbers whose answers are not whole emit nothing.
        QTest::newRow("unknown number") << 999 << QByteArray("\x01\x00", 2) << QString();
        // 0 and 21 lie just outside ranges that are in use. The request is still sent and the
        // answer still ends the step, but no value signal may appear.
        QTest::newRow("number 0") << 0 << QByteArray("\x01\x00", 2) << QString();
        QTest::newRow("number 21") << 21 << QByteArray("\x01\x00", 2) << QString();
    }

    void decodesEveryParameter()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, value);
        QFETCH(QString, line);
        Rig rig;
        QQueue<quint16> numbers = queueOf<quint16>({quint16(number)});
        // Nothing is running yet, so the first request goes out within this call. That is why the
        // recorded frame can be checked on the next lines.
        rig.get.slotGetSettings(7, numbers);
        QCOMPARE(rig.link.frames.size(), 1);
        QCOMPARE(rig.link.frames[0].data, TGetSettings::buildRequest(quint16(number)));

        rig.answer(0, parameterValue(quint16(number), value));
        QStringList expected;
        // An empty list entry would be compared as a line of its own, so rows without a signal
        // must add nothing here.
        if (!line.isEmpty())
            expected << line;
        // Expected for every row, including the ones that report an error: a bad value ends its
        // own step and not the session.
        expected << "session 7";
        QCOMPARE(rig.log.lines, expected);
    }

    // Answers that are not a whole parameter are skipped like a refused one: nothing is read
    // past the data and the session still completes.
    void malformedAnswersAreSkipped_data()
    {
        // The rows cut the answer at different points of its layout: a 16-bit number, a 16-bit
        // length, then the value, both numbers little-endian. 0A 00 is number 10.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("number only") << QByteArray("\x0A\x00", 2);
        QTest::newRow("half the length") << QByteArray("\x0A\x00\x08", 3);
        // The length says 8 but 4 characters follow. The literal is split because the digits would
        // otherwise be read as part of the \x00 escape.
        QTest::newRow("length runs past") << QByteArray("\x0A\x00\x08\x00"
                                                        "1234",
                                                        8);
        // C8 00 is number 200 and the length claims 65535 bytes while one is there. A record may
        // be shorter than its struct, but not shorter than its stated length.
        QTest::newRow("length far past") << QByteArray("\xC8\x00\xFF\xFF\x03", 5);
    }

    void malformedAnswersAreSkipped()
    {
        QFETCH(QByteArray, data);
        Rig rig;
        // The second number is there to prove that the session goes on after the bad answer to the
        // first.
        QQueue<quint16> numbers = queueOf<quint16>({10, 62});
        rig.get.slotGetSettings(9, numbers);
        rig.answer(0, data);
        // The second frame shows that the malformed answer released its step and the next request
        // followed at once.
        QCOMPARE(rig.link.frames.size(), 2);
        rig.answer(0, parameterValue(62, QByteArray("\x15\x00", 2)));
        // Number 10 leaves no line at all, neither a value nor a refusal. 15 00 is 21 for number
        // 62.
        QCOMPARE(rig.log.lines, (QStringList{"signalPortOFD 9 21", "session 9"}));
    }

    // Whatever bytes come back, every answer ends its step and the session completes once.
    // Under the sanitizers this also shows that no decoder reads past the data.
    void arbitraryAnswersNeverReadPast()
    {
        // The fixed seed makes each run produce the same bytes, so a failure can be repeated.
        QRandomGenerator random(20261214);
        QList<quint16> numbers;
        // The upper limit has to stay above the highest number in the table, 1194 at present, or
        // the new number would be left out of the run.
        for (int number = 0; number < 1200; ++number)
            if (TGetSettings::encodingOf(quint16(number)) != TGetSettings::Encoding::None)
                numbers << quint16(number);
        // The 72 numbers match the rows of decodesEveryParameter: 29 words, 21 texts, 5 blocks, 2
        // times, 2 single bytes, 6 amounts and counters, 6 records and the logo. Adding a number
        // to TGetSettings breaks this count, a reminder to add its row and its SettingsLog
        // connection.
        QCOMPARE(numbers.size(), 66 + 6);
        for (quint16 number : numbers)
        {
            Rig rig;
            QQueue<quint16> queue;
            // The same number is queued eight times, so its decoder meets eight different answers
            // in one session.
            for (int i = 0; i < 8; ++i)
                queue.enqueue(number);
            rig.get.slotGetSettings(1, queue);
            for (int i = 0; i < 8; ++i)
            {
                // A header for this number with a length that may or may not fit, then noise.
                QByteArray data;
                appendLe16(data, number);
                // The upper bound is exclusive, so the stated length is 0 to 63. The noise below
                // is drawn from the same range independently, which makes it sometimes shorter and
                // sometimes longer than stated.
                appendLe16(data, quint16(random.bounded(0, 64)));
                const int noise = random.bounded(0, 64);
                for (int b = 0; b < noise; ++b)
                    data.append(char(random.bounded(256)));
                // Cuts the answer anywhere from nothing to its full size, so the header itself may
                // be incomplete. The + 1 is needed to allow the uncut answer, as the bound is
                // exclusive.
                rig.answer(0, data.left(random.bounded(0, data.size() + 1)));
            }
            // Eight frames for eight queued numbers: no answer was ignored, and none made a
            // request go out twice.
            QCOMPARE(rig.link.frames.size(), 8);
            QCOMPARE(rig.log.lines.count("session 1"), 1);
            // Values and errors depend on the random bytes and are not checked. What must hold is
            // that nothing is emitted after the end of the session.
            QCOMPARE(rig.log.lines.last(), QString("session 1"));
        }
    }

    void signalFollowsTheAnswersNumber()
    {
        Rig rig;
        QQueue<quint16> numbers = queueOf<quint16>({1});
        rig.get.slotGetSettings(2, numbers);
        // Number 1 was asked for, but the answer names number 4. The signal and getNumber follow
        // the answer, while the session number still comes from the request.
        rig.answer(0, parameterValue(4, QByteArray("\x03\x00", 2)));
        QCOMPARE(rig.log.lines, (QStringList{"signalGetContrast 2 3", "session 2"}));
        QCOMPARE(rig.get.getNumber(), quint16(4));
    }

    void emptyQueueCompletesAtOnce()
    {
        Rig rig;
        QQueue<quint16> numbers;
        rig.get.slotGetSettings(33, numbers);
        // The completion is emitted from inside slotGetSettings, so a requester must be ready for
        // it before the call returns.
        QCOMPARE(rig.log.lines, QStringList{"session 33"});
        QVERIFY(rig.link.frames.isEmpty());
        QVERIFY(!rig.get.isSessionRunning());
    }

    void firstCommandCarriesTheValue()
    {
        Rig rig;
        QQueue<quint16> numbers = queueOf<quint16>({1157, 1158});
        // The two queues run in parallel, one value per number, but just the first value is meant
        // to be sent.
        QQueue<QByteArray> values =
            queueOf<QByteArray>({QByteArray("\x01\x02\x03", 3), QByteArray("ignored")});
        rig.get.slotGetSettings(5, numbers, values);
        // 1157 is 0x0485, so the request starts with 85 04. Then come the length 03 00 and the
        // three value bytes, the same layout as in an answer.
        QCOMPARE(rig.link.frames[0].data, QByteArray("\x85\x04\x03\x00\x01\x02\x03", 7));
        rig.answer(0, parameterValue(1157, "A"));
        QCOMPARE(rig.link.frames.size(), 2);
        // 1158 is 0x0486 and goes out as the bare number, so the second entry of the value queue
        // leaves no trace in the frame.
        QCOMPARE(rig.link.frames[1].data, QByteArray("\x86\x04", 2));
    }

    void probeHelpers()
    {
        QCOMPARE(TGetSettings::buildRequest(10), QByteArray("\x0A\x00", 2));
        // Not attached to any layer: the parsing helpers work on bytes alone and need no session.
        TGetSettings get;
        // As a probe gets it: the answer data followed by the frame's two CRC bytes.
        QVERIFY(get.parseTextAnswer(parameterValue(10, "00012345") + QByteArray("\x3F\xF6", 2)));
        // The stated length of 8 ends the text, so the two bytes behind it do not show up as
        // characters.
        QCOMPARE(get.getText(), QString("00012345"));
        QCOMPARE(get.getNumber(), quint16(10));
        QVERIFY(!get.parseTextAnswer(QByteArray("\x0A\x00\x08\x00"
                                                "12",
                                                6)));
        // A failed parse also clears the text of the call before, so a caller that ignores the
        // result does not read an old value.
        QCOMPARE(get.getText(), QString());
    }

    // Through the real layer and a link on another thread, against a register table.
    void readsFnStateInOrder()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        TGetSettings get;
        get.attachTo(&layer);
        SettingsLog log(get);

        // The sizes 29 and 44 are those of the full records, so neither is filled or cut and the
        // logged hex equals the stored bytes.
        QByteArray status(29, '\0');
        status[0] = 3;
        const QByteArray fiscal(44, '\x11');
        kkt.setParameter(200, status);
        kkt.setParameter(201, fiscal);
        kkt.setParameter(212, ibm866(QString::fromUtf8("АВТОМАТ-7")));

        // Set up before the request so that the completion cannot be missed. Waiting on it runs
        // the event loop, which delivers what comes from the link's thread.
        QSignalSpy done(&get, &TProtocol::signalSessionCompleted);
        QQueue<quint16> numbers = queueOf<quint16>({200, 201, 212});
        get.slotGetSettings(48, numbers);
        QVERIFY(done.wait(5000));
        QCOMPARE(log.lines,
                 (QStringList{"signalGetStatusFN 48 " + QString(status.toHex()),
                              "signalGetFiscalizationResultFN 48 " + QString(fiscal.toHex()),
                              QString::fromUtf8("signalAutomatNumber 48 'АВТОМАТ-7'"), "session 48"}));
        // One frame per number: nothing was sent again on the way.
        QCOMPARE(link.frames().size(), 3);
    }

    void refusedParameterIsSkipped()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        TGetSettings get;
        get.attachTo(&layer);
        SettingsLog log(get);
        kkt.setParameter(1, QByteArray("\x00\xC2", 2));
        // The refusal is set on the middle number, so the test sees both the value before it and
        // the value after it arrive.
        kkt.refuse(2, 0x0014);
        kkt.setParameter(3, QByteArray("\x50\x00", 2));

        QSignalSpy done(&get, &TProtocol::signalSessionCompleted);
        QQueue<quint16> numbers = queueOf<quint16>({1, 2, 3});
        get.slotGetSettings(11, numbers);
        QVERIFY(done.wait(5000));
        // 00 C2 is 0xC200, or 49664. The refusal is logged with 0x0014 as 20, and the session
        // still reads number 3 and completes normally.
        QCOMPARE(log.lines, (QStringList{"signalBaudRateCOM1 11 49664", "refused 11 2 20",
                                         "signalGetReceiptWidth 11 80", "session 11"}));
    }

    // A second session asked for while the first runs waits behind it; both complete, in
    // order, each with its own number and its own values.
    void overlappingSessionsBothComplete()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        TGetSettings get;
        get.attachTo(&layer);
        SettingsLog log(get);
        kkt.setParameter(62, QByteArray("\x15\x00", 2));
        kkt.setParameter(63, QByteArray("\x3C\x00", 2));
        kkt.setParameter(10, QByteArray("00000042"));

        QSignalSpy done(&get, &TProtocol::signalSessionCompleted);
        QQueue<quint16> first = queueOf<quint16>({62, 63});
        QQueue<quint16> second = queueOf<quint16>({10});
        get.slotGetSettings(26, first);
        // Called before the event loop has run, so the first session cannot have received an
        // answer yet and the second one really has to wait.
        get.slotGetSettings(27, second);
        first.clear(); // the requester's queue is its own again at once
        // Polls until both sessions have ended. A single wait on the spy could return after the
        // first.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 5000);
        QCOMPARE(log.lines, (QStringList{"signalPortOFD 26 21", "signalTimerFN 26 60", "session 26",
                                         "signalGetCRNumber 27 '00000042'", "session 27"}));
    }

    // A requester that chains its next read from its completion is served after the
    // sessions already waiting.
    void chainedRequestWaitsItsTurn()
    {
        Rig rig;
        QQueue<quint16> a = queueOf<quint16>({1});
        QQueue<quint16> b = queueOf<quint16>({2});
        QQueue<quint16> c = queueOf<quint16>({3});
        // The lambda refers to local variables. That holds because the sender is local as well, so
        // the connection ends with this function.
        connect(&rig.get, &TProtocol::signalSessionCompleted, this,
                [&](quint16 s)
                {
                    // Called from within the completion of session 1, at a moment when session 2
                    // is already waiting.
                    if (s == 1)
                        rig.get.slotGetSettings(3, c);
                });
        rig.get.slotGetSettings(1, a);
        rig.get.slotGetSettings(2, b);
        // This answer ends session 1, which queues session 3 and lets session 2 start. If session
        // 3 went first, the next answer would be logged as "signalBaudRateCOM2 3 2", because the
        // signal follows the answer's number and the session follows the request.
        rig.answer(0, parameterValue(1, QByteArray("\x01\x00", 2)));
        rig.answer(0, parameterValue(2, QByteArray("\x02\x00", 2)));
        rig.answer(0, parameterValue(3, QByteArray("\x03\x00", 2)));
        QCOMPARE(rig.log.lines, (QStringList{"signalBaudRateCOM1 1 1", "session 1", "signalBaudRateCOM2 2 2",
                                             "session 2", "signalGetReceiptWidth 3 3", "session 3"}));
    }

    void timeoutFreesTheObject()
    {
        TCommonProtocolLayer layer;
        // Shortened before the request is made, so the test does not have to sit through the
        // default time limit.
        layer.setAnswerTimeout(20);
        FakeLink link; // no responder: the register stays silent
        joinLink(layer, link);
        TGetSettings get;
        get.attachTo(&layer);
        SettingsLog log(get);
        QSignalSpy errors(&get, qOverload<quint16>(&TProtocol::signalError));

        QQueue<quint16> numbers = queueOf<quint16>({1, 2});
        get.slotGetSettings(1, numbers);
        // The reading object reports the write-off itself, once.
        QVERIFY(errors.wait(5000));
        // Two numbers were queued but one error is reported: silence gives up the whole session
        // and does not move on to the next number as a refusal does.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);
        // Polled, not checked once, because the error signal may be seen before the session has
        // been closed.
        QTRY_VERIFY(!get.isSessionRunning());

        // From here on the same link has a responder, so the second read shows that the reader and
        // the layer are usable again after the timeout.
        FakeRegister kkt(link);
        kkt.setParameter(5, QByteArray("\x0A\x00", 2));
        QSignalSpy done(&get, &TProtocol::signalSessionCompleted);
        QQueue<quint16> again = queueOf<quint16>({5});
        get.slotGetSettings(2, again);
        QVERIFY(done.wait(5000));
        // The list holds no "session 1" line: a session that times out ends with the error instead
        // of a completion. A requester that waits for completion alone would not notice the end.
        QCOMPARE(log.lines, (QStringList{QString("error %1").arg(ErrorCode::NoAnswer),
                                         "signalGetDelayPrinterReady 2 10", "session 2"}));
    }
};

// Provides a QCoreApplication without a GUI, which is enough for the event loop that the waiting
// tests rely on.
QTEST_GUILESS_MAIN(TestTGetSettings)
#include "tst_tgetsettings.moc"
