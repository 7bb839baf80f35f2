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
class TRequestLock;

class FormOutputCash : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormOutputCash(QWidget* parent = nullptr);
    ~FormOutputCash() override;

signals:
    void signalOutputCash(QString& qstrOperator, double dblSum);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotOutputCash();

private:
    Ui::FormOutputCash* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMOUTPUTCASH_H
