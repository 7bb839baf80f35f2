#ifndef REGISTRATIONPAGE5_2_H
#define REGISTRATIONPAGE5_2_H

// Page 9: the user's name, the settlement address and the settlement place, six lines each,
// offered from the registration record. Address and place are asked for only where the work
// modes have them: not for several automatic devices nor for mobile trading.

#include <QWizardPage>

class QLineEdit;
class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_2;
}

class RegistrationPage5_2 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_2(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_2() override;

    void initializePage() override;
    bool isComplete() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Automatic mode within several devices, or mobile trading: no address and no place.
    bool withoutAddress() const;
    QList<QLineEdit*> userLines() const;
    QList<QLineEdit*> addressLines() const;
    QList<QLineEdit*> placeLines() const;

    Ui::RegistrationPage5_2* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_2_H
