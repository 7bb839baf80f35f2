#ifndef COMMUNICATIONPAGE2_H
#define COMMUNICATIONPAGE2_H

// Page 1: RS-232 or USB. The choice is kept in nakopa's settings ("interface": 1 RS-232, 2 USB)
// as soon as it changes; kassadesk writes its own interface type there before a hand-over.

#include <QWizardPage>

namespace Ui
{
class CommunicationPage2;
}

class CommunicationPage2 : public QWizardPage
{
    Q_OBJECT
public:
    explicit CommunicationPage2(QWidget* parent = nullptr);
    ~CommunicationPage2() override;

    void initializePage() override;

public slots:
    void slotStateChanged(bool checked);

private:
    Ui::CommunicationPage2* ui;
};

#endif // COMMUNICATIONPAGE2_H
