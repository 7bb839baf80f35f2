#ifndef TSTARTWIZARDPAGE_H
#define TSTARTWIZARDPAGE_H

// First page of the connection wizard: the choice of the interface.

#include <QWizardPage>

class QRadioButton;

class TStartWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TStartWizardPage(QWidget* parent = nullptr);
    ~TStartWizardPage() override;

    int nextId() const override;
    // 0 RS-232, 1 USB, 2 Ethernet, 3 Wi-Fi; any other value keeps RS-232.
    void selectInterface(int index);
    // The text of the radio button that is on.
    QString checkedText() const;

private:
    QRadioButton* radioButtonRS232;
    QRadioButton* radioButtonUSB;
    QRadioButton* radioButtonEthernet;
    QRadioButton* radioButtonWiFi;
};

#endif // TSTARTWIZARDPAGE_H
