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
class TRequestLock;

class FormCloseShift : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormCloseShift(QWidget* parent = nullptr);
    ~FormCloseShift() override;

signals:
    void signalZReport(QString& qstrOperatorName, QString& qstrOperatorINN);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotZReport();

private:
    Ui::FormCloseShift* ui;
    TRequestLock* pRequestLock;
};

#endif // FORMCLOSESHIFT_H
