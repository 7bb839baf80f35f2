#ifndef FORMOUTPUTCASH_H
#define FORMOUTPUTCASH_H

// Records cash taken out of the till (document type 94). The page sends what was typed, and the register
// judges it; OK stays disabled while the register works on the document.

#include "tbasewidget.h"

#include <QQueue>

namespace Ui
{
class FormOutputCash;
}
class TDocumentOutcome;
class TRequestLock;

class FormOutputCash : public TBaseWidget
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = 113
    };

    explicit FormOutputCash(QWidget* parent = nullptr);
    ~FormOutputCash() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalOutputCash(QString& qstrOperator, double dblSum);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotOutputCash();

private:
    Ui::FormOutputCash* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMOUTPUTCASH_H
