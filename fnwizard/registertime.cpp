/*
 * Turns register seconds into text and a wall clock into register bytes, with no zone shift.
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

QByteArray registerClockValue(const QDateTime& wallClock)
{
    const quint32 seconds =
        quint32(QDateTime(wallClock.date(), wallClock.time(), Qt::UTC).toSecsSinceEpoch());
    QByteArray value(8, '\0');
    // Least significant byte first; bytes 4 to 7 stay zero, so 0x01020304 becomes 04 03 02 01 00
    // 00 00 00.
    for (int i = 0; i < 4; ++i)
        value[i] = char((seconds >> (8 * i)) & 0xFF);
    return value;
}
