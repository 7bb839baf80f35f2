#include "formprintcode.h"

#include "trequestlock.h"
#include "ui_formprintcode.h"

#include <QPushButton>
#include <QRegExpValidator>
#include <QSpacerItem>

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
    {
        // A short line stays in the middle with its caption instead of far to the right.
        ui->lineEdit->setMaximumWidth(90);
        ui->gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, 2);
        ui->gridLayout->setColumnStretch(0, 1);
        ui->gridLayout->setColumnStretch(2, 1);
    }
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
