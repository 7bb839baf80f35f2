#ifndef TSETUPWIZARDPAGE_H
#define TSETUPWIZARDPAGE_H

// Last page of the connection wizard: what was chosen, and whether to remember it.

#include <QWizardPage>

class QCheckBox;
class QLabel;

class TSetupWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TSetupWizardPage(QWidget* parent = nullptr);
    ~TSetupWizardPage() override;

    int nextId() const override;

    QString interfaceText() const;
    QString portText() const;
    QString deviceText() const;
    QString identifierText() const;

public slots:
    void slotDisplayInterface(QString qstr0, QString qstr1, QString qstr2, QString qstr3);

private:
    QLabel* labelInterface;
    QLabel* labelPort;
    QLabel* labelDevice;
    QLabel* labelDeviceID;
    QCheckBox* checkBoxSave;
};

#endif // TSETUPWIZARDPAGE_H
