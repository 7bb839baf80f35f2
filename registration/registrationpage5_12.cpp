/*
 * Translates the agent bit mask of the shared record into seven checkboxes through the table in
 * boxes(), which both the constructor and initializePage walk. There is no isComplete override and
 * no mandatory field, so Next is available with nothing ticked.
 */
#include "registrationpage5_12.h"

#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_12.h"

#include <QCheckBox>

RegistrationPage5_12::RegistrationPage5_12(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_12), pWizard(wizard)
{
    ui->setupUi(this);
    for (const auto& box : boxes())
        registerField(box.first->objectName(), box.first);
}

RegistrationPage5_12::~RegistrationPage5_12()
{
    delete ui;
}

QList<QPair<QCheckBox*, quint8>> RegistrationPage5_12::boxes() const
{
    return {{ui->checkBoxBankPayAgent, 0x01}, {ui->checkBoxBankPaySubAgent, 0x02},
            {ui->checkBoxPayAgent, 0x04},     {ui->checkBoxPaySubAgent, 0x08},
            {ui->checkBoxProcurator, 0x10},   {ui->checkBoxCommissionAgent, 0x20},
            {ui->checkBoxAgent, 0x40}};
}

void RegistrationPage5_12::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    // Bit 128 has no box: a value the ФН may hold that no one chooses here.
    const quint8 agent = pWizard->registrationParameters().agent();
    // A value of 0x41 ticks the boxes of 0x01 and 0x40; 0x80 alone leaves all of them clear.
    for (const auto& box : boxes())
        box.first->setChecked(agent & box.second);
}
