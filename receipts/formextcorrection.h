#ifndef FORMEXTCORRECTION_H
#define FORMEXTCORRECTION_H

// The correction receipt with goods lines: the sales receipt's flow with the correction basis
// (date, number, type) taken at payment, and the refund signs offered only from ФФД 3 on.
// Sent whole or, in portion mode, line by line, to the correction document object.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormExtCorrection;
}

class FormExtCorrection : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::ExtCorrectionStatus,
        SessionRegistration = SessionNumbers::ExtCorrectionRegistration,
        SessionRequisites = SessionNumbers::ExtCorrectionRequisites,
        SessionAfterDocument = SessionNumbers::ExtCorrectionAfterDocument,
        SessionAfterPortion = SessionNumbers::ExtCorrectionAfterPortion,
        SessionOutcome = SessionNumbers::ExtCorrectionOutcome
    };

    explicit FormExtCorrection(QWidget* parent = nullptr);
    ~FormExtCorrection() override;

signals:
    void signalCorrection(LS::TCheck& objCheck);
    void signalPartionCorrection(LS::TCheck& objCheck);

public slots:
    void slotExtCorrection();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void takeRequisites() override;
    void emitDocument(bool boolPortion) override;

    Ui::FormExtCorrection* ui;
};

#endif // FORMEXTCORRECTION_H
