#ifndef REGISTRATIONPAGE5_1_H
#define REGISTRATIONPAGE5_1_H

// Page 6: the register's work modes and trade flags, and in automatic mode the automat number
// (not needed when the register is one of several automats). Shows the record's values.

#include <QWizardPage>

class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_1;
}

class RegistrationPage5_1 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_1(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_1() override;

    void initializePage() override;
    bool isComplete() const override;

public slots:
    void slotCheckBoxCryptoModeChanged(int intState);
    void slotCheckBoxOfflineModeChanged(int intState);
    void slotCheckBoxAutomatModeChanged(int intState);
    void slotCheckBoxSeveralAutomatesChanged(int intState);

private:
    void showAutomatNumber(bool boolShown);

    Ui::RegistrationPage5_1* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_1_H
