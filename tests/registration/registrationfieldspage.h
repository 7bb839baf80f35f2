#ifndef REGISTRATIONFIELDSPAGE_H
#define REGISTRATIONFIELDSPAGE_H

// Stands in for the registration pages: registers the wizard fields that the sending page reads
// (check boxes and line edits of the same names) so that a test fills them with setField, and
// leads on to the page the test names.

#include <QCheckBox>
#include <QLineEdit>
#include <QVariantMap>
#include <QWizard>
#include <QWizardPage>

#include <functional>

class RegistrationFieldsPage : public QWizardPage
{
public:
    static QStringList checkBoxes()
    {
        return {QStringLiteral("checkBoxReplaceFN"),
                QStringLiteral("checkBoxReplaceOFD"),
                QStringLiteral("checkBoxChangeUserRecvizit"),
                QStringLiteral("checkBoxChangeSetup"),
                QStringLiteral("checkBoxBaseTax"),
                QStringLiteral("checkBoxSimplifiedTaxIncome"),
                QStringLiteral("checkBoxSimplifiedTaxIncomeMinusExpenses"),
                QStringLiteral("checkBoxSingleTax"),
                QStringLiteral("checkBoxSingleTaxAgricurtual"),
                QStringLiteral("checkBoxPatentTax"),
                QStringLiteral("checkBoxCryptoMode"),
                QStringLiteral("checkBoxOfflineMode"),
                QStringLiteral("checkBoxAutomatMode"),
                QStringLiteral("checkBoxUseServiceSectorMode"),
                QStringLiteral("checkBoxBSOMode"),
                QStringLiteral("checkBoxInternetMode"),
                QStringLiteral("checkBoxSeveralAutomates"),
                QStringLiteral("checkBoxMobileTraiding"),
                QStringLiteral("checkBoxSaleOfExcisableGoods"),
                QStringLiteral("checkBoxFlagOfGambling"),
                QStringLiteral("checkBoxFlagOfLottery"),
                QStringLiteral("checkBoxBankPayAgent"),
                QStringLiteral("checkBoxBankPaySubAgent"),
                QStringLiteral("checkBoxPayAgent"),
                QStringLiteral("checkBoxPaySubAgent"),
                QStringLiteral("checkBoxProcurator"),
                QStringLiteral("checkBoxCommissionAgent"),
                QStringLiteral("checkBoxAgent")};
    }
    static QStringList lineEdits()
    {
        QStringList names = {QStringLiteral("lineEditAutomatNumber"), QStringLiteral("lineEditRN"),
                             QStringLiteral("lineEditINN"),           QStringLiteral("lineEditNumberCR"),
                             QStringLiteral("lineEditSiteFNS"),       QStringLiteral("lineEditINNOFD"),
                             QStringLiteral("lineEditNameOFD"),       QStringLiteral("lineEditEmail"),
                             QStringLiteral("lineEditOperatorINN")};
        for (int i = 1; i <= 6; ++i)
            names << QStringLiteral("lineEditUser%1").arg(i) << QStringLiteral("lineEditAddress%1").arg(i)
                  << QStringLiteral("lineEditPlace%1").arg(i);
        for (int i = 1; i <= 4; ++i)
            names << QStringLiteral("lineEditOperator%1").arg(i);
        return names;
    }

    // withFields: this page holds the fields (one page of a wizard does); withOperation: also the
    // operation page's choice of a registration, for a wizard without that page.
    RegistrationFieldsPage(bool withFields, bool withOperation, std::function<int()> next)
        : nextPage(std::move(next))
    {
        // The widgets stay out of sight and out of any layout: the wizard keeps the size of its
        // own pages.
        if (withOperation)
            addCheckBox(QStringLiteral("radioButtonRegistration"));
        if (!withFields)
            return;
        for (const QString& name : checkBoxes())
            addCheckBox(name);
        for (const QString& name : lineEdits())
        {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(name);
            edit->hide();
            registerField(name, edit);
        }
    }

    int nextId() const override { return nextPage(); }

    // Every field back to unset and empty.
    static void clearFields(QWizard* wizard)
    {
        for (const QString& name : checkBoxes())
            wizard->setField(name, false);
        for (const QString& name : lineEdits())
            wizard->setField(name, QString());
    }

    // nakopa's registration pages 4 to 11 stood in for: page 4 holds the fields and leads to 6
    // for a registration, else through 5; 6 leads to the sending page 12.
    static void standIn(QWizard* w)
    {
        for (int id = 4; id <= 11; ++id)
        {
            QWizardPage* old = w->page(id);
            w->removePage(id);
            delete old;
        }
        w->setPage(4, new RegistrationFieldsPage(
                          true, false, [w] { return w->field("radioButtonRegistration").toBool() ? 6 : 5; }));
        w->setPage(5, new RegistrationFieldsPage(false, false, [] { return 6; }));
        w->setPage(6, new RegistrationFieldsPage(false, false, [] { return 12; }));
    }

    // What a registration of the register with factory number sampleNumberCR() is typed with: a
    // registration number that holds for its INN and that number.
    static QString sampleRN() { return QStringLiteral("0000000001010354"); }
    static QString sampleINN() { return QStringLiteral("1234567894"); }
    static QString sampleNumberCR() { return QStringLiteral("12345678"); }
    static QVariantMap sampleFields()
    {
        return {{"lineEditRN", sampleRN()},
                {"lineEditINN", sampleINN()},
                {"lineEditNumberCR", sampleNumberCR()},
                {"checkBoxBaseTax", true},
                {"lineEditUser1", QStringLiteral("ООО «Ромашка»")},
                {"lineEditAddress1", QStringLiteral("г. Тверь")},
                {"lineEditPlace1", QStringLiteral("Магазин")},
                {"lineEditSiteFNS", QStringLiteral("www.nalog.gov.ru")},
                {"lineEditNameOFD", QStringLiteral("ООО Оператор")},
                {"lineEditINNOFD", QStringLiteral("7704211201")},
                {"lineEditEmail", QStringLiteral("kassa@example.test")},
                {"lineEditOperator1", QStringLiteral("Иванов")}};
    }

private:
    void addCheckBox(const QString& name)
    {
        auto* box = new QCheckBox(name, this);
        box->setObjectName(name);
        box->hide();
        registerField(name, box);
    }

    std::function<int()> nextPage;
};

#endif // REGISTRATIONFIELDSPAGE_H
