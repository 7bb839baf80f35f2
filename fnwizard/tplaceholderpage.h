#ifndef TPLACEHOLDERPAGE_H
#define TPLACEHOLDERPAGE_H

// A page of the wizard whose work is still to come: it holds its place and its title.

#include <QWizardPage>

class TPlaceholderPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TPlaceholderPage(const QString& title, QWidget* parent = nullptr);
    ~TPlaceholderPage() override;
};

#endif // TPLACEHOLDERPAGE_H
