/*
 * Lays out the wizard page on which the user picks one of four interfaces, and turns that choice
 * into the next step of the wizard. The radio buttons themselves hold the choice:
 * selectInterface() sets it from outside, nextId() and checkedText() read it back, and the
 * registered fields offer it to the rest of the wizard. No copy is kept, so the readers can't fall
 * out of step with what is on the screen.
 */
#include "tstartwizardpage.h"

#include "tcommunicationwizard.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TStartWizardPage::TStartWizardPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("TStartWizardPage"));
    resize(538, 358);
    setTitle(QStringLiteral("Выбор интерфейса подключения ККТ."));
    setSubTitle(
        QStringLiteral("Включите питание ККТ. Дождитесь окончания распечатки отчёта \"Тестирование\". "));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* groupBox = new QGroupBox(QStringLiteral("Интерфейс"), this);
    groupBox->setObjectName(QStringLiteral("groupBox_3"));
    groupBox->setFlat(true);
    layout->addWidget(groupBox);
    auto* groupLayout = new QVBoxLayout(groupBox);

    // The four buttons share one parent, so exactly one of them is on.
    auto makeButton = [groupBox, groupLayout](const QString& name, const QString& text)
    {
        auto* button = new QRadioButton(text, groupBox);
        button->setObjectName(name);
        groupLayout->addWidget(button);
        return button;
    };
    radioButtonRS232 = makeButton(QStringLiteral("radioButtonRS232"), QStringLiteral("RS-232"));
    radioButtonUSB = makeButton(QStringLiteral("radioButtonUSB"), QStringLiteral("USB"));
    radioButtonEthernet = makeButton(QStringLiteral("radioButtonEthernet"), QStringLiteral("Ethernet"));
    radioButtonWiFi = makeButton(QStringLiteral("radioButtonWiFi"), QStringLiteral("Wi-Fi"));
    // One button is on from the start, so nextId() and checkedText() have a choice to read before
    // the user touches anything.
    radioButtonRS232->setChecked(true);

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("label_13"));
    layout->addWidget(label);
    layout->addStretch();

    setTabOrder(radioButtonRS232, radioButtonUSB);
    setTabOrder(radioButtonUSB, radioButtonEthernet);
    setTabOrder(radioButtonEthernet, radioButtonWiFi);

    // A radio button's field is its checked state, so with USB chosen field("USB") is true and the
    // other three are false.
    registerField(QStringLiteral("RS232"), radioButtonRS232);
    registerField(QStringLiteral("USB"), radioButtonUSB);
    registerField(QStringLiteral("Ethernet"), radioButtonEthernet);
    registerField(QStringLiteral("Wi-Fi"), radioButtonWiFi);
}

TStartWizardPage::~TStartWizardPage() = default;

int TStartWizardPage::nextId() const
{
    // Only Wi-Fi goes through a set-up page first; the other three lead straight to PageSelectCR.
    return radioButtonWiFi->isChecked() ? TCommunicationWizard::PageSetupWiFi
                                        : TCommunicationWizard::PageSelectCR;
}

// Checking one button clears the others, so no case has to uncheck anything.
void TStartWizardPage::selectInterface(int index)
{
    switch (index)
    {
    case 1:
        radioButtonUSB->setChecked(true);
        break;
    case 2:
        radioButtonEthernet->setChecked(true);
        break;
    case 3:
        radioButtonWiFi->setChecked(true);
        break;
    default:
        radioButtonRS232->setChecked(true);
        break;
    }
}

QString TStartWizardPage::checkedText() const
{
    for (QRadioButton* button : {radioButtonRS232, radioButtonUSB, radioButtonEthernet, radioButtonWiFi})
        if (button->isChecked())
            return button->text();
    return QString();
}
