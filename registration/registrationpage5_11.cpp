/*
 * Translates the taxation bit mask of the shared record into six checkboxes. boxes() is the one
 * table of box and bit, and the constructor, initializePage and isComplete all walk it, so a row
 * added there is registered, filled and checked without further changes.
 */
#include "registrationpage5_11.h"

#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_11.h"

#include <QCheckBox>

RegistrationPage5_11::RegistrationPage5_11(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_11), pWizard(wizard)
{
    ui->setupUi(this);
    for (const auto& box : boxes())
    {
        registerField(box.first->objectName(), box.first);
        // Without this Next would not follow the ticks.
        connect(box.first, &QCheckBox::stateChanged, this, &QWizardPage::completeChanged);
    }
}

RegistrationPage5_11::~RegistrationPage5_11()
{
    delete ui;
}

QList<QPair<QCheckBox*, quint8>> RegistrationPage5_11::boxes() const
{
    return {{ui->checkBoxBaseTax, 0x01},
            {ui->checkBoxSimplifiedTaxIncome, 0x02},
            {ui->checkBoxSimplifiedTaxIncomeMinusExpenses, 0x04},
            {ui->checkBoxSingleTax, 0x08},
            {ui->checkBoxSingleTaxAgricurtual, 0x10},
            {ui->checkBoxPatentTax, 0x20}};
}

void RegistrationPage5_11::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    const quint8 taxation = pWizard->registrationParameters().taxation();
    // A mask of 0x05 ticks the boxes of 0x01 and 0x04 and clears the other four.
    for (const auto& box : boxes())
        box.first->setChecked(taxation & box.second);
}

bool RegistrationPage5_11::isComplete() const
{
    for (const auto& box : boxes())
        if (box.first->isChecked())
            return true;
    return false;
}
