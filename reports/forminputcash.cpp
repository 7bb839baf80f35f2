#include "forminputcash.h"

#include "tamountspinbox.h"
#include "trequestlock.h"
#include "ui_forminputcash.h"

#include <QPushButton>

FormInputCash::FormInputCash(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormInputCash), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pRequestLock->addWidget(ui->buttonBox);
    // The lock holds the box; the guard holds its OK while the sum is no number.
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxCash});
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormInputCash::slotInputCash);
}

FormInputCash::~FormInputCash()
{
    delete ui;
}

void FormInputCash::slotInputCash()
{
    if (ui->doubleSpinBoxCash->refusesInput())
        return;
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    emit signalInputCash(qstrName, ui->doubleSpinBoxCash->value());
}
