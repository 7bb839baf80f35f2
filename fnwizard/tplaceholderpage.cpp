#include "tplaceholderpage.h"

#include "twizardaccessors.h"

TPlaceholderPage::TPlaceholderPage(const QString& title, TWizardAccessors* connectOnEntry, QWidget* parent)
    : QWizardPage(parent), pConnectOnEntry(connectOnEntry)
{
    setTitle(title);
}

TPlaceholderPage::~TPlaceholderPage() = default;

void TPlaceholderPage::initializePage()
{
    if (!pConnectOnEntry)
        return;
    pConnectOnEntry->takeSelectedDevice();
    pConnectOnEntry->connectSelectedDevice();
}
