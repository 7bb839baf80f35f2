/*
 * Declares a page that keeps its reads and writes apart by two session numbers: slotGetSettings
 * sends the first with the parameter numbers, the three update slots take the answers, and
 * slotSave sends the second with numbers and values.
 */
#ifndef FORMUPDATEPARAMETERS_H
#define FORMUPDATEPARAMETERS_H

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "tparameterwriteback.h"

#include <QByteArray>
#include <QQueue>

namespace Ui
{
class FormUpdateParameters;
}

// Where the register's firmware updates are published: the address (80), the port (81) and
// whether the register checks for them (82).
class FormUpdateParameters : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::UpdateParametersRead;
    static constexpr quint16 SessionWrite = SessionNumbers::UpdateParametersWrite;

    explicit FormUpdateParameters(QWidget* parent = nullptr);
    ~FormUpdateParameters() override;

signals:
    // The queues of both signals are locals of the emitting slot passed by reference, so the
    // receiver must be connected directly and keep no reference.
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);

public slots:
    void slotGetSettings();
    void slotUpdateServer(quint16 quint16Session, QString& qstrValue);
    void slotUpdatePort(quint16 quint16Session, quint16 quint16Value);
    void slotUpdateMode(quint16 quint16Session, quint16 quint16Value);
    void slotSave();

private:
    Ui::FormUpdateParameters* ui;
    TParameterWriteBack objWriteBack;
};

#endif // FORMUPDATEPARAMETERS_H
