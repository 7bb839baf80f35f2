#ifndef FORMSETADDRESSOFD_H
#define FORMSETADDRESSOFD_H

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "tparameterwriteback.h"

#include <QByteArray>
#include <QQueue>

class QLineEdit;

namespace Ui
{
class FormSetAddressOFD;
}

// Where the ОФД server is: its address (61) and port (62), the ФН and server timers (63, 64) and
// the receipt-check address (60). After a write the background exchange takes the new values.
class FormSetAddressOFD : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::SetAddressOfdRead;
    static constexpr quint16 SessionWrite = SessionNumbers::SetAddressOfdWrite;

    explicit FormSetAddressOFD(QWidget* parent = nullptr);
    ~FormSetAddressOFD() override;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalUpdateSettingsOFD();

public slots:
    void slotGetOFD();
    void slotIPReceiptOFD(quint16 quint16Session, QString& qstrIPReceipt);
    void slotIPOFD(quint16 quint16Session, QString& qstrIP);
    void slotTimerFN(quint16 quint16Session, quint16 quint16Timer);
    void slotTimerServer(quint16 quint16Session, quint16 quint16Timer);
    void slotPortOFD(quint16 quint16Session, quint16 quint16Port);
    void slotSessionCompleted(quint16 quint16Session);
    void slotSetOFD();
    void slotSetOFDURL();
    void slotSetReceiptURL();

private:
    // The host-name dialog for one address field; the field takes the name's first IPv4 address.
    void enterHost(QLineEdit* edit);
    // An address the user changed must be whole (or empty) before it is written.
    bool addressWhole(quint16 quint16Number, QLineEdit* edit) const;

    Ui::FormSetAddressOFD* ui;
    TParameterWriteBack objWriteBack;
};

#endif // FORMSETADDRESSOFD_H
