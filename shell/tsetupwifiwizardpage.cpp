#include "tsetupwifiwizardpage.h"

#include "ip4validator.h"
#include "tcommunicationwizard.h"
#include "wifithread.h"

#include "settingskeys.h"
#include "tsettingssaver.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHostAddress>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

TSetupWiFiWizardPage::TSetupWiFiWizardPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("TSetupWiFiWizardPage"));
    resize(400, 300);
    setTitle(QStringLiteral("Настройка подключения ККТ"));
    setSubTitle(QStringLiteral("Введите протокол, сетевой адрес и номер порта ККМ."));

    auto* grid = new QGridLayout(this);
    auto* labelProtocol = new QLabel(QStringLiteral("Протокол:"), this);
    labelProtocol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboBoxProtocol = new QComboBox(this);
    comboBoxProtocol->setObjectName(QStringLiteral("comboBoxProtocol"));
    comboBoxProtocol->addItems({QStringLiteral("UDP"), QStringLiteral("TCP")});
    grid->addWidget(labelProtocol, 0, 0);
    grid->addWidget(comboBoxProtocol, 0, 1);

    auto* labelIP = new QLabel(QStringLiteral("IP адрес ККМ:"), this);
    labelIP->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEditIP = new QLineEdit(this);
    lineEditIP->setObjectName(QStringLiteral("lineEditIP"));
    lineEditIP->setValidator(new IP4Validator(lineEditIP));
    auto* labelGap = new QLabel(this);
    auto* labelPort = new QLabel(QStringLiteral("Порт:"), this);
    labelPort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEditPort = new QLineEdit(this);
    lineEditPort->setObjectName(QStringLiteral("lineEditPort"));
    // A port is digits only: a group separator of any locale ("12,345", "12 345") would pass the
    // validator and read as no number.
    auto* portValidator = new QIntValidator(1, 65535, lineEditPort);
    QLocale digits = QLocale::c();
    digits.setNumberOptions(QLocale::RejectGroupSeparator);
    portValidator->setLocale(digits);
    lineEditPort->setValidator(portValidator);
    grid->addWidget(labelIP, 1, 0);
    grid->addWidget(lineEditIP, 1, 1);
    grid->addWidget(labelGap, 1, 2);
    grid->addWidget(labelPort, 1, 3);
    grid->addWidget(lineEditPort, 1, 4);
    grid->setRowStretch(2, 1);

    registerField(QStringLiteral("protocol"), comboBoxProtocol);
    registerField(QStringLiteral("ip*"), lineEditIP);
    registerField(QStringLiteral("port*"), lineEditPort);
}

TSetupWiFiWizardPage::~TSetupWiFiWizardPage() = default;

void TSetupWiFiWizardPage::initializePage()
{
    const SettingsKeys::WiFiParameters stored = SettingsKeys::wifiParameters();
    comboBoxProtocol->setCurrentIndex(int(stored.protocol));
    lineEditIP->setText(QHostAddress(stored.ip).toString());
    lineEditPort->setText(QString::number(stored.port));
}

bool TSetupWiFiWizardPage::isComplete() const
{
    return !lineEditIP->text().isEmpty() && lineEditIP->hasAcceptableInput() &&
           !lineEditPort->text().isEmpty() && lineEditPort->hasAcceptableInput();
}

bool TSetupWiFiWizardPage::validatePage()
{
    // Only a page left with Next gets here: its values are whole and are what the scan uses.
    bool ok = false;
    quint16 port = lineEditPort->text().toUShort(&ok);
    if (!ok)
        port = 0;
    // The scan takes the address from the store, where one that could not be saved still holds
    // for the run: the wizard goes on with it and says once that it is not saved.
    if (!WiFiThread::writeSettings(quint8(comboBoxProtocol->currentIndex()), lineEditIP->text(), port) &&
        TSettingsSaver::takeTelling(QCoreApplication::organizationName(),
                                    QCoreApplication::applicationName()))
        TSettingsSaver::tell(SettingsKeys::writeFailedText(), this);
    return true;
}

int TSetupWiFiWizardPage::nextId() const
{
    return TCommunicationWizard::PageSelectCR;
}
