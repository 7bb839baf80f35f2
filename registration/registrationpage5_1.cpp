/*
 * Edits the work modes and trade flags and keeps the dependent controls in step. initializePage
 * copies the shared record into the boxes, and a connected box that changes there runs the same
 * slot as a click. The slots keep encryption and autonomous mode apart, show the automat controls
 * only in automatic mode, and have the wizard ask isComplete again. The record is only read here;
 * the choices leave the page as wizard fields, which the address page also consults.
 */
#include "registrationpage5_1.h"

#include "lsrecords.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_1.h"

#include <QCheckBox>

RegistrationPage5_1::RegistrationPage5_1(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_1), pWizard(wizard)
{
    ui->setupUi(this);
    // Takes in every checkbox nested in the group, so one added there in the form becomes a field
    // by itself, while one placed outside would not.
    for (QCheckBox* box : ui->groupBoxMode->findChildren<QCheckBox*>())
        registerField(box->objectName(), box);
    registerField(ui->lineEditAutomatNumber->objectName(), ui->lineEditAutomatNumber);

    connect(ui->checkBoxCryptoMode, &QCheckBox::stateChanged, this,
            &RegistrationPage5_1::slotCheckBoxCryptoModeChanged);
    connect(ui->checkBoxOfflineMode, &QCheckBox::stateChanged, this,
            &RegistrationPage5_1::slotCheckBoxOfflineModeChanged);
    connect(ui->checkBoxAutomatMode, &QCheckBox::stateChanged, this,
            &RegistrationPage5_1::slotCheckBoxAutomatModeChanged);
    connect(ui->checkBoxSeveralAutomates, &QCheckBox::stateChanged, this,
            &RegistrationPage5_1::slotCheckBoxSeveralAutomatesChanged);
    connect(ui->lineEditAutomatNumber, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);

    ui->checkBoxSeveralAutomates->hide();
    showAutomatNumber(false);
}

RegistrationPage5_1::~RegistrationPage5_1()
{
    delete ui;
}

// Changes visibility only; the number typed in stays in the line.
void RegistrationPage5_1::showAutomatNumber(bool boolShown)
{
    ui->labelAutomatNumber->setVisible(boolShown);
    ui->lineEditAutomatNumber->setVisible(boolShown);
}

// Encryption and autonomous mode exclude each other; neither is needed.
void RegistrationPage5_1::slotCheckBoxCryptoModeChanged(int intState)
{
    // The other box's slot then receives Unchecked and does nothing, so the two slots cannot call
    // each other endlessly.
    if (intState == Qt::Checked)
        ui->checkBoxOfflineMode->setChecked(false);
}

void RegistrationPage5_1::slotCheckBoxOfflineModeChanged(int intState)
{
    if (intState == Qt::Checked)
        ui->checkBoxCryptoMode->setChecked(false);
}

void RegistrationPage5_1::slotCheckBoxAutomatModeChanged(int intState)
{
    if (intState == Qt::Checked)
    {
        ui->checkBoxSeveralAutomates->show();
        showAutomatNumber(!ui->checkBoxSeveralAutomates->isChecked());
    }
    else
    {
        // Clearing a ticked box runs its slot, which shows the number again, so the number must be
        // hidden after this call and not before it.
        ui->checkBoxSeveralAutomates->setChecked(false);
        ui->checkBoxSeveralAutomates->hide();
        showAutomatNumber(false);
    }
    emit completeChanged();
}

void RegistrationPage5_1::slotCheckBoxSeveralAutomatesChanged(int intState)
{
    showAutomatNumber(intState != Qt::Checked);
    // Whether the number is required depends on this box, so Next has to be judged anew.
    emit completeChanged();
}

// Goes by the boxes and not by what is visible; any text counts as a number, since its form is not
// checked.
bool RegistrationPage5_1::isComplete() const
{
    // A lone automat is known by its number; one of several is not.
    return !(ui->checkBoxAutomatMode->isChecked() && !ui->checkBoxSeveralAutomates->isChecked() &&
             ui->lineEditAutomatNumber->text().isEmpty());
}

void RegistrationPage5_1::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    const TRegistrationParameters& record = pWizard->registrationParameters();
    const quint8 mode = record.mode();
    // In this order: with both bits set the rule leaves autonomous mode.
    ui->checkBoxCryptoMode->setChecked(mode & LS::WorkMode::Encryption);
    ui->checkBoxOfflineMode->setChecked(mode & LS::WorkMode::Autonomous);
    // Kept while hidden, so that it comes back with automatic mode.
    ui->lineEditAutomatNumber->setText(record.automatNumber());
    if (mode & LS::WorkMode::Automatic)
    {
        // On a later visit the box may already be ticked; setChecked() then emits nothing and the
        // slot does not run, so visibility is set explicitly here.
        ui->checkBoxAutomatMode->setChecked(true);
        ui->checkBoxSeveralAutomates->setChecked(record.severalAutomates());
        ui->checkBoxSeveralAutomates->show();
        showAutomatNumber(!ui->checkBoxSeveralAutomates->isChecked());
    }
    else
    {
        ui->checkBoxAutomatMode->setChecked(false);
        ui->checkBoxSeveralAutomates->setChecked(false);
        ui->checkBoxSeveralAutomates->hide();
        // Last for the same reason as in the slot: clearing the several-automats box may just have
        // shown the number.
        showAutomatNumber(false);
    }
    ui->checkBoxUseServiceSectorMode->setChecked(mode & LS::WorkMode::Services);
    ui->checkBoxBSOMode->setChecked(mode & LS::WorkMode::BSO);
    ui->checkBoxInternetMode->setChecked(mode & LS::WorkMode::Internet);
    ui->checkBoxSaleOfExcisableGoods->setChecked(record.saleOfExcisableGoods());
    ui->checkBoxFlagOfGambling->setChecked(record.flagOfGambling());
    ui->checkBoxFlagOfLottery->setChecked(record.flagOfLottery());
    ui->checkBoxMobileTraiding->setChecked(record.mobileTraiding());
    // Covers a visit where no value changed and so no control emitted a signal.
    emit completeChanged();
}
