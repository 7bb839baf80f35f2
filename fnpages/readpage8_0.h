#ifndef READPAGE8_0_H
#define READPAGE8_0_H

// Page 17: reading the ФН archive by document numbers or by dates; the choice is kept in the
// settings store for the next run.

#include <QWizardPage>

namespace Ui
{
class ReadPage8_0;
}

class ReadPage8_0 : public QWizardPage
{
    Q_OBJECT
public:
    static constexpr int PageByNumber = 18;
    static constexpr int PageByDate = 19;

    explicit ReadPage8_0(QWidget* parent = nullptr);
    ~ReadPage8_0() override;

    void initializePage() override;
    void cleanupPage() override;
    int nextId() const override;

public slots:
    void slotStateChanged(bool);

private:
    Ui::ReadPage8_0* ui;
};

#endif // READPAGE8_0_H
