#ifndef FORMMULTIAGENTSCORRECTION_H
#define FORMMULTIAGENTSCORRECTION_H

// The correction receipt whose services are sold for different agents: the multi-agent
// receipt's flow with the correction basis (date, number, type) taken at payment and the refund
// signs offered only from ФФД 3 on. Sent whole or, in portion mode, line by line, to the
// multi-agent correction document object.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormMultiAgentsCorrection;
}

class FormMultiAgentsCorrection : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::MultiAgentsCorrectionStatus,
        SessionRegistration = SessionNumbers::MultiAgentsCorrectionRegistration,
        SessionRequisites = SessionNumbers::MultiAgentsCorrectionRequisites,
        SessionAfterDocument = SessionNumbers::MultiAgentsCorrectionAfterDocument,
        SessionAfterPortion = SessionNumbers::MultiAgentsCorrectionAfterPortion,
        SessionOutcome = SessionNumbers::MultiAgentsCorrectionOutcome
    };

    explicit FormMultiAgentsCorrection(QWidget* parent = nullptr);
    ~FormMultiAgentsCorrection() override;

signals:
    void signalCorrection(LS::TCheck& objCheck);
    void signalPartionCorrection(LS::TCheck& objCheck);

public slots:
    void slotGoToMultiAgentsCorrectionPage();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void takeRequisites() override;
    void emitDocument(bool boolPortion) override;

    Ui::FormMultiAgentsCorrection* ui;
};

#endif // FORMMULTIAGENTSCORRECTION_H
