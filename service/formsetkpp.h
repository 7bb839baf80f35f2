/*
 * Declares a settings page for one register parameter: it asks for the value by signal, receives
 * it in a slot and sends the edited text back by another signal.
 */
#ifndef FORMSETKPP_H
#define FORMSETKPP_H

#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QQueue>

namespace Ui
{
class FormSetKPP;
}

// The KPP code (parameter 50): read, changed and written back as typed.
class FormSetKPP : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::SetKppRead;
    static constexpr quint16 SessionWrite = SessionNumbers::SetKppWrite;
    static constexpr quint16 Parameter = 50;

    explicit FormSetKPP(QWidget* parent = nullptr);
    ~FormSetKPP() override;

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);

public slots:
    void slotGetKPP();
    // Takes the answer to the overload without arguments. A connection by method pointer must say
    // which of the two it means, for instance with qOverload.
    void slotGetKPP(quint16 quint16Session, QString& qstr);
    void slotSetKPP();

private:
    Ui::FormSetKPP* ui;
};

#endif // FORMSETKPP_H
