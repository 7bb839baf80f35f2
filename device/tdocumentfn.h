#ifndef TDOCUMENTFN_H
#define TDOCUMENTFN_H

// Base of every fiscal document command (0x53): builds the tag list item by item, sends it,
// and holds the owner id that ties an answer to the page that asked.

#include "readonlycommands.h"
#include "tprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace DocumentType
{
constexpr quint16 Cancel = 0;
constexpr quint16 OpenShift = 2;
constexpr quint16 Receipt = 4;
constexpr quint16 CloseShift = 8;
constexpr quint16 ShortCorrection = 20;
constexpr quint16 CalculationReport = 23;
constexpr quint16 ReportEGAIS = 80;
constexpr quint16 LastReportEGAIS = 81;
constexpr quint16 PrintArchiveDocument = 82;
constexpr quint16 PrintArchiveRegistration = 83;
constexpr quint16 AgentReceipt = 84;
constexpr quint16 BankAgentReceipt = 85;
constexpr quint16 PrintBufferDocument = 86;
constexpr quint16 ReadArchiveDocument = ReadOnlyCommands::ReadArchiveDocument;
// nakopa's search of the archive by date.
constexpr quint16 FindByDate = ReadOnlyCommands::FindByDate;
constexpr quint16 MultiAgentsReceipt = 89;
constexpr quint16 ShiftReport = 92;
constexpr quint16 InputCash = 93;
constexpr quint16 OutputCash = 94;
constexpr quint16 Correction = 95;
constexpr quint16 MultiAgentsCorrection = 96;
constexpr quint16 AgentCorrection = 97;
constexpr quint16 BankAgentCorrection = 98;
} // namespace DocumentType

constexpr quint8 DocumentCommand = ReadOnlyCommands::DocumentCommand;

// Program-wide: the type of the document begun last and the owner whose answer is awaited.
quint16 lastDocumentType();
int activeOwnerId();
void setActiveOwnerId(int intOwnerId);

class TDocumentFN : public TProtocol
{
    Q_OBJECT
public:
    explicit TDocumentFN(QObject* parent = nullptr);
    ~TDocumentFN() override;

    void setOwnerId(int intOwnerId);
    int ownerId() const;

protected:
    void beginDocument(quint16 quint16Type);
    void addText(quint16 quint16Tag, const QString& qstrText);
    void addByte(quint16 quint16Tag, quint8 quint8Value);
    void addUInt32(quint16 quint16Tag, quint32 quint32Value);
    void addMoney(quint16 quint16Tag, double dAmount);

    QByteArray makeTextItem(quint16 quint16Tag, const QString& qstrText);
    QByteArray makeByteItem(quint16 quint16Tag, quint8 quint8Value);
    QByteArray makeUInt32Item(quint16 quint16Tag, quint32 quint32Value);
    QByteArray makeMoneyItem(quint16 quint16Tag, double dAmount);
    QByteArray makeQuantityItem(quint16 quint16Tag, double dQuantity);
    QByteArray makeBytesItem(quint16 quint16Tag, const char* pBytes, quint16 quint16Count);
    QByteArray makeBytesItem(quint16 quint16Tag, const QByteArray& qbaBytes);

    void beginList(QList<QByteArray>& qlist, quint16 quint16Tag);
    void appendItem(QList<QByteArray>& qlist, const QByteArray& qbaItem);
    void appendList(QList<QByteArray>& qlistTarget, const QList<QByteArray>& qlistNested);

    // Sends the document, or abandons it when an item could not be made: after 0x1001 for
    // memory, after the too-long error when a length would not fit its 16 bits. True when sent.
    bool sendDocument();

    // Items are made here; a subclass may replace this to fail like an exhausted heap.
    virtual QByteArray newItem(quint16 quint16Tag, const QByteArray& qbaValue);

    // The document answer rule, steps 1 and 2: command 0x53 and a type this object sends. An
    // answer handed round by the protocol layer is the sender's of the document it answers,
    // whatever was begun since: with two documents queued, each requester hears of its own.
    bool isOwnAnswer(quint8 quint8Command) const;
    // The type of the document the answer being handled is for: from the command it answers when
    // the layer hands it round, else the type begun last.
    quint16 answeredType() const;
    // The answer being handled is handed round by a layer that names the command's sender.
    bool senderKnown() const;
    virtual bool acceptsType(quint16 quint16Type) const = 0;
    // The whole rule for a document without an owner: error for a non-zero result, else
    // processAnswer and completion. True when the document was this object's and taken.
    bool answerByRule(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                      quint8 quint8PrinterStatus, QByteArray& qbaAnswer);

    QList<QByteArray> qlistItems;
    int intOwnerId = -1;

private:
    template <typename Make> QByteArray guarded(Make make);
    void noteAllocationFailure();

    bool boolAllocationFailed = false;
    bool boolTooLong = false;
};

#endif // TDOCUMENTFN_H
