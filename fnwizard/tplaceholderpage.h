#ifndef TPLACEHOLDERPAGE_H
#define TPLACEHOLDERPAGE_H

// A page of the wizard whose work is still to come: it holds its place and its title. The
// operation page's stand-in already connects to the chosen register on entry, as that page
// will, so that the connection pages and the hand-over lead somewhere.

#include <QWizardPage>

class TWizardAccessors;

class TPlaceholderPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit TPlaceholderPage(const QString& title, TWizardAccessors* connectOnEntry = nullptr,
                              QWidget* parent = nullptr);
    ~TPlaceholderPage() override;

    void initializePage() override;

private:
    TWizardAccessors* pConnectOnEntry;
};

#endif // TPLACEHOLDERPAGE_H
