#ifndef READPAGE8_1_H
#define READPAGE8_1_H

// Page 18: the range of document numbers to read, within 1 and the number of the last fiscal
// document.

#include <QWizardPage>

class TWizardAccessors;

namespace Ui
{
class ReadPage8_1;
}

class ReadPage8_1 : public QWizardPage
{
    Q_OBJECT
public:
    static constexpr int PageRead = 20;

    explicit ReadPage8_1(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~ReadPage8_1() override;

    void initializePage() override;
    int nextId() const override;

private:
    Ui::ReadPage8_1* ui;
    TWizardAccessors* pWizard;
};

#endif // READPAGE8_1_H
