#ifndef TDIALOGAGENTPRODUCT_H
#define TDIALOGAGENTPRODUCT_H

// One service line of an agent receipt: VAT rate, subject, name, price and payment method, the
// agent kind with its operation, and the supplier. It checks that the program settings hold the
// requisites of the chosen agent kind and that the supplier has name, phone and INN, and builds
// the line with quantity 1.

#include "lsreceipt.h"
#include "tproviderstore.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class FormProgramSettings;

namespace Ui
{
class TDialogAgentProduct;
}

class TDialogAgentProduct : public QDialog
{
    Q_OBJECT
public:
    // The computer's clock, read once when the dialog is built (tests set another).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // settings: the program settings page whose current fields hold the agent requisites; the
    // page stack hands them on through the document requisites, which the dialog reads at the
    // moment it builds the line. With showAgent false (a receipt of one agent kind) the line
    // carries no agent requisites, so none is read or required.
    TDialogAgentProduct(FormProgramSettings* settings, bool showAgent, bool showProvider,
                        QWidget* parent = nullptr);
    ~TDialogAgentProduct() override;

    // Fills objGoods with the line. True when a check failed: its message has been shown and
    // objGoods is untouched.
    bool getGoods(LS::TGoods& objGoods);

public slots:
    void slotFlagPaymentChanged(int intIndex);
    void slotAccepted();
    void slotFlagAgentChanged(int intIndex);
    void slotProviderChanged(int intIndex);

private:
    // False, with the message shown, when the requisite is empty.
    bool take(QString& qstrField, const QString& qstrValue, const char* pMessage);
    bool takeAgentRequisites();

    Ui::TDialogAgentProduct* ui;
    LS::TGoods objWorkGoods;
    FormProgramSettings* pSettings;
    TProviderStore objProviders;
    QString qstrProviderName;
    QString qstrProviderPhone;
    QString qstrProviderINN;
    bool boolShowAgent;
};

#endif // TDIALOGAGENTPRODUCT_H
