/*
 * Joins the cash form to the shared document page and hands the typed name and sum to the derived
 * page's request().
 */
#include "formcashpage.h"

#include "tamountspinbox.h"
#include "ui_formcashpage.h"

#include <QPushButton>

FormCashPage::FormCashPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                           QWidget* parent)
    : FormDocumentPage(kind, quint16Session, parent), ui(new Ui::FormCashPage)
{
    ui->setupUi(this);
    joinForm(ui->labelTitle, qstrTitle, ui->buttonBox);
    // The lock holds the box; the guard holds its OK while the sum is no number.
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxCash});
}

FormCashPage::~FormCashPage()
{
    delete ui;
}

void FormCashPage::submit()
{
    // Checked again here, since submit() can be called without the OK button.
    if (ui->doubleSpinBoxCash->refusesInput())
        return;
    const QString qstrName = ui->lineEditOperatorName->text();
    const double dSum = ui->doubleSpinBoxCash->value();
    send(
        [this, qstrName, dSum]()
        {
            // request() takes a non-const reference, while a captured copy is const inside the
            // lambda, so it gets a local copy.
            QString qstrOperator = qstrName;
            request(qstrOperator, dSum);
        },
        dSum);
}
