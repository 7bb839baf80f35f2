#ifndef TSETUPWIFIWIZARDPAGE_H
#define TSETUPWIFIWIZARDPAGE_H

// Wi-Fi page of the connection wizard: protocol, address and port of the register. The values
// are loaded from the settings store on every entry and stored only when the user goes on with
// Next, so typing and Cancel never touch the saved connection.

#include <QWizardPage>

class QComboBox;
class QLineEdit;

class TSetupWiFiWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TSetupWiFiWizardPage(QWidget* parent = nullptr);
    ~TSetupWiFiWizardPage() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;

private:
    QComboBox* comboBoxProtocol;
    QLineEdit* lineEditIP;
    QLineEdit* lineEditPort;
};

#endif // TSETUPWIFIWIZARDPAGE_H
