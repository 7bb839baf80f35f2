#include "formprintcode.h"

#include "trequestlock.h"
#include "ui_formprintcode.h"

#include <QPushButton>
#include <QRegExpValidator>

FormPrintCode::FormPrintCode(const Kind& kind, QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormPrintCode), kind(kind), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    ui->lineEdit->setObjectName(QString::fromLatin1(kind.inputName));
    ui->labelHeading->setText(QString::fromUtf8(kind.heading));
    if (kind.validator)
        ui->lineEdit->setValidator(
            new QRegExpValidator(QRegExp(QString::fromUtf8(kind.validator)), ui->lineEdit));
    ui->lineEdit->setText(QString::fromUtf8(kind.initialText));
    ui->lineEdit->setMaxLength(kind.maxLength);
    if (kind.narrow)
        ui->lineEdit->setMaximumWidth(90);
    pRequestLock->addWidget(ui->buttonBox->button(QDialogButtonBox::Ok));
}

FormPrintCode::~FormPrintCode()
{
    delete ui;
}

QDialogButtonBox* FormPrintCode::buttonBox() const
{
    return ui->buttonBox;
}

bool FormPrintCode::takeCode(QString& qstrCode)
{
    // A second press while the register works would print the code twice.
    if (!pRequestLock->tryLock())
        return false;
    qstrCode = ui->lineEdit->text();
    return true;
}
