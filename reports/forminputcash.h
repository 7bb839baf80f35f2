#ifndef FORMINPUTCASH_H
#define FORMINPUTCASH_H

// Records cash put into the till (document type 93). The page sends what was typed, and the register
// judges it; OK stays disabled while the register works on the document.

#include "tbasewidget.h"

#include <QQueue>

namespace Ui
{
class FormInputCash;
}
class TDocumentOutcome;
class TRequestLock;

class FormInputCash : public TBaseWidget
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = 112
    };

    explicit FormInputCash(QWidget* parent = nullptr);
    ~FormInputCash() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalInputCash(QString& qstrOperator, double dblSum);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotInputCash();

private:
    Ui::FormInputCash* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMINPUTCASH_H
