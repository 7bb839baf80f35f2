#ifndef FORMSHIFTPAGE_H
#define FORMSHIFTPAGE_H

// Opens or closes the register's shift in the cashier's name. The page sends what was typed, and
// the register judges it; OK stays disabled while the register works on the document. The two
// pages differ only in their title, document and request.

#include "tbasewidget.h"
#include "tdocumentoutcome.h"

#include <QQueue>

namespace Ui
{
class FormShiftPage;
}
class TRequestLock;

class FormShiftPage : public TBaseWidget
{
    Q_OBJECT

public:
    ~FormShiftPage() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

protected:
    FormShiftPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                  QWidget* parent);
    // Sends the page's document unless the register works on one.
    void submit();
    // The page's own request for its document.
    virtual void request(QString& qstrOperatorName, QString& qstrOperatorINN) = 0;

private:
    Ui::FormShiftPage* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMSHIFTPAGE_H
