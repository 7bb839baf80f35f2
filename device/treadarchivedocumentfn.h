/*
 * Declares a reader that keeps one decoded record and reports it through a signal chosen by
 * document type. Receipts, BSO, their corrections and registration reports pass the whole record
 * by reference, while shift, closing and calculation reports pass just a few of its fields. A
 * request goes in through slotReadArchiveDocumentFN and its answer through slotAnswer, which
 * overwrites the shared record on success.
 */
#ifndef TREADARCHIVEDOCUMENTFN_H
#define TREADARCHIVEDOCUMENTFN_H

// Reads a document from the ФН archive by its fiscal document number and hands the decoded
// record to the archive page, by document type. Listeners copy what they keep: the next
// reading resets the record.

#include "lsreadarchivedocumentdata.h"
#include "tdocumentfn.h"

#include <QString>
#include <ctime>

class TReadArchiveDocumentFN : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TReadArchiveDocumentFN(QObject* parent = nullptr);
    ~TReadArchiveDocumentFN() override;

    // Gives the live record, not a copy: its contents change when the next answer is decoded, and
    // the reference lasts only as long as this object.
    const LS::TReadArchiveDocumentData& record() const { return objData; }

signals:
    void signalRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void signalReRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void signalReceipt(LS::TReadArchiveDocumentData& obj);
    void signalBSO(LS::TReadArchiveDocumentData& obj);
    void signalCorrectionReceipt(LS::TReadArchiveDocumentData& obj);
    void signalCorrectionBSO(LS::TReadArchiveDocumentData& obj);
    void signalOpenShiftReport(time_t ttDocumentDateTime, uint quint32NFD, uint quint32FP,
                               uint quint32NumberShift);
    void signalCloseShiftReport(time_t ttDocumentDateTime, uint quint32NFD, uint quint32FP,
                                uint quint32NumberShift);
    void signalCloseFNReport(time_t ttDocumentDateTime, uint quint32NFD, uint quint32FP, QString& qstrINN,
                             QString& qstrRN);
    void signalCalculationReport(time_t ttDocumentDateTime, uint quint32NFD, uint quint32FP,
                                 uint quint32QuantityNotTransmitted, time_t ttDateTimeNotTransmitted);
    // Comes after the document's own signal, and only when the decoded answer carries a
    // confirmation.
    void signalConfirmationOperator(time_t ttDocumentDateTimeOFD, QString& qstrFPO, uint quint32NFDOFD);

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotReadArchiveDocumentFN(quint32 quint32Number);

protected:
    bool acceptsType(quint16 quint16Type) const override;

private:
    void emitDocument(quint16 quint16Type);

    LS::TReadArchiveDocumentData objData;
};

#endif // TREADARCHIVEDOCUMENTFN_H
