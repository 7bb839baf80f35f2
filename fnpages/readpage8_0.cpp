/*
 * Offers the ways of reading the archive and sends the wizard to the page that asks for the
 * matching range. The checked radio button holds the choice: initializePage sets it from the
 * stored value, slotStateChanged writes a change back to the settings, and nextId turns it into a
 * page id.
 */
#include "readpage8_0.h"

#include "ui_readpage8_0.h"

#include "settingskeys.h"
#include "tsettingssaver.h"

namespace
{
const char* const KeyRead = "read";
// These numbers are what the settings store keeps, so renumbering them changes the meaning of a
// choice already saved.
constexpr uint ReadByNumber = 1;
constexpr uint ReadByDate = 2;
constexpr uint ReadByShift = 3;

} // namespace

ReadPage8_0::ReadPage8_0(QWidget* parent) : QWizardPage(parent), ui(new Ui::ReadPage8_0)
{
    ui->setupUi(this);
    registerField(QStringLiteral("radioButtonByNumber"), ui->radioButtonByNumber);
    registerField(QStringLiteral("radioButtonByDate"), ui->radioButtonByDate);
    registerField(QStringLiteral("radioButtonByShift"), ui->radioButtonByShift);
    for (QRadioButton* button : {ui->radioButtonByNumber, ui->radioButtonByDate, ui->radioButtonByShift})
        connect(button, &QRadioButton::toggled, this, &ReadPage8_0::slotStateChanged);
}

ReadPage8_0::~ReadPage8_0()
{
    delete ui;
}

void ReadPage8_0::initializePage()
{
    // wizard() is null until the page has been added to a wizard. QWizard calls cleanupPage on
    // Back, and that turns the button on again.
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    // Reading by shift numbers is not offered.
    ui->radioButtonByShift->hide();
    // Anything but 2 falls to reading by number: a missing value, a stored 3, or text that toUInt
    // turns into 0.
    if (SettingsKeys::nakopaValue(KeyRead, ReadByNumber).toUInt() == ReadByDate)
        ui->radioButtonByDate->setChecked(true);
    else
        ui->radioButtonByNumber->setChecked(true);
}

void ReadPage8_0::cleanupPage()
{
    // Back on the operation page, whose "Обновить" reads the register again.
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, true);
}

int ReadPage8_0::nextId() const
{
    if (ui->radioButtonByDate->isChecked())
        return PageByDate;
    if (ui->radioButtonByNumber->isChecked())
        return PageByNumber;
    // -1 tells QWizard that no page follows.
    return -1;
}

void ReadPage8_0::slotStateChanged(bool)
{
    uint value = 0;
    if (ui->radioButtonByShift->isChecked())
        value = ReadByShift;
    else if (ui->radioButtonByDate->isChecked())
        value = ReadByDate;
    else if (ui->radioButtonByNumber->isChecked())
        value = ReadByNumber;
    // Between the two toggles of one change no button is checked; the second one stores.
    if (value != 0)
        TSettingsSaver::saveOrTell(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication,
                                   {qMakePair(QString::fromLatin1(KeyRead), QVariant(value))},
                                   TSettingsSaver::OnFailure::Wait, this);
}
