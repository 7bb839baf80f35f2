#ifndef FORMSHIFTPAGE_H
#define FORMSHIFTPAGE_H

// Opens or closes the register's shift in the cashier's name. The page sends what was typed, and
// the register judges it. The two pages differ only in their title, document and request.

#include "formdocumentpage.h"

namespace Ui
{
class FormShiftPage;
}

class FormShiftPage : public FormDocumentPage
{
    Q_OBJECT

public:
    ~FormShiftPage() override;

protected:
    FormShiftPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                  QWidget* parent);
    // Sends the page's document unless the register works on one.
    void submit() override;
    // The page's own request for its document.
    virtual void request(QString& qstrOperatorName, QString& qstrOperatorINN) = 0;

private:
    Ui::FormShiftPage* ui;
};

#endif // FORMSHIFTPAGE_H
