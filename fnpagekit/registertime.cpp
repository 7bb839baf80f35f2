/*
 * Converts between the register's seconds and wall-clock fields, with UTC as the zone in both
 * directions.
 */
#include "registertime.h"

#include <QDateTime>

QString registerDateTimeText(time_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)
        .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QString registerDateText(time_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(QStringLiteral("dd.MM.yyyy"));
}

quint32 registerSeconds(const QDateTime& wallClock)
{
    // Only the date and time fields are taken over, so the argument's own zone is dropped:
    // 01.01.1970 00:01 in any zone gives 60.
    return quint32(quint64(QDateTime(wallClock.date(), wallClock.time(), Qt::UTC).toSecsSinceEpoch()));
}

QByteArray registerClockValue(const QDateTime& wallClock)
{
    const quint32 seconds = registerSeconds(wallClock);
    QByteArray value(8, '\0');
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        value[i] = char((seconds >> (8 * i)) & 0xFF);
    return value;
}
