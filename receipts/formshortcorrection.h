#ifndef FORMSHORTCORRECTION_H
#define FORMSHORTCORRECTION_H

// The correction receipt without goods lines: the five payments, the six VAT amounts and the
// correction basis as typed, with the cashier, taxation system and sign (arrival or expense)
// chosen in the cashier dialog. Each Ok sends the form as it stands; the form keeps its values.
// The correction goes by the one rule for fiscal documents (TDocumentOutcome): a correction whose
// answer was lost is never sent again before the ФН has told that it was not made.

#include "lsreceipt.h"
#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QList>
#include <QQueue>

class TAmountSpinBox;
class TDocumentOutcome;
class TRequestLock;

namespace Ui
{
class FormShortCorrection;
}

class FormShortCorrection : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::ShortCorrectionStatus,
        SessionRegistration = SessionNumbers::ShortCorrectionRegistration,
        SessionOutcome = SessionNumbers::ShortCorrectionOutcome
    };

    explicit FormShortCorrection(QWidget* parent = nullptr);
    ~FormShortCorrection() override;

    TRequestLock* requestLock() const { return pLock; }
    // The rule the correction goes by; the stack joins it to the document object.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalCorrection(LS::TCorrectionCheck& obj);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotGoToShortCorrection();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotSessionCompleted(quint16 quint16Session);
    void slotCashTextChanged(double d);
    void slotCorrection();

private:
    QList<TAmountSpinBox*> amountBoxes() const;

    LS::TCorrectionCheck objCorrection;
    Ui::FormShortCorrection* ui;
    quint8 quint8Phase = 0;
    quint8 quint8TaxSystem = 0;
    int iCalculationSign = 0;
    // Holds Ok while the register works on a correction.
    TRequestLock* pLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMSHORTCORRECTION_H
