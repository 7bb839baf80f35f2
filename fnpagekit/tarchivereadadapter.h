#ifndef TARCHIVEREADADAPTER_H
#define TARCHIVEREADADAPTER_H

// The archive page takes each document as plain values. The shared archive read hands the
// registration reports, receipts and BSO over as its decoded record; this turns those six
// into the page's values. The shift, closing, settlement and confirmation signals already
// carry plain values and go to the page directly.

#include "lsreadarchivedocumentdata.h"

#include <QObject>
#include <QString>

#include <ctime>

class TReadArchiveDocumentFN;

class TArchiveReadAdapter : public QObject
{
    Q_OBJECT
public:
    explicit TArchiveReadAdapter(QObject* parent = nullptr);
    ~TArchiveReadAdapter() override;

    // Listens to the six record signals of the archive read.
    void attach(TReadArchiveDocumentFN& reader);

signals:
    void signalRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                 QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem,
                                 quint8 quint8Mode);
    void signalReRegisrationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                   QString& qstrINN, QString& qstrRN, quint8 quint8TaxSystem,
                                   quint8 quint8Mode, quint8 quint8Reason);
    void signalReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                       quint8 uint8IndicationCalculation, double dblSum);
    void signalBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                   quint8 uint8IndicationCalculation, double dblSum);
    void signalCorrectionReceipt(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                                 quint8 uint8IndicationCalculation, double dblSum);
    void signalCorrectionBSO(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                             quint8 uint8IndicationCalculation, double dblSum);

public slots:
    void slotRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void slotReRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void slotReceipt(LS::TReadArchiveDocumentData& obj);
    void slotBSO(LS::TReadArchiveDocumentData& obj);
    void slotCorrectionReceipt(LS::TReadArchiveDocumentData& obj);
    void slotCorrectionBSO(LS::TReadArchiveDocumentData& obj);
};

#endif // TARCHIVEREADADAPTER_H
