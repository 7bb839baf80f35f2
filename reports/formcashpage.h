#ifndef FORMCASHPAGE_H
#define FORMCASHPAGE_H

// Records cash put into or taken out of the till. The page sends what was typed, and the register
// judges it; OK stays disabled while the register works on the document. The two pages differ
// only in their title, document and request.

#include "tbasewidget.h"
#include "tdocumentoutcome.h"

#include <QQueue>

namespace Ui
{
class FormCashPage;
}
class TRequestLock;

class FormCashPage : public TBaseWidget
{
    Q_OBJECT

public:
    ~FormCashPage() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

protected:
    FormCashPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                 QWidget* parent);
    // Sends the page's document unless the sum is no number or the register works on one.
    void submit();
    // The page's own request for its document.
    virtual void request(QString& qstrOperator, double dblSum) = 0;

private:
    Ui::FormCashPage* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMCASHPAGE_H
