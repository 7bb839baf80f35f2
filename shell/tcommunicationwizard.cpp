/*
 * Builds the four-page connection wizard and passes data between its pages, which do not talk to
 * each other here. The start page gives the interface's text and the device page the selected
 * register; both go to the summary page through setupInterface when that page is shown. The result
 * getters then ask the device and summary pages, and the save choice is a wizard field. Page
 * changes also decide which buttons are visible.
 */
#include "tcommunicationwizard.h"

#include "tselectcrwizardpage.h"
#include "tsetupwifiwizardpage.h"
#include "tsetupwizardpage.h"
#include "tstartwizardpage.h"

#include <QAbstractButton>
#include <QVariant>

TCommunicationWizard::TCommunicationWizard(int intInterface, QWidget* parent)
    : QWizard(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("TCommunicationWizard"));
    setWindowTitle(QStringLiteral("Настройка интерфейса подключения ККТ"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(600, 440);
    setMaximumSize(600, 440);
    resize(600, 440);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWizardStyle(QWizard::ClassicStyle);
    setTitleFormat(Qt::AutoText);
    setSubTitleFormat(Qt::AutoText);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Обновить"));

    pStartPage = new TStartWizardPage(this);
    pWiFiPage = new TSetupWiFiWizardPage(this);
    pSelectPage = new TSelectCRWizardPage(this);
    pSetupPage = new TSetupWizardPage(this);
    setPage(PageStart, pStartPage);
    setPage(PageSetupWiFi, pWiFiPage);
    setPage(PageSelectCR, pSelectPage);
    setPage(PageSetup, pSetupPage);
    setStartId(PageStart);
    // The index is one less than the InterfaceType value: USB, 2 there, arrives as 1.
    pStartPage->selectInterface(intInterface);

    connect(this, &QWizard::customButtonClicked, pSelectPage, &TSelectCRWizardPage::slotRefreshButtonClicked);
    connect(this, &TCommunicationWizard::setupInterface, pSetupPage, &TSetupWizardPage::slotDisplayInterface);
    connect(this, &QWizard::currentIdChanged, this, &TCommunicationWizard::slotCurrentIdChanged);
    // Direct, so the receiver runs inside the page's own emit and can still call holdScan() before
    // the scan goes ahead.
    connect(pSelectPage, &TSelectCRWizardPage::signalBeforeScan, this,
            &TCommunicationWizard::signalBeforeScan, Qt::DirectConnection);
    // The device page's list comes after the page is shown: its button rule is applied again.
    connect(pSelectPage, &TSelectCRWizardPage::signalSearchFinished, this,
            [this]()
            {
                // A search may finish after the person has left the device page; applying its rule
                // then would show the refresh button on another page.
                if (currentId() == PageSelectCR)
                    slotCurrentIdChanged(PageSelectCR);
            });
}

TCommunicationWizard::~TCommunicationWizard() = default;

void TCommunicationWizard::setLink(InterfaceType type, TInterfaceThread* link)
{
    pSelectPage->setLink(type, link);
}

InterfaceType TCommunicationWizard::getTypeInterface() const
{
    return pSelectPage->chosenType();
}

QString TCommunicationWizard::getPort() const
{
    // Asked of the page itself, so the caller must read the results before deleting the wizard.
    return pSetupPage->portText();
}

QString TCommunicationWizard::getDevice() const
{
    return pSetupPage->deviceText();
}

QString TCommunicationWizard::getIdentifier() const
{
    return pSetupPage->identifierText();
}

bool TCommunicationWizard::getSaveSettings() const
{
    // The name must match the one a page registered: QWizard returns an invalid value for an
    // unknown field, which reads as false.
    return field(QStringLiteral("saveSettings")).toBool();
}

void TCommunicationWizard::slotCurrentIdChanged(int intID)
{
    // "Обновить" belongs to the device page only.
    setOption(QWizard::HaveCustomButton1, intID == PageSelectCR);
    switch (intID)
    {
    case PageSetupWiFi:
        button(QWizard::BackButton)->setVisible(true);
        button(QWizard::NextButton)->setVisible(true);
        button(QWizard::FinishButton)->setVisible(false);
        break;
    case PageSelectCR:
        // Runs when the page is shown and again when a search ends; it only hides Finish, and with
        // devices found leaves the button as QWizard set it.
        if (!pSelectPage->foundDevices())
            button(QWizard::FinishButton)->setVisible(false);
        break;
    case PageSetup:
    {
        QString port;
        QString equipment;
        QString identifier;
        // Next is only enabled with a row selected; without one the summary stays empty.
        pSelectPage->selectedDevice(port, equipment, identifier);
        // Emitted on each arrival at the summary, so going back and choosing another register
        // refreshes it.
        emit setupInterface(pStartPage->checkedText(), port, equipment, identifier);
        break;
    }
    default:
        break;
    }
}
