#ifndef FORMINPUTCASH_H
#define FORMINPUTCASH_H

// Records cash put into the till (document type 93).

#include "formcashpage.h"
#include "sessionnumbers.h"

class FormInputCash : public FormCashPage
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = SessionNumbers::InputCashOutcome
    };

    explicit FormInputCash(QWidget* parent = nullptr);

signals:
    void signalInputCash(QString& qstrOperator, double dblSum);

public slots:
    void slotInputCash() { submit(); }

protected:
    void request(QString& qstrOperator, double dblSum) override
    {
        emit signalInputCash(qstrOperator, dblSum);
    }
};

#endif // FORMINPUTCASH_H
