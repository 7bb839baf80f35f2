#ifndef REGISTRATIONPAGE5_11_H
#define REGISTRATIONPAGE5_11_H

// Page 7: the taxation systems, at least one. Shows the record's values.

#include <QWizardPage>

class QCheckBox;
class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_11;
}

class RegistrationPage5_11 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_11(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_11() override;

    void initializePage() override;
    bool isComplete() const override;

    // Each box with its bit of the record's "taxation", in the form's order.
    QList<QPair<QCheckBox*, quint8>> boxes() const;

private:
    Ui::RegistrationPage5_11* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_11_H
