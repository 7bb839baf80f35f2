/*
 * Runs the page of a receipt with a single agent kind. The cashier dialog settles the kind, tax
 * system and calculation sign, the goods dialog supplies the lines, and the operation text is
 * added to objCheck before the document leaves as a signal. The page and its sheet work on the
 * same objCheck.
 */
#include "formagent.h"
#include "ui_formagent.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormAgent::FormAgent(QWidget* parent) : TReceiptPage(OwnerId::AgentReceipt, parent), ui(new Ui::FormAgent)
{
    ui->setupUi(this);
    // The operation fields start hidden; askCashier hands them to takeAgent together with the
    // dialog's choice.
    ui->labelOperation->hide();
    ui->lineEditOperation->hide();
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalSum);
}

FormAgent::~FormAgent()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormAgent::slotAgent()
{
    open();
}

void FormAgent::askCashier()
{
    const quint8 quint8Kinds = pSheet->agentKindsOrTell();
    if (quint8Kinds == 0)
        return;
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, quint8Kinds, this);
    // Cancelling leaves the page's title, labels and sheet as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->takeAgent(dialog, ui->labelAgent, ui->labelProvider, {ui->labelOperation, ui->lineEditOperation});
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormAgent::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogAgentProduct dialog(nullptr, false, true, this);
    // A true answer from getGoods counts as a refusal here, so the line is dropped just as on
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    columns = goodsColumns(goods);
    return true;
}

void FormAgent::takeRequisites()
{
    TReceiptSheet::takeAgentRequisites(objCheck, ui->lineEditOperation->text());
}

void FormAgent::emitDocument(bool boolPortion)
{
    takeOwnership();
    const quint8 sign = objCheck.quint8AgentSign;
    // The three tests are independent, so a single signal goes out only while the sign carries
    // just one of these bits.
    if (sign & AgentKinds::Bank)
        boolPortion ? emit signalPartionBankAgent(objCheck) : emit signalBankAgent(objCheck);
    if (sign & AgentKinds::Paying)
        boolPortion ? emit signalPartionAgent(objCheck) : emit signalAgent(objCheck);
    if (sign & AgentKinds::Other)
        boolPortion ? emit signalPartionOtherAgent(objCheck) : emit signalOtherAgent(objCheck);
}
