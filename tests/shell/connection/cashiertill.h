#ifndef CASHIERTILL_H
#define CASHIERTILL_H

// A receipt or correction page of the real page stack, joined to the register simulator and
// driven as a cashier drives it: the page's task-panel item, then the goods, service and payment
// dialogs and the page's buttons. The register has an open shift and the taxation systems 0x06;
// it holds a place but no address, so only the address comes from the settings. The people,
// suppliers and services below are the ones every such test uses.

#include "../../receipts/dialogdriver.h"
#include "../receipttags.h"
#include "programstore.h"
#include "stackregsim.h"

#include "tdialogagentproduct.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tproviderstore.h"
#include "trequestlock.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace till
{

const QString Cashier = QStringLiteral("Петрова А.В.");
const QString CashierINN = QStringLiteral("500100732259");
// The second supplier, the one the cashier chooses.
const QString SupplierINN = QStringLiteral("7707083893");
const QString SupplierPhone = QStringLiteral("+74952223344");
const QString Bread = QStringLiteral("Хлеб ржаной");

struct Service
{
    QString name;
    double price;
    const char* priceBytes;
};
const Service Water{QStringLiteral("Оплата водоснабжения"), 150.00, "983A"};
const Service Phone{QStringLiteral("Оплата связи"), 25.50, "F609"};
const Service Transfer{QStringLiteral("Перевод на карту"), 10.10, "F203"};
const Service Power{QStringLiteral("Доверенность на оплату"), 0.20, "14"};

// Two loaves of bread, VAT 10%, full payment, as the register receives them.
inline QByteArray breadLine()
{
    return text(1030, Bread) + hex(1079, "2927") + hex(1023, "03D007") + hex(901, "01") + hex(1212, "01") +
           text(1197, "шт") + hex(1214, "04");
}

inline void fillBread(TDialogProduct* dialog)
{
    field<QComboBox>(dialog, "comboBoxTaxGroup")->setCurrentIndex(1);
    typeInto(field<QLineEdit>(dialog, "lineEditName"), Bread);
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), 2.0);
    typeInto(field<QLineEdit>(dialog, "lineEditUnitQuantity"), "шт");
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), 100.25);
    field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
    press(dialog, QDialogButtonBox::Ok);
}

// A service as the register receives it: VAT 10%, subject "service", full payment.
inline QByteArray serviceLine(const Service& service)
{
    return text(1030, service.name) + hex(1079, service.priceBytes) + hex(1023, "03E803") + hex(901, "01") +
           hex(1212, "04") + hex(1214, "04") + text(1226, SupplierINN);
}

// The settings every test starts from: the shop's address and place, and two suppliers.
inline bool seedStore()
{
    store().clear();
    store().setValue("Update", 1);
    store().setValue("Address1", QStringLiteral("ул. Садовая, 7"));
    store().setValue("Place1", QStringLiteral("Киоск"));
    TProviderStore suppliers;
    suppliers = QList<TProvider>{TProvider(QStringLiteral("ООО Водоканал"), "7701234567", "+74950001122"),
                                 TProvider(QStringLiteral("ПАО Связь"), SupplierINN, SupplierPhone)};
    return suppliers.save(true);
}

// The multi-agent sale both multi-agent pages make: a transfer by a bank payment agent (agent
// index 0) and an attorney's service (index 4), the bank's operator from the settings.
inline QByteArray multiAgentLines(const QString& operation)
{
    const QByteArray supplier =
        item(1224, text(1171, SupplierPhone) + text(1225, QStringLiteral("ПАО Связь"))) +
        text(1226, SupplierINN);
    const QByteArray bank =
        item(1223, text(1075, "+74953330022") + text(1044, operation) + text(1073, "+79035550011") +
                       text(1026, QStringLiteral("АО Перевод")) +
                       text(1005, QStringLiteral("Москва, ул. Тверская, 1")) + text(1016, "7702070139"));
    auto line = [](const Service& service, const char* sign)
    {
        return text(1030, service.name) + hex(1079, service.priceBytes) + hex(1023, "03E803") +
               hex(901, "01") + hex(1212, "04") + hex(1214, "04") + hex(1222, sign);
    };
    return item(1059, line(Transfer, "01") + bank + supplier) + item(1059, line(Power, "10") + supplier);
}
} // namespace till

struct CashierTill : StackRegsim
{
    int pageIndex;
    QString itemText;
    QWidget* page = nullptr;
    TRequestLock* lock = nullptr;

    CashierTill(Wire wire, int index, const QString& item, quint8 agentKinds)
        : StackRegsim(wire), pageIndex(index), itemText(item)
    {
        sim->modifyState(
            [agentKinds](regsim::RegisterState& s)
            {
                s.shiftOpen = true;
                s.shiftNumber = 1;
                s.taxSystems = 0x06;
                s.agentKinds = agentKinds;
            });
        sim->setParameter(208, QByteArray());
    }

    // Joins the stack and finds the page's request lock, trying each of the page types given.
    template <typename... Forms> bool joinPage()
    {
        if (!StackRegsim::join())
            return false;
        page = stack->page(pageIndex);
        (findLock<Forms>(), ...);
        return lock != nullptr;
    }
    void setting(const char* name, const QString& value)
    {
        field<QLineEdit>(stack->getProgramSettingsPage(), name)->setText(value);
    }
    void addBread()
    {
        whenModal<TDialogProduct>(till::fillBread);
        field<QPushButton>(page, "pushButtonProduct")->click();
    }
    // A service from the second supplier; with an agent index, its agent kind and operation.
    void addService(const till::Service& service, int agentIndex = -1, const QString& operation = QString())
    {
        whenModal<TDialogAgentProduct>(
            [service, agentIndex, operation](TDialogAgentProduct* dialog)
            {
                if (agentIndex >= 0)
                {
                    field<QComboBox>(dialog, "comboBoxFlagAgent")->setCurrentIndex(agentIndex);
                    field<QLineEdit>(dialog, "lineEditAgentOperation")->setText(operation);
                }
                field<QComboBox>(dialog, "comboBoxTaxGroup")->setCurrentIndex(1);
                typeInto(field<QLineEdit>(dialog, "lineEditName"), service.name);
                typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), service.price);
                field<QComboBox>(dialog, "comboBoxFlagProduct")->setCurrentIndex(3);
                field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
                field<QComboBox>(dialog, "comboBoxProvider")->setCurrentIndex(1);
                press(dialog, QDialogButtonBox::Ok);
            });
        field<QPushButton>(page, "pushButtonProduct")->click();
    }
    void pay(double cash, const QString& buyer = QString(), const QString& buyerINN = QString())
    {
        whenModal<TDialogPayment>(
            [cash, buyer, buyerINN](TDialogPayment* dialog)
            {
                typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash"), cash);
                if (!buyer.isEmpty())
                    typeInto(field<QLineEdit>(dialog, "lineEditBuyer"), buyer);
                if (!buyerINN.isEmpty())
                    typeInto(field<QLineEdit>(dialog, "lineEditBuyerINN"), buyerINN);
                press(dialog, QDialogButtonBox::Ok);
            });
        field<QPushButton>(page, "pushButtonPayment")->click();
    }
    // The register has answered and the page has its buttons back.
    bool settled()
    {
        return QTest::qWaitFor([this]() { return idle() && !lock->isLocked(); }, 10000);
    }

    // The bank's operator of the multi-agent sale, in the settings.
    void setBankOperator()
    {
        setting("lineEditAgentPhone", "+79035550011");
        setting("lineEditOperatorPhone", "+74953330022");
        setting("lineEditOperatorName", QStringLiteral("АО Перевод"));
        setting("lineEditOperatorAddress", QStringLiteral("Москва, ул. Тверская, 1"));
        setting("lineEditOperatorINN", "7702070139");
    }
    // The buyer and buyer's INN the payment dialog starts with; the dialog is then cancelled.
    QStringList buyerOffered()
    {
        QStringList offered;
        whenModal<TDialogPayment>(
            [&offered](TDialogPayment* dialog)
            {
                offered << field<QLineEdit>(dialog, "lineEditBuyer")->text()
                        << field<QLineEdit>(dialog, "lineEditBuyerINN")->text();
                dialog->reject();
            });
        field<QPushButton>(page, "pushButtonPayment")->click();
        return offered;
    }

private:
    template <typename Form> void findLock()
    {
        if (auto* form = qobject_cast<Form*>(page))
            lock = form->requestLock();
    }
};

#endif // CASHIERTILL_H
