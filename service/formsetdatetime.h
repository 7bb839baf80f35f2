#ifndef FORMSETDATETIME_H
#define FORMSETDATETIME_H

#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QDateTime>
#include <QQueue>

namespace Ui
{
class FormSetDateTime;
}

// The register's clock (parameter 11): read, changed by hand or set to the computer's clock.
// The register counts its wall-clock reading as seconds since 1970, so the fields are that
// count's UTC fields and no time-zone offset ever enters.
class FormSetDateTime : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionRead = SessionNumbers::SetDateTimeRead;
    static constexpr quint16 SessionWrite = SessionNumbers::SetDateTimeWrite;
    static constexpr quint16 Parameter = 11;

    explicit FormSetDateTime(QWidget* parent = nullptr);
    ~FormSetDateTime() override;

    // The register's count for a wall-clock reading, and back.
    static quint32 countOf(const QDate& date, const QTime& time);
    static QDateTime readingOf(quint32 quint32Count);

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);

public slots:
    void slotGetDateTime();
    void slotDateTime(quint16 quint16Session, time_t ttDateTime);
    void slotSetDateTime();
    void slotSynchronizatinDateTime();

private:
    Ui::FormSetDateTime* ui;
};

#endif // FORMSETDATETIME_H
