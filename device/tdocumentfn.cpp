/*
 * Builds a fiscal document as a list of encoded tag items, sends it as one command and decides
 * whether an answer belongs to this object. A subclass calls beginDocument, then the add and
 * append methods, then sendDocument. A failure on the way sets a flag that lasts until the next
 * beginDocument, so single steps need no check: sendDocument refuses the whole document. Answers
 * are matched by the sender the protocol layer names, or else by the program-wide type begun last.
 */
#include "tdocumentfn.h"

#include "errorcodes.h"
#include "framecodec.h"
#include "taglist.h"
#include "tcommonprotocollayer.h"

#include <new>

namespace
{
// Shared by all document objects: beginning a document in one changes the fallback by which the
// others judge an answer.
quint16 quint16LastDocumentType = 0;
int intActiveOwnerId = 0;
} // namespace

quint16 lastDocumentType()
{
    return quint16LastDocumentType;
}

int activeOwnerId()
{
    return intActiveOwnerId;
}

void setActiveOwnerId(int intOwnerId)
{
    intActiveOwnerId = intOwnerId;
}

TDocumentFN::TDocumentFN(QObject* parent) : TProtocol(parent)
{
    setCommand(DocumentCommand);
}

TDocumentFN::~TDocumentFN() = default;

void TDocumentFN::setOwnerId(int intOwnerId_)
{
    intOwnerId = intOwnerId_;
}

int TDocumentFN::ownerId() const
{
    return intOwnerId;
}

QByteArray TDocumentFN::newItem(quint16 quint16Tag, const QByteArray& qbaValue)
{
    return TagList::makeItem(quint16Tag, qbaValue);
}

void TDocumentFN::noteAllocationFailure()
{
    // The flag limits the signal to one per document, however many later items are skipped.
    if (!boolAllocationFailed)
    {
        boolAllocationFailed = true;
        emit signalError(ErrorCode::OutOfMemory);
    }
}

// Runs make and turns its failures into flags: bad_alloc is reported at once, while a null item
// counts as too long and is reported only by sendDocument. After an allocation failure make is no
// longer called.
template <typename Make> QByteArray TDocumentFN::guarded(Make make)
{
    if (boolAllocationFailed)
        return QByteArray();
    try
    {
        QByteArray item = make();
        if (item.isNull())
            boolTooLong = true;
        return item;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        return QByteArray();
    }
}

void TDocumentFN::beginDocument(quint16 quint16Type)
{
    // Set before anything is built, so it changes even when the document is later abandoned.
    quint16LastDocumentType = quint16Type;
    boolAllocationFailed = false;
    boolTooLong = false;
    qlistItems.clear();
    const QByteArray header = guarded([&] { return newItem(quint16Type, QByteArray()); });
    if (!header.isNull())
        qlistItems.append(header);
}

QByteArray TDocumentFN::makeTextItem(quint16 quint16Tag, const QString& qstrText)
{
    return guarded([&] { return newItem(quint16Tag, TagList::textValue(qstrText)); });
}

QByteArray TDocumentFN::makeByteItem(quint16 quint16Tag, quint8 quint8Value)
{
    // The count-and-fill constructor: a value of 0 still gives one zero byte, not an empty value.
    return guarded([&] { return newItem(quint16Tag, QByteArray(1, char(quint8Value))); });
}

QByteArray TDocumentFN::makeUInt32Item(quint16 quint16Tag, quint32 quint32Value)
{
    return guarded([&] { return newItem(quint16Tag, TagList::uint32Value(quint32Value)); });
}

QByteArray TDocumentFN::makeMoneyItem(quint16 quint16Tag, double dAmount)
{
    return guarded([&] { return newItem(quint16Tag, TagList::moneyValue(dAmount)); });
}

QByteArray TDocumentFN::makeQuantityItem(quint16 quint16Tag, double dQuantity)
{
    return guarded([&] { return newItem(quint16Tag, TagList::quantityValue(dQuantity)); });
}

QByteArray TDocumentFN::makeBytesItem(quint16 quint16Tag, const char* pBytes, quint16 quint16Count)
{
    // Copies by count, zero bytes included, so pBytes must have quint16Count readable bytes.
    return guarded([&] { return newItem(quint16Tag, QByteArray(pBytes, quint16Count)); });
}

QByteArray TDocumentFN::makeBytesItem(quint16 quint16Tag, const QByteArray& qbaBytes)
{
    return guarded([&] { return newItem(quint16Tag, qbaBytes); });
}

void TDocumentFN::addText(quint16 quint16Tag, const QString& qstrText)
{
    appendItem(qlistItems, makeTextItem(quint16Tag, qstrText));
}

void TDocumentFN::addByte(quint16 quint16Tag, quint8 quint8Value)
{
    appendItem(qlistItems, makeByteItem(quint16Tag, quint8Value));
}

void TDocumentFN::addUInt32(quint16 quint16Tag, quint32 quint32Value)
{
    appendItem(qlistItems, makeUInt32Item(quint16Tag, quint32Value));
}

void TDocumentFN::addMoney(quint16 quint16Tag, double dAmount)
{
    appendItem(qlistItems, makeMoneyItem(quint16Tag, dAmount));
}

// Starts a nested list with its own tag as first entry. The failure flags are not reset here: a
// failure in a nested list abandons the whole document.
void TDocumentFN::beginList(QList<QByteArray>& qlist, quint16 quint16Tag)
{
    qlist.clear();
    const QByteArray header = guarded([&] { return newItem(quint16Tag, QByteArray()); });
    if (!header.isNull())
        qlist.append(header);
}

void TDocumentFN::appendItem(QList<QByteArray>& qlist, const QByteArray& qbaItem)
{
    // A null item has already set a flag in guarded; skipping it keeps a partial document from
    // growing.
    if (boolAllocationFailed || boolTooLong || qbaItem.isNull())
        return;
    try
    {
        if (!TagList::appendItem(qlist, qbaItem))
            boolTooLong = true;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
    }
}

void TDocumentFN::appendList(QList<QByteArray>& qlistTarget, const QList<QByteArray>& qlistNested)
{
    if (boolAllocationFailed || boolTooLong)
        return;
    try
    {
        if (!TagList::appendList(qlistTarget, qlistNested))
            boolTooLong = true;
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
    }
}

bool TDocumentFN::sendDocument()
{
    qbaRequest.clear();
    const bool abandoned = boolAllocationFailed || boolTooLong || qlistItems.isEmpty();
    if (!abandoned)
    {
        try
        {
            qbaRequest = TagList::join(qlistItems);
        }
        catch (const std::bad_alloc&)
        {
            noteAllocationFailure();
        }
    }
    // The items go whatever the outcome, so each send needs a new beginDocument.
    qlistItems.clear();
    // Out of memory was signalled when it happened; returning here avoids a second error.
    if (boolAllocationFailed)
        return false;
    // A part of the document went over a 16-bit length, or the whole over a frame: the
    // register would read wrapped lengths, so nothing is sent.
    if (abandoned || qbaRequest.size() > Frame::MaxCommandData)
    {
        qbaRequest.clear();
        emit signalError(ErrorCode::CommandTooLong);
        return false;
    }
    emit signalCommand(DocumentCommand, qbaRequest, 1);
    return true;
}

namespace
{
// The layer that hands round the answer being handled, when it knows the command's sender.
const TCommonProtocolLayer* answeringLayer(QObject* sender)
{
    // The cast gives null for a null sender or one of another class, which leads callers to their
    // fallback.
    const auto* layer = qobject_cast<const TCommonProtocolLayer*>(sender);
    return layer && layer->answerOwner() ? layer : nullptr;
}
} // namespace

bool TDocumentFN::isOwnAnswer(quint8 quint8Command) const
{
    if (quint8Command != DocumentCommand)
        return false;
    // sender() is set only while a slot runs from a signal, so this must be called within the
    // answer's handling.
    if (const TCommonProtocolLayer* layer = answeringLayer(sender()))
        return layer->answerOwner() == this;
    return acceptsType(lastDocumentType());
}

bool TDocumentFN::senderKnown() const
{
    return answeringLayer(sender()) != nullptr;
}

quint16 TDocumentFN::answeredType() const
{
    // The frame: start byte, two length bytes and the command, then the tag list's header.
    const TCommonProtocolLayer* layer = answeringLayer(sender());
    const QByteArray frame = layer ? layer->answeredFrame() : QByteArray();
    if (frame.size() < 6)
        return lastDocumentType();
    // Low byte first: bytes 0x5F 0x00 give 95, a Correction.
    return quint16(quint8(frame.at(4)) | quint8(frame.at(5)) << 8);
}

// False means either another's answer or a refusal already signalled. processAnswer runs before
// signalCompleted, so listeners find the answer already processed.
bool TDocumentFN::answerByRule(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                               quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    if (!isOwnAnswer(quint8Command))
        return false;
    if (quint16Result != 0)
    {
        emit signalError(quint16Result);
        return false;
    }
    processAnswer(quint16ECRStatus, quint8PrinterStatus, qbaAnswer);
    emit signalCompleted();
    return true;
}
