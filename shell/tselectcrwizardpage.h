#ifndef TSELECTCRWIZARDPAGE_H
#define TSELECTCRWIZARDPAGE_H

// Device page of the connection wizard: scans the chosen interface on every entry and lists
// what it found, one register a row. Next needs a selected row.

#include <QWizardPage>

class EthernetThread;
class QTableWidget;
class RS232Thread;
class TInterfaceThread;
class USBThread;
class WiFiThread;

class TSelectCRWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TSelectCRWizardPage(QWidget* parent = nullptr);
    ~TSelectCRWizardPage() override;

    void setRS232Thread(RS232Thread* thread) { pRS232Thread = thread; }
    void setUSBThread(USBThread* thread) { pUSBThread = thread; }
    void setEthernetThread(EthernetThread* thread) { pEthernetThread = thread; }
    void setWiFiThread(WiFiThread* thread) { pWiFiThread = thread; }

    void initializePage() override;
    void cleanupPage() override;
    bool isComplete() const override;
    // Going on needs a selected row: the summary is made of its cells.
    bool validatePage() override;
    int nextId() const override;

    // Whether the last scan found a register.
    bool foundDevices() const { return intNextPageId >= 0; }
    // Port, equipment and identifier of the selected row; false when no row is selected.
    bool selectedDevice(QString& port, QString& equipment, QString& identifier) const;
    QTableWidget* table() const { return tableWidgetSelectCR; }

signals:
    // Just before a scan: the owner of the links lets go of the one in use.
    void signalBeforeScan();

public slots:
    void slotRefreshButtonClicked(int which);

private:
    TInterfaceThread* chosenThread();

    QTableWidget* tableWidgetSelectCR;
    RS232Thread* pRS232Thread = nullptr;
    USBThread* pUSBThread = nullptr;
    EthernetThread* pEthernetThread = nullptr;
    WiFiThread* pWiFiThread = nullptr;
    int intCountStrings = 0;
    int intNextPageId = -1;
};

#endif // TSELECTCRWIZARDPAGE_H
