/*
 * Builds the number form from a Kind and guards its OK with a request lock. A derived page
 * connects the button box to its own slot, which calls takeNumber and emits its request only on
 * true.
 */
#include "formprintnumber.h"

#include "trequestlock.h"
#include "ui_formprintnumber.h"

#include <QPushButton>
#include <QSpacerItem>

FormPrintNumber::FormPrintNumber(const Kind& kind, QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormPrintNumber), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(kind.windowTitle));
    ui->labelHeading->setText(QString::fromUtf8(kind.heading));
    ui->labelNumber->setText(QString::fromUtf8(kind.caption));
    // The spin box holds its value within these bounds, and derived pages rely on that when they
    // narrow the number.
    ui->spinBoxNumber->setRange(1, kind.maximum);
    ui->spinBoxNumber->setValue(1);
    // The number and its caption stay together in the middle.
    ui->spinBoxNumber->setMinimumWidth(120);
    // Equal stretch on columns 0 and 2 shares the spare width between both sides.
    ui->gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, 2);
    ui->gridLayout->setColumnStretch(0, 1);
    ui->gridLayout->setColumnStretch(2, 1);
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

// On false intNumber is left as the caller set it.
bool FormPrintNumber::takeNumber(int& intNumber)
{
    // A second press while the register works would print the document twice.
    if (!pRequestLock->tryLock())
        return false;
    intNumber = ui->spinBoxNumber->value();
    return true;
}
