#include "formmultiagentscorrection.h"
#include "ui_formmultiagentscorrection.h"

#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormMultiAgentsCorrection::FormMultiAgentsCorrection(QWidget* parent)
    : TReceiptPage(OwnerId::MultiAgentsCorrection, parent), ui(new Ui::FormMultiAgentsCorrection)
{
    ui->setupUi(this);
    // The form's "Электронными: " is never seen: the label shows after a payment only. Set
    // before the sheet, which keeps the labels' texts as the payments' captions.
    ui->labelNonCashPayment->setText(QStringLiteral("Безналичными: "));
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormMultiAgentsCorrection::~FormMultiAgentsCorrection()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormMultiAgentsCorrection::slotGoToMultiAgentsCorrectionPage()
{
    open();
}

void FormMultiAgentsCorrection::askCashier()
{
    if (pSheet->agentKindsOrTell() == 0)
        return;
    // The agent is chosen per line, so the cashier dialog offers none; refund corrections exist
    // from ФФД 3 on.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, pSheet->ffdVersion() < 3, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString title = TReceiptSheet::correctionTitle(dialog.getCalculationSign());
    if (!title.isEmpty())
        ui->labelTitleSale->setText(title);
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormMultiAgentsCorrection::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogAgentProduct dialog(nullptr, true, false, this);
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    columns = agentGoodsColumns(goods);
    return true;
}

void FormMultiAgentsCorrection::takeRequisites()
{
    pSheet->takeBasis(ui->dateEdit->date(), ui->comboBoxTypeCorrection->currentIndex(),
                      ui->lineEditDocumentNumber->text());
}

void FormMultiAgentsCorrection::emitDocument(bool boolPortion)
{
    takeOwnership();
    if (boolPortion)
        emit signalPartionCorrection(objCheck);
    else
        emit signalCorrection(objCheck);
}
