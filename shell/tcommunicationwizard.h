#ifndef TCOMMUNICATIONWIZARD_H
#define TCOMMUNICATIONWIZARD_H

// The connection wizard: interface, for Wi-Fi its address, one register out of a scan, and
// whether to remember the choice. The page stack runs it and reads the results when accepted.

#include <QString>
#include <QWizard>

class EthernetThread;
class RS232Thread;
class TSelectCRWizardPage;
class TSetupWiFiWizardPage;
class TSetupWizardPage;
class TStartWizardPage;
class USBThread;
class WiFiThread;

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

    void setRS232Thread(RS232Thread* thread);
    void setUSBThread(USBThread* thread);
    void setEthernetThread(EthernetThread* thread);
    void setWiFiThread(WiFiThread* thread);

    // 1 RS-232, 2 USB, 3 Ethernet, 4 Wi-Fi.
    quint8 getTypeInterface() const;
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
    // Just before each scan of the device page.
    void signalBeforeScan();

public slots:
    void slotCurrentIdChanged(int intID);

private:
    TStartWizardPage* pStartPage;
    TSetupWiFiWizardPage* pWiFiPage;
    TSelectCRWizardPage* pSelectPage;
    TSetupWizardPage* pSetupPage;
};

#endif // TCOMMUNICATIONWIZARD_H
