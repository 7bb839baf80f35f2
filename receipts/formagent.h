#ifndef FORMAGENT_H
#define FORMAGENT_H

// The receipt of a register registered as an agent: services sold as an agent of the one kind
// chosen in the cashier dialog, with that kind's requisites from the program settings added at
// payment. Sent whole or, in portion mode, line by line, to the agent document object.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormAgent;
}

class FormAgent : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::AgentStatus,
        SessionRegistration = SessionNumbers::AgentRegistration,
        SessionRequisites = SessionNumbers::AgentRequisites,
        SessionAfterDocument = SessionNumbers::AgentAfterDocument,
        SessionAfterPortion = SessionNumbers::AgentAfterPortion,
        SessionOutcome = SessionNumbers::AgentOutcome
    };

    explicit FormAgent(QWidget* parent = nullptr);
    ~FormAgent() override;

signals:
    void signalAgent(LS::TCheck& obj);
    void signalBankAgent(LS::TCheck& obj);
    void signalOtherAgent(LS::TCheck& obj);
    void signalPartionAgent(LS::TCheck& obj);
    void signalPartionBankAgent(LS::TCheck& obj);
    void signalPartionOtherAgent(LS::TCheck& obj);

public slots:
    void slotAgent();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void takeRequisites() override;
    void emitDocument(bool boolPortion) override;

    Ui::FormAgent* ui;
};

#endif // FORMAGENT_H
