#ifndef STARTPAGE1_H
#define STARTPAGE1_H

// The wizard's first page: what the program is for and how to begin.

#include <QWizardPage>

namespace Ui
{
class StartPage1;
}

class StartPage1 : public QWizardPage
{
    Q_OBJECT
public:
    explicit StartPage1(QWidget* parent = nullptr);
    ~StartPage1() override;

private:
    Ui::StartPage1* ui;
};

#endif // STARTPAGE1_H
