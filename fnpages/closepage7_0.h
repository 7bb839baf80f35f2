#ifndef CLOSEPAGE7_0_H
#define CLOSEPAGE7_0_H

// Page 15: the authorised person who closes the ФН, and the user's confirmation. In automatic
// mode the register closes without a person and the line is hidden.

#include <QWizardPage>

class TWizardAccessors;

namespace Ui
{
class ClosePage7_0;
}

class ClosePage7_0 : public QWizardPage
{
    Q_OBJECT
public:
    explicit ClosePage7_0(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~ClosePage7_0() override;

    void initializePage() override;

public slots:
    void slotSaveOperator();

private:
    Ui::ClosePage7_0* ui;
    TWizardAccessors* pWizard;
    bool boolAutomatic = false;
};

#endif // CLOSEPAGE7_0_H
