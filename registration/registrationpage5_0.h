#ifndef REGISTRATIONPAGE5_0_H
#define REGISTRATIONPAGE5_0_H

// Page 4: where the registration parameters come from: the ФН as the operation page read it, a
// .fnp file, or nowhere (a fresh start with only the register's serial number).

#include <QWizardPage>

class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_0;
}

class RegistrationPage5_0 : public QWizardPage
{
    Q_OBJECT
public:
    static constexpr int PageReasons = 5;
    static constexpr int PageWorkModes = 6;

    explicit RegistrationPage5_0(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_0() override;

    void initializePage() override;
    void cleanupPage() override;
    bool validatePage() override;
    int nextId() const override;

private:
    // Fills the record from the chosen file; false keeps the user here, the record as it was.
    bool loadFile();

    Ui::RegistrationPage5_0* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_0_H
