#ifndef FORMCLOSESHIFT_H
#define FORMCLOSESHIFT_H

// Closes the register's shift with its report (document type 8).

#include "formshiftpage.h"
#include "sessionnumbers.h"

class FormCloseShift : public FormShiftPage
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = SessionNumbers::CloseShiftOutcome
    };

    explicit FormCloseShift(QWidget* parent = nullptr);

signals:
    void signalZReport(QString& qstrOperatorName, QString& qstrOperatorINN);

public slots:
    void slotZReport() { submit(); }

protected:
    void request(QString& qstrOperatorName, QString& qstrOperatorINN) override
    {
        emit signalZReport(qstrOperatorName, qstrOperatorINN);
    }
};

#endif // FORMCLOSESHIFT_H
