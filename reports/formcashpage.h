#ifndef FORMCASHPAGE_H
#define FORMCASHPAGE_H

// Records cash put into or taken out of the till. The page sends what was typed, and the register
// judges it. The two pages differ only in their title, document and request.

#include "formdocumentpage.h"

namespace Ui
{
class FormCashPage;
}

class FormCashPage : public FormDocumentPage
{
    Q_OBJECT

public:
    ~FormCashPage() override;

protected:
    FormCashPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                 QWidget* parent);
    // Sends the page's document unless the sum is no number or the register works on one.
    void submit() override;
    // The page's own request for its document.
    virtual void request(QString& qstrOperator, double dblSum) = 0;

private:
    Ui::FormCashPage* ui;
};

#endif // FORMCASHPAGE_H
