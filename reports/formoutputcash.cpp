#include "formoutputcash.h"

#include "trequestlock.h"
#include "ui_formoutputcash.h"

FormOutputCash::FormOutputCash(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormOutputCash), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pRequestLock->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormOutputCash::slotOutputCash);
}

FormOutputCash::~FormOutputCash()
{
    delete ui;
}

void FormOutputCash::slotOutputCash()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    emit signalOutputCash(qstrName, ui->doubleSpinBoxCash->value());
}
