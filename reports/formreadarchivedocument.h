#ifndef FORMREADARCHIVEDOCUMENT_H
#define FORMREADARCHIVEDOCUMENT_H

// Reads one document from the ФН archive by its number and shows it as text. The texts of
// successive reads accumulate until Reset.

#include "lsreadarchivedocumentdata.h"
#include "tbasewidget.h"

#include <QStringList>
#include <ctime>

namespace Ui
{
class FormReadArchiveDocument;
}
class QAbstractButton;
class TRequestLock;

class FormReadArchiveDocument : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormReadArchiveDocument(QWidget* parent = nullptr);
    ~FormReadArchiveDocument() override;

    // A register time as the register's own clock showed it: its seconds are the clock reading
    // counted as UTC, so the fields are taken in UTC whatever the computer's zone.
    static QString registerTimeText(time_t tt, const QString& qstrFormat);

signals:
    void signalReadArchiveDocumentFN(quint32 quint32Number);

public slots:
    void slotRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void slotReRegisrationReport(LS::TReadArchiveDocumentData& obj);
    void slotReceipt(LS::TReadArchiveDocumentData& obj);
    void slotBSO(LS::TReadArchiveDocumentData& obj);
    void slotCorrectionReceipt(LS::TReadArchiveDocumentData& obj);
    void slotCorrectionBSO(LS::TReadArchiveDocumentData& obj);
    void slotOpenShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                             quint32 quint32NumberShift);
    void slotCloseShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                              quint32 quint32NumberShift);
    void slotCloseFNReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP, QString& qstrINN,
                           QString& qstrRN);
    void slotCalculationReport(time_t ttDocumentDateTime, quint32 quint32NFD, quint32 quint32FP,
                               quint32 quint32QuantityNotTransmitted, time_t ttDateTimeNotTransmitted);
    void slotConfirmationOperator(time_t ttDocumentDateTimeOFD, QString& qstrFPO, quint32 quint32NFDOFD);
    void slotReadArchiveDocument();
    void slotReset(QAbstractButton* ptr);

private:
    QString header(time_t tt, quint32 quint32NFD, quint32 quint32FP) const;
    QString registrationBody(const LS::TReadArchiveDocumentData& obj) const;
    QString receiptText(const QString& qstrHeading, const LS::TReadArchiveDocumentData& obj) const;
    QString goodsLines(const LS::TArchiveGoods& goods) const;
    static QString itemCodeText(const QByteArray& qbaCode);
    // The entry for a code counted from 1, or the code itself in decimal when the table has none.
    static QString byCode(const QStringList& table, int code);
    // The entries of the set bits, lowest first, joined by ", ".
    static QString byBits(const QStringList& table, quint32 bits);
    void appendText(const QString& qstrText);

    Ui::FormReadArchiveDocument* ui;
    TRequestLock* pRequestLock;

    QStringList qslTaxSystems;
    QStringList qslWorkModes;
    QStringList qslReasons;
    QStringList qslCalculationSigns;
    QStringList qslSubjects;
    QStringList qslPaymentMethods;
    QStringList qslAgents;
    QStringList qslPayments;
    QStringList qslVAT;
};

#endif // FORMREADARCHIVEDOCUMENT_H
