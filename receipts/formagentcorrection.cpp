/*
 * Runs the page of a correction receipt with a single agent kind. The cashier dialog sets the
 * agent, tax system and calculation sign, and the goods dialog supplies the lines. The requisites
 * step then adds both the operation text and the correction basis, and emitDocument picks the
 * signal by agent kind and portion mode.
 */
#include "formagentcorrection.h"
#include "ui_formagentcorrection.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormAgentCorrection::FormAgentCorrection(QWidget* parent)
    : TReceiptPage(OwnerId::AgentCorrection, parent), ui(new Ui::FormAgentCorrection)
{
    ui->setupUi(this);
    ui->labelOperation->hide();
    ui->lineEditOperation->hide();
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalSum);
}

FormAgentCorrection::~FormAgentCorrection()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormAgentCorrection::slotGoToAgentCorrectionPage()
{
    open();
}

void FormAgentCorrection::askCashier()
{
    // The kinds found here limit what the dialog offers; with none, the page is not opened.
    const quint8 quint8Kinds = pSheet->agentKindsOrTell();
    if (quint8Kinds == 0)
        return;
    // Refund corrections exist from ФФД 3 on.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, pSheet->ffdVersion() < 3,
                           quint8Kinds, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An empty title means the sign has no wording of its own, and the label keeps its earlier
    // text.
    const QString title = TReceiptSheet::correctionTitle(dialog.getCalculationSign());
    if (!title.isEmpty())
        ui->labelTitleSale->setText(title);
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->takeAgent(dialog, ui->labelAgent, ui->labelProvider, {ui->labelOperation, ui->lineEditOperation});
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormAgentCorrection::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogAgentProduct dialog(nullptr, false, true, this);
    // Both a cancelled dialog and a true answer from getGoods mean that there is no line to add.
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    columns = goodsColumns(goods);
    return true;
}

void FormAgentCorrection::takeRequisites()
{
    TReceiptSheet::takeAgentRequisites(objCheck, ui->lineEditOperation->text());
    // The correction type travels as the combo box's index, so the order of its items in the form
    // matters.
    pSheet->takeBasis(ui->dateEdit->date(), ui->comboBoxTypeCorrection->currentIndex(),
                      ui->lineEditDocumentNumber->text());
}

void FormAgentCorrection::emitDocument(bool boolPortion)
{
    takeOwnership();
    const quint8 sign = objCheck.quint8AgentSign;
    // Only the portion signals have Correction in their names; the whole-document ones are named
    // as in FormAgent, which matters when connecting them. The bits are tested independently, and
    // a sign without any of them emits nothing.
    if (sign & AgentKinds::Bank)
        boolPortion ? emit signalPartionCorrectionBankAgent(objCheck) : emit signalBankAgent(objCheck);
    if (sign & AgentKinds::Paying)
        boolPortion ? emit signalPartionCorrectionAgent(objCheck) : emit signalAgent(objCheck);
    if (sign & AgentKinds::Other)
        boolPortion ? emit signalPartionCorrectionOtherAgent(objCheck) : emit signalOtherAgent(objCheck);
}
