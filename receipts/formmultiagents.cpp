/*
 * Runs the page of a receipt whose lines each bring their own agent. The cashier dialog sets only
 * the tax system and calculation sign, while the agent data comes in with the goods. That is why
 * takeRequisites is not overridden here, unlike on the single-agent page.
 */
#include "formmultiagents.h"
#include "ui_formmultiagents.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormMultiAgents::FormMultiAgents(QWidget* parent)
    : TReceiptPage(OwnerId::MultiAgentsReceipt, parent), ui(new Ui::FormMultiAgents)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormMultiAgents::~FormMultiAgents()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormMultiAgents::slotMultiAgents()
{
    open();
}

void FormMultiAgents::askCashier()
{
    // Only zero matters here: it stops the page before the dialog, and the kinds themselves are
    // not passed on.
    if (pSheet->agentKindsOrTell() == 0)
        return;
    // The agent is chosen per line, so the cashier dialog offers none.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormMultiAgents::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogAgentProduct dialog(nullptr, true, false, this);
    // A true answer from getGoods rejects the line, the same as cancelling.
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    // Uses agentGoodsColumns where the single-agent pages use goodsColumns, since the agent
    // differs by line.
    columns = agentGoodsColumns(goods);
    return true;
}

void FormMultiAgents::emitDocument(bool boolPortion)
{
    takeOwnership();
    if (boolPortion)
        emit signalPartionMultiAgentsReceipt(objCheck);
    else
        emit signalMultiAgentsReceipt(objCheck);
}
