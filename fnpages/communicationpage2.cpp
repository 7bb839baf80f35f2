/*
 * Offers the two link types as wizard fields and stores the chosen one in the settings. On entry
 * the stored value picks a button, and a button that changes, by the user or by that step, writes
 * the value back through slotStateChanged().
 */
#include "communicationpage2.h"
#include "ui_communicationpage2.h"

#include "settingskeys.h"
#include "tsettingssaver.h"

#include <QWizard>

namespace
{
constexpr uint InterfaceRS232 = 1;
constexpr uint InterfaceUSB = 2;
} // namespace

CommunicationPage2::CommunicationPage2(QWidget* parent) : QWizardPage(parent), ui(new Ui::CommunicationPage2)
{
    ui->setupUi(this);
    registerField(QStringLiteral("RS232"), ui->radioButtonRS232);
    registerField(QStringLiteral("USB"), ui->radioButtonUSB);
    connect(ui->radioButtonRS232, &QAbstractButton::toggled, this, &CommunicationPage2::slotStateChanged);
    connect(ui->radioButtonUSB, &QAbstractButton::toggled, this, &CommunicationPage2::slotStateChanged);
}

CommunicationPage2::~CommunicationPage2()
{
    delete ui;
}

void CommunicationPage2::initializePage()
{
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton1, false);
        w->setOption(QWizard::HaveCustomButton2, false);
    }
    // kassadesk's Ethernet and Wi-Fi (3, 4) have no counterpart here: USB is offered then.
    if (SettingsKeys::nakopaValue(SettingsKeys::Interface, InterfaceRS232).toUInt() == InterfaceRS232)
        ui->radioButtonRS232->setChecked(true);
    else
        ui->radioButtonUSB->setChecked(true);
}

void CommunicationPage2::slotStateChanged(bool)
{
    // One change of choice toggles both buttons, so this runs twice. It reads the buttons instead
    // of the argument, and since the new one is already checked at the first call, both calls
    // store the same number.
    TSettingsSaver::saveOrTell(
        SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication,
        {qMakePair(QString(SettingsKeys::Interface),
                   QVariant(ui->radioButtonRS232->isChecked() ? InterfaceRS232 : InterfaceUSB))},
        TSettingsSaver::OnFailure::Wait, this);
}
