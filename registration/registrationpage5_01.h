#ifndef REGISTRATIONPAGE5_01_H
#define REGISTRATIONPAGE5_01_H

// Page 5, re-registration only: the reasons of the change. Replacing the ФН is a reason
// exactly when the operation chosen says so; the user cannot change that one.

#include <QWizardPage>

namespace Ui
{
class RegistrationPage5_01;
}

class RegistrationPage5_01 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_01(QWidget* parent = nullptr);
    ~RegistrationPage5_01() override;

    void initializePage() override;

private:
    Ui::RegistrationPage5_01* ui;
};

#endif // REGISTRATIONPAGE5_01_H
