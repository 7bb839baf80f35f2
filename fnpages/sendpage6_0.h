#ifndef SENDPAGE6_0_H
#define SENDPAGE6_0_H

// Page 13: the ОФД server's address and port for the sending page. It starts from what the
// register holds and lets the user type others or pick a server of the directory.

#include <QWizardPage>

class TWizardAccessors;

namespace Ui
{
class SendPage6_0;
}

class SendPage6_0 : public QWizardPage
{
    Q_OBJECT
public:
    explicit SendPage6_0(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~SendPage6_0() override;

    void initializePage() override;
    void cleanupPage() override;

public slots:
    void slotOFD();

private:
    Ui::SendPage6_0* ui;
    TWizardAccessors* pWizard;
};

#endif // SENDPAGE6_0_H
