#ifndef FORMOPENSHIFT_H
#define FORMOPENSHIFT_H

// Opens the register's shift in the cashier's name (document type 2).

#include "formshiftpage.h"
#include "sessionnumbers.h"

class FormOpenShift : public FormShiftPage
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = SessionNumbers::OpenShiftOutcome
    };

    explicit FormOpenShift(QWidget* parent = nullptr);

signals:
    void signalOperatorRegistration(QString& qstrOperatorName, QString& qstrOperatorINN);

public slots:
    void slotOperatorRegistration() { submit(); }

protected:
    void request(QString& qstrOperatorName, QString& qstrOperatorINN) override
    {
        emit signalOperatorRegistration(qstrOperatorName, qstrOperatorINN);
    }
};

#endif // FORMOPENSHIFT_H
