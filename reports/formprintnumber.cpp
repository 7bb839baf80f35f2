#include "formprintnumber.h"

#include "trequestlock.h"
#include "ui_formprintnumber.h"

#include <QPushButton>

FormPrintNumber::FormPrintNumber(const Kind& kind, QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormPrintNumber), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(kind.windowTitle));
    ui->labelHeading->setText(QString::fromUtf8(kind.heading));
    ui->labelNumber->setText(QString::fromUtf8(kind.caption));
    ui->spinBoxNumber->setRange(1, kind.maximum);
    ui->spinBoxNumber->setValue(1);
    pRequestLock->addWidget(ui->buttonBox->button(QDialogButtonBox::Ok));
}

FormPrintNumber::~FormPrintNumber()
{
    delete ui;
}

QDialogButtonBox* FormPrintNumber::buttonBox() const
{
    return ui->buttonBox;
}

bool FormPrintNumber::takeNumber(int& intNumber)
{
    // A second press while the register works would print the document twice.
    if (!pRequestLock->tryLock())
        return false;
    intNumber = ui->spinBoxNumber->value();
    return true;
}
