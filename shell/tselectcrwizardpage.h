#ifndef TSELECTCRWIZARDPAGE_H
#define TSELECTCRWIZARDPAGE_H

// Device page of the connection wizard: scans the chosen interface on every entry and lists
// what it found, one register a row. The scan runs on the link's own thread while a busy bar
// and the place being probed show; a scan that found nothing says so. Next needs a selected row.

#include "tinterfacethread.h"

#include <QWizardPage>

class QLabel;
class QProgressBar;
class QTableWidget;

class TSelectCRWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TSelectCRWizardPage(QWidget* parent = nullptr);
    ~TSelectCRWizardPage() override;

    // The link scanned for an interface (not owned).
    void setLink(InterfaceType type, TInterfaceThread* link);
    // The interface of the start page's radio button that is on.
    InterfaceType chosenType() const;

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
    // What the page says under the list: the place being probed, or that nothing was found.
    QString statusText() const;
    // Called during signalBeforeScan: the scan of this entry starts at resumeScan, the busy bar
    // showing meanwhile (the owner lets go of the link in use first).
    void holdScan() { boolScanHeld = true; }
    void resumeScan();
    // Whether the scan of this entry is still under way (or held).
    bool isSearching() const { return pSearching != nullptr; }
    // Tells the link to end the scan of this entry within its current wait (the page left, the
    // wizard closed); its list is not for this page any more.
    void giveUpSearch();

signals:
    // Just before a scan: the owner of the links lets go of the one in use and prepares this one.
    void signalBeforeScan(InterfaceType type);
    // The scan of this entry is over and its list shown.
    void signalSearchFinished();

public slots:
    void slotRefreshButtonClicked(int which);

private:
    void searchDone(TInterfaceThread* link, int count);
    void probing(TInterfaceThread* link, const QString& qstrWhere, int intNumber, int intCount);
    void setStatus(const QString& qstrText);
    void setRefreshEnabled(bool enabled);

    QTableWidget* tableWidgetSelectCR;
    QProgressBar* progressSearch;
    QLabel* labelStatus;
    // The link whose scan this entry waits for.
    TInterfaceThread* pSearching = nullptr;
    // By interface type: RS-232, USB, Ethernet, Wi-Fi at 1 to 4.
    TInterfaceThread* apLinks[5] = {};
    bool boolScanHeld = false;
    bool boolWatchingWizard = false;
    int intCountStrings = 0;
    int intNextPageId = -1;
};

#endif // TSELECTCRWIZARDPAGE_H
