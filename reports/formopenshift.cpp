#include "formopenshift.h"

#include "trequestlock.h"
#include "ui_formopenshift.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

FormOpenShift::FormOpenShift(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormOpenShift), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    // One to twelve digits, or nothing.
    ui->lineEditOperatorINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditOperatorINN->setMaxLength(12);
    pRequestLock->addWidget(ui->buttonBoxOperatorRegistration);
    connect(ui->buttonBoxOperatorRegistration, &QDialogButtonBox::accepted, this,
            &FormOpenShift::slotOperatorRegistration);
}

FormOpenShift::~FormOpenShift()
{
    delete ui;
}

void FormOpenShift::slotOperatorRegistration()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    QString qstrINN = ui->lineEditOperatorINN->text();
    emit signalOperatorRegistration(qstrName, qstrINN);
}
