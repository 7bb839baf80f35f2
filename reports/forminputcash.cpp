#include "forminputcash.h"

#include "trequestlock.h"
#include "ui_forminputcash.h"

FormInputCash::FormInputCash(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormInputCash), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pRequestLock->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormInputCash::slotInputCash);
}

FormInputCash::~FormInputCash()
{
    delete ui;
}

void FormInputCash::slotInputCash()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    emit signalInputCash(qstrName, ui->doubleSpinBoxCash->value());
}
