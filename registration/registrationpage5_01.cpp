/*
 * Offers the reasons of a re-registration as four registered checkboxes. On each entry
 * initializePage derives the ФН replacement box from the operation chosen earlier and does not
 * touch the other three.
 */
#include "registrationpage5_01.h"

#include "ui_registrationpage5_01.h"

#include <QCheckBox>

RegistrationPage5_01::RegistrationPage5_01(QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_01)
{
    ui->setupUi(this);
    for (QCheckBox* box : {ui->checkBoxReplaceFN, ui->checkBoxReplaceOFD, ui->checkBoxChangeUserRecvizit,
                           ui->checkBoxChangeSetup})
        registerField(box->objectName(), box);
}

RegistrationPage5_01::~RegistrationPage5_01()
{
    delete ui;
}

void RegistrationPage5_01::initializePage()
{
    QCheckBox* replaceFN = ui->checkBoxReplaceFN;
    if (field(QStringLiteral("radioButtonChangeParametrsWithReplacementFN")).toBool())
    {
        replaceFN->setChecked(true);
        replaceFN->setEnabled(false);
        replaceFN->setVisible(true);
    }
    if (field(QStringLiteral("radioButtonChangeParametrsWithoutReplacementFN")).toBool())
    {
        // Unchecked as well as hidden, since the field of a hidden box still reports its tick.
        replaceFN->setChecked(false);
        replaceFN->setEnabled(false);
        replaceFN->setVisible(false);
    }
}
