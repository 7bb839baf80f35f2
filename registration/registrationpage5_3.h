#ifndef REGISTRATIONPAGE5_3_H
#define REGISTRATIONPAGE5_3_H

// Page 11: what pages 3 to 10 collected, as a read-only summary; on entry the registration
// record takes the same values. The record can be saved as a .fnp file (the button or
// Ctrl+S); the wizard goes on only once the user has ticked that the data are checked.

#include <QWizardPage>

class QLabel;
class TWizardAccessors;

namespace Ui
{
class RegistrationPage5_3;
}

class RegistrationPage5_3 : public QWizardPage
{
    Q_OBJECT
public:
    explicit RegistrationPage5_3(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~RegistrationPage5_3() override;

    void initializePage() override;

    // The file name the save dialog proposes: the ФН number, "-" and the registrations made.
    QString defaultFileName() const;

public slots:
    void slotSave();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool flag(const char* name) const;
    QString text(const QString& name) const;
    void showSection(QLabel* title, QLabel* value, bool visible);

    Ui::RegistrationPage5_3* ui;
    TWizardAccessors* pWizard;
};

#endif // REGISTRATIONPAGE5_3_H
