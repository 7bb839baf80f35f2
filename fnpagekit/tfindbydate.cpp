/*
 * Sends the two times of an interval and takes the first and last document numbers from the
 * answer. slotAnswer() ignores answers that are not its own, reports a non-zero result as an
 * error, and otherwise passes the numbers found by readNumbers() to the caller before ending the
 * session.
 */
#include "tfindbydate.h"

#include "taglist.h"

TFindByDate::TFindByDate(QObject* parent) : TDocumentFN(parent) {}

TFindByDate::~TFindByDate() = default;

bool TFindByDate::acceptsType(quint16 quint16Type) const
{
    return quint16Type == RequestType;
}

void TFindByDate::slotFindByDate(quint16 quint16Session, time_t ttStart, time_t ttStop)
{
    setSession(quint16Session);
    beginDocument(RequestType);
    // Only the low 32 bits of each time are sent, so -1 would go out as 4294967295.
    addUInt32(TagStart, quint32(quint64(ttStart)));
    addUInt32(TagStop, quint32(quint64(ttStop)));
    sendDocument();
}

bool TFindByDate::readNumbers(const QByteArray& qbaAnswer)
{
    // Numbers of an earlier answer never stand in for missing ones.
    quint32First = 0;
    quint32Last = 0;
    // The size is checked first, so the type is not read from an answer too short to hold it; one
    // with nothing after its header is refused too.
    if (qbaAnswer.size() <= TagList::ItemHeaderSize || TagList::readU16(qbaAnswer.constData()) != AnswerType)
        return false;
    const char* p = qbaAnswer.constData() + TagList::ItemHeaderSize;
    const int declared = TagList::readU16(qbaAnswer.constData() + 2);
    // The walk ends at the smaller of the declared length and the bytes that came: with 16
    // declared and 10 present it covers 10.
    const char* end = p + qMin(declared, qbaAnswer.size() - TagList::ItemHeaderSize);
    bool first = false;
    bool last = false;
    while (end - p >= TagList::ItemHeaderSize)
    {
        const quint16 tag = TagList::readU16(p);
        const quint16 length = TagList::readU16(p + 2);
        const char* value = p + TagList::ItemHeaderSize;
        // An item that claims more bytes than are left stops the walk; numbers found before it
        // still count.
        if (end - value < length)
            break;
        // Other tags and values under four bytes are stepped over by their length. If a tag is
        // repeated, its last value stands.
        if (length >= 4 && (tag == TagFirst || tag == TagLast))
        {
            // The low half comes first: halves 1 and 2 give 1 + 2 * 65536 = 131073.
            const quint32 number =
                quint32(TagList::readU16(value)) | (quint32(TagList::readU16(value + 2)) << 16);
            (tag == TagFirst ? quint32First : quint32Last) = number;
            (tag == TagFirst ? first : last) = true;
        }
        p = value + length;
    }
    // First equal to last is a valid interval of one document; a first number of 0 or one above
    // the last is not.
    return first && last && quint32First != 0 && quint32First <= quint32Last;
}

void TFindByDate::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                             quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    Q_UNUSED(quint16ECRStatus)
    Q_UNUSED(quint8PrinterStatus)
    const quint16 session = getSession();
    if (!isOwnAnswer(quint8Command))
        return;
    if (quint16Result != 0)
    {
        emit signalError(quint16Result);
        return;
    }
    if (!readNumbers(qbaAnswer))
    {
        // No interval: first 0, read as "no documents".
        quint32First = 0;
        quint32Last = 0;
    }
    // Every good answer is told, so the caller never waits for one that will not come.
    emit signalFindByDate(session, quint32First, quint32Last);
    emit signalCompleted();
    // The session was copied on entry because it is cleared here, before the last signal carries
    // it.
    clearSession();
    emit signalSessionCompleted(session);
}
