/*
 * Collects a person's name and a confirmation as wizard fields. Each entry reads the work modes
 * anew, then either hides the name or offers the last saved one, which slotSaveOperator() stores
 * when editing ends.
 */
#include "closepage7_0.h"

#include "lsrecords.h"
#include "settingskeys.h"
#include "tsettingssaver.h"
#include "twizardaccessors.h"
#include "ui_closepage7_0.h"

namespace
{
const QLatin1String OperatorKey("operator");

} // namespace

ClosePage7_0::ClosePage7_0(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::ClosePage7_0), pWizard(wizard)
{
    ui->setupUi(this);
    // The asterisk makes a field mandatory: the page stays incomplete while the value equals the
    // one at registration. ClosePage7_1 reads the operator by this name.
    registerField(QStringLiteral("lineEditOperator*"), ui->lineEditOperator);
    registerField(QStringLiteral("checkBoxConfirm*"), ui->checkBoxConfirm);
    connect(ui->lineEditOperator, &QLineEdit::editingFinished, this, &ClosePage7_0::slotSaveOperator);
}

ClosePage7_0::~ClosePage7_0()
{
    delete ui;
}

void ClosePage7_0::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    // Set before the early return, since slotSaveOperator() relies on it to keep the blank out of
    // the settings.
    boolAutomatic = pWizard->workModes() & LS::WorkMode::Automatic;
    if (boolAutomatic)
    {
        ui->labelOperator->hide();
        ui->lineEditOperator->hide();
        // Fills the mandatory field; the closing goes without a person.
        ui->lineEditOperator->setText(QStringLiteral(" "));
        return;
    }
    ui->labelOperator->show();
    ui->lineEditOperator->show();
    ui->lineEditOperator->setText(SettingsKeys::nakopaValue(OperatorKey, QString()).toString());
}

void ClosePage7_0::slotSaveOperator()
{
    // The blank of automatic mode is nobody's name.
    if (boolAutomatic)
        return;
    TSettingsSaver::saveOrTell(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication,
                               {qMakePair(QString(OperatorKey), QVariant(ui->lineEditOperator->text()))},
                               TSettingsSaver::OnFailure::Wait, this);
}
