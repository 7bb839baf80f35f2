/*
 * Runs the page of a correction receipt whose goods have no agent. The cashier dialog prepares the
 * sheet, the goods dialog supplies the lines, and the correction basis is read from the form
 * before objCheck leaves through one of two signals.
 */
#include "formextcorrection.h"
#include "ui_formextcorrection.h"

#include "tdialogoperator.h"
#include "tdialogproduct.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormExtCorrection::FormExtCorrection(QWidget* parent)
    : TReceiptPage(OwnerId::Correction, parent), ui(new Ui::FormExtCorrection)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forCorrection(this, ui, objCheck, ui->labelTotalReturnSum);
}

FormExtCorrection::~FormExtCorrection()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormExtCorrection::slotExtCorrection()
{
    open();
}

void FormExtCorrection::askCashier()
{
    // Refund corrections exist from ФФД 3 on.
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, pSheet->ffdVersion() < 3, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Without a title for the chosen sign, the label keeps its earlier text.
    const QString title = TReceiptSheet::correctionTitle(dialog.getCalculationSign());
    if (!title.isEmpty())
        ui->labelTitleSale->setText(title);
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormExtCorrection::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogProduct dialog(this);
    // getGoods answers true when the goods cannot be taken, so only an accepted dialog with a
    // false answer yields a line.
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    columns = goodsColumns(goods);
    return true;
}

void FormExtCorrection::takeRequisites()
{
    // The type is passed as an index, so reordering the combo box's items would change what is
    // sent.
    pSheet->takeBasis(ui->dateEdit->date(), ui->comboBoxTypeCorrection->currentIndex(),
                      ui->lineEditDocumentNumber->text());
}

void FormExtCorrection::emitDocument(bool boolPortion)
{
    takeOwnership();
    // Portion mode changes only the signal; both carry the same objCheck by reference, so a
    // directly connected slot works on the page's own receipt.
    if (boolPortion)
        emit signalPartionCorrection(objCheck);
    else
        emit signalCorrection(objCheck);
}
