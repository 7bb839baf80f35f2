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
class TRequestLock;

class FormOpenShift : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormOpenShift(QWidget* parent = nullptr);
    ~FormOpenShift() override;

signals:
    void signalOperatorRegistration(QString& qstrOperatorName, QString& qstrOperatorINN);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotOperatorRegistration();

private:
    Ui::FormOpenShift* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMOPENSHIFT_H
