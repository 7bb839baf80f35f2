#ifndef FORMMULTIAGENTS_H
#define FORMMULTIAGENTS_H

// The receipt whose services are sold for different agents: each line carries its own agent
// kind and requisites from the agent goods dialog. Sent whole or, in portion mode, line by
// line, to the multi-agent document object.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormMultiAgents;
}

class FormMultiAgents : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::MultiAgentsStatus,
        SessionRegistration = SessionNumbers::MultiAgentsRegistration,
        SessionRequisites = SessionNumbers::MultiAgentsRequisites,
        SessionAfterDocument = SessionNumbers::MultiAgentsAfterDocument,
        SessionAfterPortion = SessionNumbers::MultiAgentsAfterPortion,
        SessionOutcome = SessionNumbers::MultiAgentsOutcome
    };

    explicit FormMultiAgents(QWidget* parent = nullptr);
    ~FormMultiAgents() override;

signals:
    void signalMultiAgentsReceipt(LS::TCheck& objCheck);
    void signalPartionMultiAgentsReceipt(LS::TCheck& objCheck);

public slots:
    void slotMultiAgents();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void emitDocument(bool boolPortion) override;

    Ui::FormMultiAgents* ui;
};

#endif // FORMMULTIAGENTS_H
