#ifndef FORMCLOSESHIFT_H
#define FORMCLOSESHIFT_H

// Closes the register's shift with its report (document type 8). The page sends what was typed, and the
// register judges it; OK stays disabled while the register works on the document.

#include "tbasewidget.h"

#include <QQueue>

namespace Ui
{
class FormCloseShift;
}
class TDocumentOutcome;
class TRequestLock;

class FormCloseShift : public TBaseWidget
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = 111
    };

    explicit FormCloseShift(QWidget* parent = nullptr);
    ~FormCloseShift() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalZReport(QString& qstrOperatorName, QString& qstrOperatorINN);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotZReport();

private:
    Ui::FormCloseShift* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMCLOSESHIFT_H
