/*
 * Shows a title only; it adds no fields or checks.
 */
#include "tplaceholderpage.h"

TPlaceholderPage::TPlaceholderPage(const QString& title, QWidget* parent) : QWizardPage(parent)
{
    setTitle(title);
}

TPlaceholderPage::~TPlaceholderPage() = default;
