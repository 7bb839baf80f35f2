/*
 * Lays out a closing summary of four value labels and a check box, and hands the box's state to
 * the wizard as the field "saveSettings". The labels are empty until slotDisplayInterface fills
 * them, and the text getters read those same labels back, so no second copy of the strings has to
 * be kept in step.
 */
#include "tsetupwizardpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

TSetupWizardPage::TSetupWizardPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("TSetupWizardPage"));
    resize(476, 301);
    setTitle(QStringLiteral("Настройка интерфейса завершена."));
    setSubTitle(QStringLiteral("Для подключения оборудования нажмите кнопку \"Завершить\"."));

    auto* grid = new QGridLayout(this);
    auto addRow = [this, grid](int row, const QString& caption, const QString& name)
    {
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setObjectName(name);
        // The register's own strings: shown as they are, never as markup.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        return value;
    };
    labelInterface = addRow(0, QStringLiteral("Интерфейс:"), QStringLiteral("labelInterface"));
    labelPort = addRow(1, QStringLiteral("Порт:"), QStringLiteral("labelPort"));
    labelDevice = addRow(2, QStringLiteral("Устройство:"), QStringLiteral("labelDevice"));
    labelDeviceID = addRow(3, QStringLiteral("Идентификатор:"), QStringLiteral("labelDeviceID"));
    grid->setColumnStretch(1, 1);

    checkBoxSave = new QCheckBox(QStringLiteral("Сохранить настройки подключения ККМ"), this);
    checkBoxSave->setObjectName(QStringLiteral("checkBoxSave"));
    checkBoxSave->setChecked(true);
    grid->addWidget(checkBoxSave, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    // The name has no asterisk, so an unchecked box does not hold back Finish; the field reads as
    // the box's checked state.
    registerField(QStringLiteral("saveSettings"), checkBoxSave);
}

TSetupWizardPage::~TSetupWizardPage() = default;

int TSetupWizardPage::nextId() const
{
    // -1 makes this a final page, with Finish in place of Next, whatever page ids are registered
    // after it.
    return -1;
}

QString TSetupWizardPage::interfaceText() const
{
    return labelInterface->text();
}

QString TSetupWizardPage::portText() const
{
    return labelPort->text();
}

QString TSetupWizardPage::deviceText() const
{
    return labelDevice->text();
}

QString TSetupWizardPage::identifierText() const
{
    return labelDeviceID->text();
}

// The arguments are interface, port, device and identifier, in that order. All four rows are
// replaced on each call, so an empty string blanks its row.
void TSetupWizardPage::slotDisplayInterface(QString qstr0, QString qstr1, QString qstr2, QString qstr3)
{
    labelInterface->setText(qstr0);
    labelPort->setText(qstr1);
    labelDevice->setText(qstr2);
    labelDeviceID->setText(qstr3);
}
