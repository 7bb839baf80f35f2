#ifndef FORMOUTPUTCASH_H
#define FORMOUTPUTCASH_H

// Records cash taken out of the till (document type 94).

#include "formcashpage.h"
#include "sessionnumbers.h"

class FormOutputCash : public FormCashPage
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = SessionNumbers::OutputCashOutcome
    };

    explicit FormOutputCash(QWidget* parent = nullptr);

signals:
    void signalOutputCash(QString& qstrOperator, double dblSum);

public slots:
    void slotOutputCash() { submit(); }

protected:
    void request(QString& qstrOperator, double dblSum) override
    {
        emit signalOutputCash(qstrOperator, dblSum);
    }
};

#endif // FORMOUTPUTCASH_H
