#ifndef PAGERIG_H
#define PAGERIG_H

// A wizard holding pages 9, 10 and 11 behind a stand-in page that registers the fields of
// pages 3 to 8 under their names, and answering the accessors the pages ask: the record, the
// ФН's phase, number and registrations.

#include "registrationpage5_2.h"
#include "registrationpage5_21.h"
#include "registrationpage5_3.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWizard>
#include <QWizardPage>

// Registers the fields of the pages it stands in for.
struct StandInPage : QWizardPage
{
    using QWizardPage::registerField;
};

class PageRig : public QWizard, public TWizardAccessors
{
public:
    enum
    {
        StandIn = 8,
        UserPage = 9,
        RequisitesPage = 10,
        SummaryPage = 11,
        SendPage = 12
    };

    static QStringList flagNames()
    {
        return {"radioButtonRegistration",
                "radioButtonChangeParametrsWithReplacementFN",
                "radioButtonChangeParametrsWithoutReplacementFN",
                "checkBoxReplaceFN",
                "checkBoxReplaceOFD",
                "checkBoxChangeUserRecvizit",
                "checkBoxChangeSetup",
                "checkBoxCryptoMode",
                "checkBoxOfflineMode",
                "checkBoxUseServiceSectorMode",
                "checkBoxBSOMode",
                "checkBoxInternetMode",
                "checkBoxSaleOfExcisableGoods",
                "checkBoxFlagOfGambling",
                "checkBoxFlagOfLottery",
                "checkBoxAutomatMode",
                "checkBoxSeveralAutomates",
                "checkBoxMobileTraiding",
                "checkBoxBaseTax",
                "checkBoxSimplifiedTaxIncome",
                "checkBoxSimplifiedTaxIncomeMinusExpenses",
                "checkBoxSingleTax",
                "checkBoxSingleTaxAgricurtual",
                "checkBoxPatentTax",
                "checkBoxBankPayAgent",
                "checkBoxBankPaySubAgent",
                "checkBoxPayAgent",
                "checkBoxPaySubAgent",
                "checkBoxProcurator",
                "checkBoxCommissionAgent",
                "checkBoxAgent"};
    }

    PageRig()
    {
        auto* standIn = new StandInPage;
        auto* layout = new QVBoxLayout(standIn);
        for (const QString& name : flagNames())
        {
            auto* box = new QCheckBox(name, standIn);
            layout->addWidget(box);
            standIn->registerField(name, box);
        }
        auto* automat = new QLineEdit(standIn);
        layout->addWidget(automat);
        standIn->registerField("lineEditAutomatNumber", automat);
        setPage(StandIn, standIn);
        setPage(UserPage, userPage = new RegistrationPage5_2(this));
        setPage(RequisitesPage, requisitesPage = new RegistrationPage5_21(this));
        setPage(SummaryPage, summaryPage = new RegistrationPage5_3(this));
        setPage(SendPage, new QWizardPage);
        setStartId(StandIn);
        setOption(QWizard::HaveCustomButton1, true);
        resize(600, 700);
    }

    // The choices of pages 3 to 8, every other one off.
    void choose(const QVariantMap& fields)
    {
        for (const QString& name : flagNames())
            setField(name, false);
        setField("lineEditAutomatNumber", QString());
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            setField(it.key(), it.value());
    }

    // Shown and moved forward from the stand-in to the page given.
    void goTo(int id)
    {
        // Shown for the first time, the wizard starts at the stand-in with the fields as chosen.
        if (!isVisible())
            show();
        while (currentId() < id)
            next();
    }

    bool nextEnabled() const { return button(QWizard::NextButton)->isEnabled(); }

    bool startDeviceSearch() override { return false; }
    QString foundDeviceInfo(int) const override { return QString(); }
    quint8 interfaceType() const override { return 1; }
    void takeSelectedDevice() override {}
    void connectSelectedDevice() override {}
    void unbindInterface() override {}
    TRegistrationParameters& registrationParameters() override { return record; }
    quint8 phaseFN() const override { return phase; }
    QString serialNumber() const override { return QString(); }
    QString numberFN() const override { return fnNumber; }
    quint8 registrationsMade() const override { return made; }
    quint8 workModes() const override { return 0; }
    time_t firstDocumentDateTime() const override { return 0; }
    time_t lastDocumentDateTime() const override { return 0; }
    quint32 lastDocumentNumber() const override { return 0; }
    QString addressOFD() const override { return QString(); }
    quint16 portOFD() const override { return 0; }
    quint16 unsentMessageCount() const override { return 0; }
    // Pages 9 to 11 never import; the source page, which does, is not in this rig.
    void importFromFN() override {}

    TRegistrationParameters record;
    quint8 phase = 1;
    QString fnNumber = QStringLiteral("9999078900001234");
    quint8 made = 0;
    RegistrationPage5_2* userPage;
    RegistrationPage5_21* requisitesPage;
    RegistrationPage5_3* summaryPage;
};

#endif // PAGERIG_H
