#ifndef FORMAGENTCORRECTION_H
#define FORMAGENTCORRECTION_H

// The correction receipt of a register registered as an agent: the payment-agent receipt's flow
// with the correction basis (date, number, type) taken at payment and the refund signs offered
// only from ФФД 3 on. Sent whole or, in portion mode, line by line, to the agent correction
// document object by the agent kind chosen in the cashier dialog.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormAgentCorrection;
}

class FormAgentCorrection : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::AgentCorrectionStatus,
        SessionRegistration = SessionNumbers::AgentCorrectionRegistration,
        SessionRequisites = SessionNumbers::AgentCorrectionRequisites,
        SessionAfterDocument = SessionNumbers::AgentCorrectionAfterDocument,
        SessionAfterPortion = SessionNumbers::AgentCorrectionAfterPortion,
        SessionOutcome = SessionNumbers::AgentCorrectionOutcome
    };

    explicit FormAgentCorrection(QWidget* parent = nullptr);
    ~FormAgentCorrection() override;

signals:
    void signalAgent(LS::TCheck& objCheck);
    void signalBankAgent(LS::TCheck& objCheck);
    void signalOtherAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionBankAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionOtherAgent(LS::TCheck& objCheck);

public slots:
    void slotGoToAgentCorrectionPage();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void takeRequisites() override;
    void emitDocument(bool boolPortion) override;

    Ui::FormAgentCorrection* ui;
};

#endif // FORMAGENTCORRECTION_H
