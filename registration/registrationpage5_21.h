#ifndef REGISTRATIONPAGE5_21_H
#define REGISTRATIONPAGE5_21_H

// Page 10: the register's identity for the tax service (registration number, INN, register
// number), the ОФД's requisites and the authorised person, offered from the registration
// record. Next waits until the numbers pass their checks; what the operation and the work
// modes do not need is hidden and not checked.

#include <QWizardPage>

class QLineEdit;
class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_21;
}

class RegistrationPage5_21 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_21(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_21() override;

    void initializePage() override;
    bool isComplete() const override;

    // The registration number on the page against its INN and register number.
    bool checkRN() const;
    // Why Next is held: the first rule the page's fields break, or empty when none.
    QString reasonHeld() const;

public slots:
    void slotRNGen();
    void slotOFD();

private:
    // Shows under the fields why Next is held.
    void showReason();
    QList<QLineEdit*> lineEdits() const;
    QList<QLineEdit*> operatorLines() const;

    Ui::RegistrationPage5_21* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_21_H
