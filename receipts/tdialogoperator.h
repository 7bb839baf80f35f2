#ifndef TDIALOGOPERATOR_H
#define TDIALOGOPERATOR_H

// Asks, before the first goods line, who issues the document and how: the cashier, the
// calculation sign, the taxation system and, on the agent pages, the agent sign and supplier.
// Only what the register's registration allows is offered.

#include "tproviderstore.h"

#include <QDialog>
#include <QString>

class QRadioButton;

namespace Ui
{
class TDialogOperator;
}

class TDialogOperator : public QDialog
{
    Q_OBJECT
public:
    TDialogOperator(quint8 quint8TaxationSystems, bool boolNoRefunds, quint8 quint8AgentSigns,
                    QWidget* parent = nullptr);
    ~TDialogOperator() override;

    QString getOperator() const;
    QString getOperatorINN() const;
    int getCalculationSign() const;
    QString getCalculationSignText() const;
    quint8 getTaxationSystem() const;
    QString getTaxationSystemText() const;
    quint8 getAgentSign() const;
    QString getAgentText() const;
    QString getProviderPhone() const { return qstrProviderPhone; }

public slots:
    void accept() override;
    void slotProviderChanged(int intIndex);

private:
    QList<QRadioButton*> signButtons() const;
    QList<QRadioButton*> taxationButtons() const;
    QList<QRadioButton*> agentButtons() const;
    // The first checked button of the list, -1 for none.
    static int checkedIndex(const QList<QRadioButton*>& buttons);

    Ui::TDialogOperator* ui;
    TProviderStore objProviders;
    QString qstrProviderName;
    QString qstrProviderPhone;
    QString qstrProviderINN;
};

#endif // TDIALOGOPERATOR_H
