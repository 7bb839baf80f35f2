/*
 * Reads and writes the register's numbered settings, one command per number. slotGetSettings()
 * stores its queues when the session's turn comes, sendNext() sends one request, and slotAnswer()
 * splits the reply, lets emitValue() send the signal for that number and calls sendNext() again
 * until the queue is empty and the session finishes. requestSetting() and requestWrite() send a
 * single command without using the queue. encodingOf() and the switch in emitValue() have to agree
 * on each number, since the first decides which member the second can emit.
 */
#include "tgetsettings.h"

#include "lmathf.h"

namespace
{
// Little-endian number from the first bytes of a value; a value shorter than the number
// gives its missing high bytes as zero.
quint32 leNumber(const QByteArray& value, int width)
{
    quint32 result = 0;
    const int count = qMin(width, value.size());
    // Byte i goes to bit 8*i and up: 34 12 with width 2 gives 0x1234, and 34 alone gives 0x0034.
    // The quint8 cast keeps a byte from 0x80 up from being sign-extended over the higher bits.
    // width may be at most 4, the size of the result.
    for (int i = 0; i < count; ++i)
        result |= quint32(quint8(value[i])) << (8 * i);
    return result;
}

quint16 u16(const QByteArray& value)
{
    return quint16(leNumber(value, 2));
}

void appendLe16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

// The setting number and the value length, two bytes each, stand before the value.
constexpr int kAnswerHeader = 4;
} // namespace

// Says how the value of a setting is to be read. A new number needs a case both here and in
// emitValue(): if one that emits qstrText or qbaValue were not listed as Text or Bytes, its signal
// would carry the value of an earlier answer.
TGetSettings::Encoding TGetSettings::encodingOf(quint16 number)
{
    switch (number)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
    case 20:
    case 62:
    case 63:
    case 64:
    case 71:
    case 72:
    case 81:
    case 82:
    case 84:
    case 205:
    case 250:
    case 251:
    case 252:
        return Encoding::U16;
    case 10:
    case 50:
    case 60:
    case 61:
    case 65:
    case 70:
    case 73:
    case 74:
    case 75:
    case 76:
    case 80:
    case 83:
    case 86:
    case 207:
    case 208:
    case 209:
    case 210:
    case 211:
    case 212:
    case 216:
    case 217:
        return Encoding::Text;
    case 11:
    case 213:
        return Encoding::Time;
    case 17:
    case 200:
    case 201:
    case 202:
    case 203:
    case 204:
    case 206:
        return Encoding::Record;
    case 85:
    case 218:
    case 1157:
    case 1158:
    case 1194:
        return Encoding::Bytes;
    case 214:
    case 215:
        return Encoding::U8;
    case 300:
    case 302:
    case 304:
    case 305:
        return Encoding::Amount;
    case 301:
    case 303:
        return Encoding::U32;
    default:
        return Encoding::None;
    }
}

// The layout is number, length, value, with both words little-endian: 03 00 02 00 30 00 gives
// number 3 and the value 30 00. A length beyond the received bytes is refused, while bytes after
// the stated length are ignored. On false the outputs keep what they held, so callers must check
// the result first.
bool TGetSettings::splitAnswer(const QByteArray& answer, quint16& number, QByteArray& value)
{
    if (answer.size() < kAnswerHeader)
        return false;
    const int length = quint8(answer[2]) | (quint8(answer[3]) << 8);
    if (length > answer.size() - kAnswerHeader)
        return false;
    number = quint16(quint8(answer[0]) | (quint8(answer[1]) << 8));
    value = answer.mid(kAnswerHeader, length);
    return true;
}

TGetSettings::TGetSettings(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TGetSettings::~TGetSettings() = default;

// The number alone asks for a read; requestWrite() and sendNext() turn the same bytes into a write
// by adding a length and a value.
QByteArray TGetSettings::buildRequest(quint16 number)
{
    QByteArray request;
    appendLe16(request, number);
    return request;
}

// Decodes a raw answer without sending or emitting anything. The value is taken as IBM866 text
// whatever the number's encoding. A malformed answer clears qstrText, so that an earlier text is
// not mistaken for its value, and leaves quint16LastNumber alone.
bool TGetSettings::parseTextAnswer(QByteArray answer)
{
    qbaAnswer = answer;
    quint16 number = 0;
    QByteArray value;
    if (!splitAnswer(qbaAnswer, number, value))
    {
        qstrText.clear();
        return false;
    }
    quint16LastNumber = number;
    qstrText = fromIbm866(value.constData(), value.size());
    return true;
}

void TGetSettings::requestSetting(quint16 number)
{
    // Remembered because slotAnswer() reports a refusal with this number.
    quint16Asked = number;
    qbaRequest = buildRequest(number);
    sendRequest();
}

void TGetSettings::requestWrite(quint16 number, QByteArray value)
{
    qbaRequest = buildRequest(number);
    // The length travels in two bytes, so the value may hold at most 65535 bytes.
    appendLe16(qbaRequest, quint16(value.size()));
    qbaRequest.append(value);
    sendRequest();
}

void TGetSettings::slotGetSettings(quint16 quint16Session, QQueue<quint16>& qque)
{
    // Copied now: the requester may reuse its queue while this session waits its turn.
    const QQueue<quint16> numbers = qque;
    // The member queues are filled inside the callback and not here, because an earlier session
    // may still be taking numbers from them.
    requestSession(quint16Session,
                   [this, numbers]
                   {
                       qqueNumbers = numbers;
                       qqueValues.clear();
                       sendNext();
                   });
}

// Writes the first number and reads the rest: the numbers 3 and 4 with one value send a write of 3
// and then a read of 4.
void TGetSettings::slotGetSettings(quint16 quint16Session, QQueue<quint16>& qqueNumber,
                                   QQueue<QByteArray>& qqueValue)
{
    const QQueue<quint16> numbers = qqueNumber;
    const QQueue<QByteArray> values = qqueValue;
    requestSession(quint16Session,
                   [this, numbers, values]
                   {
                       qqueNumbers = numbers;
                       qqueValues = values;
                       sendNext();
                   });
}

// Returns after one request has been sent; slotAnswer() calls it again after the reply. If
// sendRequest() returns false, the loop goes on to the next number, so that an unsent request
// doesn't leave the session waiting for an answer. With nothing left it ends the session.
void TGetSettings::sendNext()
{
    while (!qqueNumbers.isEmpty())
    {
        const quint16 number = qqueNumbers.dequeue();
        quint16Asked = number;
        qbaRequest = buildRequest(number);
        // Only the session's first command carries a value.
        if (!qqueValues.isEmpty())
        {
            const QByteArray value = qqueValues.dequeue();
            appendLe16(qbaRequest, quint16(value.size()));
            qbaRequest.append(value);
            // Further values are dropped here. If this first command could not be sent, its value
            // is gone too and the next number is read.
            qqueValues.clear();
        }
        if (sendRequest())
            return;
    }
    finishSession();
}

// Forgets what is still to be sent but does not end the session; a following sendNext() finds the
// queue empty and does that.
void TGetSettings::dropChain()
{
    qqueNumbers.clear();
    qqueValues.clear();
}

void TGetSettings::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                              quint8 quint8PrinterStatus, QByteArray& qbaAnswerData)
{
    Q_UNUSED(quint16ECRStatus)
    Q_UNUSED(quint8PrinterStatus)
    if (!takeAnswer(quint8Command))
        return;
    // A refused parameter is told and skipped; an answer that is not a whole parameter is skipped.
    if (quint16Result != 0)
    {
        // A refused answer is not split, so the number comes from the request.
        emit signalReadRefused(getSession(), quint16Asked, quint16Result);
    }
    else
    {
        qbaAnswer = qbaAnswerData;
        quint16 number = 0;
        QByteArray value;
        if (splitAnswer(qbaAnswer, number, value))
        {
            quint16LastNumber = number;
            emitValue(number, value);
        }
    }
    // Reached after a refused or malformed answer as well, so one bad number doesn't stop the
    // chain. With an empty queue, as after a lone requestSetting(), this just finishes the
    // session.
    sendNext();
}

void TGetSettings::emitValue(quint16 number, const QByteArray& value)
{
    const quint16 session = getSession();
    // Only text and raw bytes are prepared here, in the members that the cases below emit; the
    // other encodings are decoded where they are needed.
    switch (encodingOf(number))
    {
    case Encoding::Text:
        qstrText = fromIbm866(value.constData(), value.size());
        break;
    case Encoding::Bytes:
        qbaValue = value;
        break;
    default:
        break;
    }
    const quint16 word = u16(value);
    // The ФН state records travel as the raw value, zero-filled or cut to the record's size.
    auto emitRecord = [&](auto signal, auto record)
    {
        // record is the lambda's own copy of the value-initialised object passed in, so nothing
        // remains from an earlier answer. Its type must be the one the signal takes.
        LS::fillRecord(record, value);
        emit(this->*signal)(session, record);
    };
    switch (number)
    {
    case 1:
        emit signalBaudRateCOM1(session, word);
        break;
    case 2:
        emit signalBaudRateCOM2(session, word);
        break;
    case 3:
        emit signalGetReceiptWidth(session, word);
        break;
    case 4:
        emit signalGetContrast(session, word);
        break;
    case 5:
        emit signalGetDelayPrinterReady(session, word);
        break;
    case 6:
        emit signalGetDelayDisplayReady(session, word);
        break;
    case 7:
        emit signalModeCutter(session, word);
        break;
    case 8:
        emit signalGetAutocutDocument(session, word);
        break;
    case 9:
        emit signalProtocol(session, word);
        break;
    case 10:
        emit signalGetCRNumber(session, qstrText);
        break;
    case 11:
        // The four bytes are read as unsigned, so times from 0x80000000 up stay positive where
        // time_t has 64 bits.
        emit signalDateTime(session, time_t(leNumber(value, 4)));
        break;
    case 12:
        emit signalGetDatePeriodCRFM(session, word);
        break;
    case 13:
        emit signalModelCutter(session, word);
        break;
    case 14:
        emit signalShiftReportSettings(session, word);
        break;
    case 15:
        emit signalModePrintCancelDocument(session, word);
        break;
    case 16:
        emit signalModePrinter(session, word);
        break;
    // The first two bytes multiplied give the number of picture bytes after a three-byte header:
    // with 48 and 10 the value must have at least 3 + 480 = 483 bytes. The check for three bytes
    // comes first, so that at(0) and at(1) exist.
    case 17:
        // A value shorter than its own header states would show as a zero-filled picture and
        // be written back so: it is reported, and the read goes on.
        if (value.size() < 3 || value.size() < 3 + int(quint8(value.at(0))) * int(quint8(value.at(1))))
        {
            emit signalError(quint16(0x100C));
            break;
        }
        if (!logo)
            logo.reset(new LS::TLogo);
        LS::fillRecord(*logo, value);
        emit signalLogo(session, *logo);
        break;
    case 18:
        emit signalModePrintLogo(session, word);
        break;
    case 19:
        emit signalStatusClearCash(session, word);
        break;
    case 20:
        emit signalPrintProductFlag(session, word);
        break;
    case 50:
        emit signalGetKPP(session, qstrText);
        break;
    case 60:
        emit signalIPReceiptOFD(session, qstrText);
        break;
    case 61:
        emit signalIPOFD(session, qstrText);
        break;
    case 62:
        emit signalPortOFD(session, word);
        break;
    case 63:
        emit signalTimerFN(session, word);
        break;
    case 64:
        emit signalTimerServer(session, word);
        break;
    case 65:
        emit signalSiteFNS(session, qstrText);
        break;
    case 70:
        emit signalIPSMTP(session, qstrText);
        break;
    case 71:
        emit signalPortSMTP(session, word);
        break;
    case 72:
        emit signalSSLSMTP(session, word);
        break;
    case 73:
        emit signalUserSMTP(session, qstrText);
        break;
    case 74:
        emit signalPasswordSMTP(session, qstrText);
        break;
    case 75:
        emit signalAddressEmail(session, qstrText);
        break;
    case 76:
        emit signalSubjectEmail(session, qstrText);
        break;
    case 80:
        emit signalUpdateServer(session, qstrText);
        break;
    case 81:
        emit signalUpdatePort(session, word);
        break;
    case 82:
        emit signalUpdateMode(session, word);
        break;
    case 83:
        emit signalUpdateFile(session, qstrText);
        break;
    case 84:
        emit signalBootloaderVersion(session, word);
        break;
    case 85:
        emit signalSettingsBackup(session, qbaValue);
        break;
    case 86:
        emit signalDocumentationServer(session, qstrText);
        break;
    case 200:
        emitRecord(&TGetSettings::signalGetStatusFN, LS::TStatusFN{});
        break;
    case 201:
        emitRecord(&TGetSettings::signalGetFiscalizationResultFN, LS::TFiscalizationResultFN{});
        break;
    case 202:
        emitRecord(&TGetSettings::signalGetValidityFN, LS::TValidityFN{});
        break;
    case 203:
        emitRecord(&TGetSettings::signalGetVersionFN, LS::TVersionFN{});
        break;
    case 204:
        emitRecord(&TGetSettings::signalGetStatusInformationExchangeFN, LS::TStatusInformationExchangeFN{});
        break;
    case 205:
        emit signalGetQuantityUnacknowledgedDocumentsFN(session, word);
        break;
    case 206:
        emitRecord(&TGetSettings::signalGetCurrentShiftParametersFN, LS::TCurrentShiftParametersFN{});
        break;
    case 207:
        emit signalUserFN(session, qstrText);
        break;
    case 208:
        emit signalAddressFN(session, qstrText);
        break;
    case 209:
        emit signalINNOFD(session, qstrText);
        break;
    case 210:
        emit signalNameOFD(session, qstrText);
        break;
    case 211:
        emit signalOperatorFN(session, qstrText);
        break;
    case 212:
        emit signalAutomatNumber(session, qstrText);
        break;
    case 213:
        emit signalGetFirstDataFN(session, time_t(leNumber(value, 4)));
        break;
    case 214:
        emit signalVersionFFDCR(session, quint8(leNumber(value, 1)));
        break;
    case 215:
        emit signalVersionFFDFN(session, quint8(leNumber(value, 1)));
        break;
    case 216:
        emit signalPlaceFN(session, qstrText);
        break;
    case 217:
        emit signalOperatorINN(session, qstrText);
        break;
    case 218:
        emit signalRegistrationParameterFN(session, qbaValue);
        break;
    case 250:
        emit signalDiagnosticOpenShift(session, word);
        break;
    case 251:
        emit signalDiagnosticCloseShift(session, word);
        break;
    case 252:
        emit signalDiagnosticReceipt(session, word);
        break;
    // Four counters share one signal, so the number goes along to tell them apart. The amount has
    // no fixed width here; decodeVLN() is given the value's length.
    case 300:
    case 302:
    case 304:
    case 305:
        emit signalSumCounter(
            session, number,
            decodeVLN(reinterpret_cast<const quint8*>(value.constData()), quint16(value.size())));
        break;
    // Counts of four bytes, unlike the amounts above; the number again tells the two apart.
    case 301:
    case 303:
        emit signalOperationCounter(session, number, leNumber(value, 4));
        break;
    case 1157:
        emit signalTotalCountersFN(session, qbaValue);
        break;
    case 1158:
        emit signalUncommitedCountersFN(session, qbaValue);
        break;
    case 1194:
        emit signalShiftCountersFN(session, qbaValue);
        break;
    default:
        break; // not a parameter this program decodes
    }
}
