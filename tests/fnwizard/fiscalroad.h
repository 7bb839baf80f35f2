#ifndef FISCALROAD_H
#define FISCALROAD_H

// nakopa's roads to the pages that send a fiscal document (registration, re-registration with
// and without a new ФН, closing the ФН), from the read-out on the operation page, and the
// register each starts from. Header only; with operationrig.h and the registration fields.

#include "nakopawizard.h"
#include "operationrig.h"
#include "registrationfieldspage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QWizardPage>

enum class Document
{
    Registration,
    Reregistration,
    ReregistrationNewFN,
    Closing
};
Q_DECLARE_METATYPE(Document)

namespace FiscalRoad
{
// The register before the document: a ФН ready for its first registration, or a registered one.
inline regsim::RegisterState stateFor(Document document)
{
    regsim::RegisterState state = OperationRig::servedState(RegistrationFieldsPage::sampleNumberCR());
    state.ofdQueue.clear();
    state.shiftOpen = false;
    if (document == Document::Registration || document == Document::ReregistrationNewFN)
    {
        state.phase = 1;
        state.registrationsMade = 0;
        state.reregistrationsLeft = 12;
        state.archive.clear();
        state.documentCounter = 0;
    }
    else
    {
        state.phase = 3;
        state.rn = RegistrationFieldsPage::sampleRN();
        state.inn = RegistrationFieldsPage::sampleINN();
        state.registrationsMade = 1;
        state.reregistrationsLeft = 11;
    }
    return state;
}

inline int sendingPageId(Document document)
{
    return document == Document::Closing ? nakopaWizard::ClosePage : nakopaWizard::RegistrationSendPage;
}

inline QWizardPage* sendingPage(OperationRig& rig, Document document)
{
    return rig.wizard->builtPage(sendingPageId(document));
}

// From the read-out on page 3 to the page that sends the document; false when it is not reached.
inline bool reachSendingPage(OperationRig& rig, Document document)
{
    nakopaWizard* w = rig.wizard.get();
    if (document == Document::Closing)
    {
        if (!rig.choose("radioButtonCloseArchiveFN", nakopaWizard::CloseInputPage))
            return false;
        QWizardPage* input = w->builtPage(nakopaWizard::CloseInputPage);
        input->findChild<QLineEdit*>("lineEditOperator")->setText(QStringLiteral("Иванов И.И."));
        input->findChild<QCheckBox*>("checkBoxConfirm")->setChecked(true);
        w->next();
        return w->currentId() == nakopaWizard::ClosePage;
    }
    RegistrationFieldsPage::standIn(w);
    const char* choice = document == Document::Registration ? "radioButtonRegistration"
                         : document == Document::Reregistration
                             ? "radioButtonChangeParametrsWithoutReplacementFN"
                             : "radioButtonChangeParametrsWithReplacementFN";
    if (!rig.choose(choice, 4))
        return false;
    RegistrationFieldsPage::clearFields(w);
    QVariantMap fields = RegistrationFieldsPage::sampleFields();
    fields.insert("checkBoxReplaceFN", document == Document::ReregistrationNewFN);
    fields.insert("checkBoxChangeSetup", document == Document::Reregistration);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        w->setField(it.key(), it.value());
    for (int step = 0; step < 4 && w->currentId() != nakopaWizard::RegistrationSendPage; ++step)
        w->next();
    return w->currentId() == nakopaWizard::RegistrationSendPage;
}

// The text of the page's error panel while it is shown.
inline QString errorText(QWizardPage* page)
{
    QWidget* error = page->findChild<QWidget*>("error");
    return error->isVisible() ? error->findChild<QLabel*>("labelError")->text() : QString();
}
// The heading of the page's error panel: «Ошибка», or a plain one for what is no failure.
inline QString panelHeading(QWizardPage* page)
{
    return page->findChild<QWidget*>("error")->findChild<QLabel*>("labelTitle")->text();
}
} // namespace FiscalRoad

#endif // FISCALROAD_H
