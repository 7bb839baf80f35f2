#ifndef REGISTRATIONPAGE5_12_H
#define REGISTRATIONPAGE5_12_H

// Page 8: the agent kinds; none at all is a valid choice. Shows the record's values.

#include <QWizardPage>

class QCheckBox;
class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_12;
}

class RegistrationPage5_12 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_12(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_12() override;

    void initializePage() override;

    // Each box with its bit of the record's "agent", in the form's order.
    QList<QPair<QCheckBox*, quint8>> boxes() const;

private:
    Ui::RegistrationPage5_12* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_12_H
