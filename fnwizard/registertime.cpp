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
