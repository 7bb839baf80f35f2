#ifndef TCOMMUNICATIONWIZARD_H
#define TCOMMUNICATIONWIZARD_H

// The connection wizard: interface, for Wi-Fi its address, one register out of a scan, and
// whether to remember the choice. The page stack runs it and reads the results when accepted.

#include "tinterfacethread.h"

#include <QString>
#include <QWizard>

class TSelectCRWizardPage;
class TSetupWiFiWizardPage;
class TSetupWizardPage;
class TStartWizardPage;

class TCommunicationWizard : public QWizard
{
    Q_OBJECT
public:
    enum PageId
    {
        PageStart = 0,
        PageSetupWiFi = 1,
        PageSelectCR = 2,
        PageSetup = 3
    };

    // intInterface names the radio button turned on: 0 RS-232, 1 USB, 2 Ethernet, 3 Wi-Fi.
    TCommunicationWizard(int intInterface, QWidget* parent = nullptr);
    ~TCommunicationWizard() override;

    // The link the device page scans for each interface (not owned).
    void setLink(InterfaceType type, TInterfaceThread* link);

    // RS232, USB, Ethernet or WiFi, by the radio button that is on.
    InterfaceType getTypeInterface() const;
    QString getPort() const;
    QString getDevice() const;
    QString getIdentifier() const;
    bool getSaveSettings() const;

    TStartWizardPage* startPage() const { return pStartPage; }
    TSetupWiFiWizardPage* wifiPage() const { return pWiFiPage; }
    TSelectCRWizardPage* selectPage() const { return pSelectPage; }
    TSetupWizardPage* setupPage() const { return pSetupPage; }

signals:
    void setupInterface(QString qstr0, QString qstr1, QString qstr2, QString qstr3);
    // Just before each scan of the device page: the owner of the links lets go of the one in use
    // and, for Wi-Fi, gives the link the values the Wi-Fi page has just stored.
    void signalBeforeScan(InterfaceType type);

public slots:
    void slotCurrentIdChanged(int intID);

private:
    TStartWizardPage* pStartPage;
    TSetupWiFiWizardPage* pWiFiPage;
    TSelectCRWizardPage* pSelectPage;
    TSetupWizardPage* pSetupPage;
};

#endif // TCOMMUNICATIONWIZARD_H
