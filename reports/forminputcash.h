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
class TRequestLock;

class FormInputCash : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormInputCash(QWidget* parent = nullptr);
    ~FormInputCash() override;

signals:
    void signalInputCash(QString& qstrOperator, double dblSum);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotInputCash();

private:
    Ui::FormInputCash* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMINPUTCASH_H
