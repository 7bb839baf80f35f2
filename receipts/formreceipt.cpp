/*
 * Fills the page's check object from the cashier and goods dialogs and hands it out by signal,
 * whole or as one portion. The three overrides are the steps that differ for this receipt; the
 * base page runs the flow around them. A cancelled dialog ends its step at once and leaves the
 * check untouched.
 */
#include "formreceipt.h"
#include "ui_formreceipt.h"

#include "tdialogoperator.h"
#include "tdialogproduct.h"
#include "tdocument.h"
#include "treceiptsheet.h"

FormReceipt::FormReceipt(QWidget* parent) : TReceiptPage(OwnerId::Receipt, parent), ui(new Ui::FormReceipt)
{
    ui->setupUi(this);
    pSheet = TReceiptSheet::forReceipt(this, ui, objCheck, ui->labelTotalSum);
}

FormReceipt::~FormReceipt()
{
    // The sheet holds the form's widgets.
    pSheet.reset();
    delete ui;
}

void FormReceipt::slotReceipt()
{
    open();
}

void FormReceipt::askCashier()
{
    TDialogOperator dialog(objCheck.fiscalizationResult.quint8TaxSystems, false, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->labelTitleSale->setText(dialog.getCalculationSignText());
    pSheet->takeCashier(dialog, ui->labelOperatorINN, ui->labelTaxationSystem);
    pSheet->reset(dialog.getCalculationSign());
    slotGoToPage();
}

bool FormReceipt::askGoods(LS::TGoods& goods, QStringList& columns)
{
    TDialogProduct dialog(this);
    // getGoods returns true when it refuses the input, so only false lets the line through.
    if (dialog.exec() != QDialog::Accepted || dialog.getGoods(goods))
        return false;
    columns = goodsColumns(goods);
    return true;
}

void FormReceipt::emitDocument(bool boolPortion)
{
    takeOwnership();
    if (boolPortion)
        emit signalPartionReceipt(objCheck);
    else
        emit signalReceipt(objCheck);
}
