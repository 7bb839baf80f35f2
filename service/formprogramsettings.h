#ifndef FORMPROGRAMSETTINGS_H
#define FORMPROGRAMSETTINGS_H

#include "tbasewidget.h"

#include <QString>
#include <functional>

class QDialog;

namespace Ui
{
class FormProgramSettings;
}

// The program's own settings, as opposed to the register's. The page owns these keys of the
// per-user store: their names, types and defaults are the contract with every other reader.
// Each change of a widget is stored at once; there is no Save step.
class FormProgramSettings : public TBaseWidget
{
    Q_OBJECT

public:
    // Builds the supplier list dialog for the suppliers button; the receipts part provides it.
    using ProvidersDialogFactory = std::function<QDialog*(QWidget* parent)>;
    // Asks the user for a folder: (parent, title, start folder) -> chosen folder, empty if cancelled.
    using DirectoryChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit FormProgramSettings(QWidget* parent = nullptr);
    ~FormProgramSettings() override;

    static int getInspectorMode();
    static int getPortionPrintSales();
    static int getLastDocumentEGAIS();
    static int getInvoice();
    static int getSalesSlip();
    static int getPrinter();
    static int getOperator();
    static int getUpdateMode();
    static QString getDataFolder();
    static void setInspectorMode(int intState);
    static void setPortionPrintSales(int intState);
    static void setLastDocumentEGAIS(int intState);
    static void setInvoice(int intState);
    static void setSalesSlip(int intState);
    static void setPrinter(int intState);
    static void setUpdateMode(int intMode);
    static void setDataFolder(QString qstrFolder);

    // Set once by the program before the pages are built; without it the button stays disabled.
    static void setProvidersDialogFactory(ProvidersDialogFactory factory);
    // Replaces the platform folder dialog (tests); an empty chooser restores it.
    static void setDirectoryChooser(DirectoryChooser chooser);

    void updatePage(int intState);

    // Requisites for fiscal documents: the current texts of the edits, not the store.
    QString getAddressBlock() const;
    QString getPlaceText() const;
    QString getAutomat() const;
    QString getBAPhone() const;
    QString getBOPhone() const;
    QString getBOName() const;
    QString getBOAddress() const;
    QString getBOINN() const;
    QString getBSPhone() const;
    QString getBSOPhone() const;
    QString getBSOName() const;
    QString getBSOAddress() const;
    QString getBSOINN() const;
    QString getPPhone() const;
    QString getPOPhone() const;
    QString getPSPhone() const;
    QString getPSOPhone() const;

signals:
    void signalInspectorMode(int intState);

public slots:
    void slotProgramSettings();
    void slotInspectorModeChanged(int intState);
    void slotPortionPrintSalesChanged(int intState);
    void slotPrintRequisiteInvoiceChanged(int intState);
    void slotPrintRequisiteSalesSlipChanged(int intState);
    void slotPrintReceiptToggle(bool bln);
    void slotPrintSlipToggle(bool bln);
    void slotLastDocumentEGAISChanged(int intState);
    void slotSelectPath();
    void slotSaveSettings(QString qstr);
    void slotUpdateModeChanged(int intIndex);
    void slotProviders();
    void slotSaveAddress1(QString qstr);
    void slotSaveAddress2(QString qstr);
    void slotSaveAddress3(QString qstr);
    void slotSaveAddress4(QString qstr);
    void slotSaveAddress5(QString qstr);
    void slotSaveAddress6(QString qstr);
    void slotSavePlace1(QString qstr);
    void slotSavePlace2(QString qstr);
    void slotSavePlace3(QString qstr);
    void slotSavePlace4(QString qstr);
    void slotSavePlace5(QString qstr);
    void slotSavePlace6(QString qstr);
    void slotSaveAutomat(QString qstr);
    void slotSaveBankAgentPhone(QString qstr);
    void slotSaveBankOperatorPhone(QString qstr);
    void slotSaveBankOperatorName(QString qstr);
    void slotSaveBankOperatorINN(QString qstr);
    void slotSaveBankOperatorAddress(QString qstr);
    void slotSaveBankSubAgentPhone(QString qstr);
    void slotSaveBankSubOperatorPhone(QString qstr);
    void slotSaveBankSubOperatorName(QString qstr);
    void slotSaveBankSubOperatorINN(QString qstr);
    void slotSaveBankSubOperatorAddress(QString qstr);
    void slotSavePayAgentPhone(QString qstr);
    void slotSavePayOperatorPhone(QString qstr);
    void slotSavePaySubAgentPhone(QString qstr);
    void slotSavePaySubOperatorPhone(QString qstr);

private:
    void loadTexts();
    void connectWidgets();
    void alignRowLabels();

    Ui::FormProgramSettings* ui;
};

#endif // FORMPROGRAMSETTINGS_H
