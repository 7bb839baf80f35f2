/*
 * Collects the user, address and place texts, six lines each, and demands address and place only
 * where the work modes chosen earlier call for them. withoutAddress reads those choices from the
 * wizard's fields; initializePage uses it to show or hide the lines, and isComplete to decide what
 * must be filled. Text comes in from the shared record, and each edit makes the wizard ask
 * isComplete again.
 */
#include "registrationpage5_2.h"

#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_2.h"

#include <QAbstractButton>
#include <QWizard>

namespace
{
// A line of spaces counts as filled, because the text is not trimmed.
bool anyFilled(const QList<QLineEdit*>& lines)
{
    for (const QLineEdit* line : lines)
        if (!line->text().isEmpty())
            return true;
    return false;
}
} // namespace

RegistrationPage5_2::RegistrationPage5_2(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_2), pWizard(wizard)
{
    ui->setupUi(this);
    for (QLineEdit* line : userLines() + addressLines() + placeLines())
    {
        registerField(line->objectName(), line);
        connect(line, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
}

RegistrationPage5_2::~RegistrationPage5_2()
{
    delete ui;
}

// The order matters: initializePage pairs the lines with the record's values by index, so index 0
// must be the first line in both lists.
QList<QLineEdit*> RegistrationPage5_2::userLines() const
{
    return {ui->lineEditUser1, ui->lineEditUser2, ui->lineEditUser3,
            ui->lineEditUser4, ui->lineEditUser5, ui->lineEditUser6};
}

QList<QLineEdit*> RegistrationPage5_2::addressLines() const
{
    return {ui->lineEditAddress1, ui->lineEditAddress2, ui->lineEditAddress3,
            ui->lineEditAddress4, ui->lineEditAddress5, ui->lineEditAddress6};
}

QList<QLineEdit*> RegistrationPage5_2::placeLines() const
{
    return {ui->lineEditPlace1, ui->lineEditPlace2, ui->lineEditPlace3,
            ui->lineEditPlace4, ui->lineEditPlace5, ui->lineEditPlace6};
}

// Asked afresh on each call, so a mode changed on the earlier page counts at once. A field that is
// not registered reads as false, which makes the address required.
bool RegistrationPage5_2::withoutAddress() const
{
    // Several devices count only together with automatic mode.
    return (field(QStringLiteral("checkBoxAutomatMode")).toBool() &&
            field(QStringLiteral("checkBoxSeveralAutomates")).toBool()) ||
           field(QStringLiteral("checkBoxMobileTraiding")).toBool();
}

void RegistrationPage5_2::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);

    const TRegistrationParameters& record = pWizard->registrationParameters();
    // setText() cuts a longer value to the line's 40 characters.
    const QStringList users = {record.user1(), record.user2(), record.user3(),
                               record.user4(), record.user5(), record.user6()};
    const QStringList addresses = {record.address1(), record.address2(), record.address3(),
                                   record.address4(), record.address5(), record.address6()};
    const QStringList places = {record.place1(), record.place2(), record.place3(),
                                record.place4(), record.place5(), record.place6()};
    // Six is the length of each of the lists; at() has no fallback for an index beyond the end.
    for (int i = 0; i < 6; ++i)
    {
        userLines().at(i)->setText(users.at(i));
        addressLines().at(i)->setText(addresses.at(i));
        placeLines().at(i)->setText(places.at(i));
    }

    // Hidden lines keep their text; the summary leaves them out of the record.
    const bool visible = !withoutAddress();
    ui->groupBoxAddress->setVisible(visible);
    for (QLineEdit* line : addressLines())
        line->setVisible(visible);
    ui->groupBoxPlace->setVisible(visible);
    for (QLineEdit* line : placeLines())
        line->setVisible(visible);
}

bool RegistrationPage5_2::isComplete() const
{
    if (!anyFilled(userLines()))
        return false;
    // Must come before the address test, or the user would be held up by empty lines that are
    // hidden.
    if (withoutAddress())
        return true;
    return anyFilled(addressLines()) && anyFilled(placeLines());
}

// Going back to change only the work modes can alter what is required while every text stays the
// same. No textChanged is emitted then, so Next is set directly whenever the page appears.
void RegistrationPage5_2::showEvent(QShowEvent* event)
{
    QWizardPage::showEvent(event);
    if (QWizard* w = wizard())
        if (QAbstractButton* next = w->button(QWizard::NextButton))
            next->setEnabled(isComplete());
}
