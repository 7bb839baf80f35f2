#ifndef FORMOPENSHIFT_H
#define FORMOPENSHIFT_H

// Opens the register's shift in the cashier's name (document type 2). The page sends what was typed, and the
// register judges it; OK stays disabled while the register works on the document.

#include "tbasewidget.h"

#include <QQueue>

namespace Ui
{
class FormOpenShift;
}
class TDocumentOutcome;
class TRequestLock;

class FormOpenShift : public TBaseWidget
{
    Q_OBJECT

public:
    // The session of the page's reads after its document.
    enum Session : quint16
    {
        SessionOutcome = 110
    };

    explicit FormOpenShift(QWidget* parent = nullptr);
    ~FormOpenShift() override;

    // What tells the person what became of the page's document; the stack joins its slots.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalOperatorRegistration(QString& qstrOperatorName, QString& qstrOperatorINN);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotOperatorRegistration();

private:
    Ui::FormOpenShift* ui;
    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
};

#endif // FORMOPENSHIFT_H
