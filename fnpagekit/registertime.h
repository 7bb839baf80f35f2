#ifndef REGISTERTIME_H
#define REGISTERTIME_H

// The register keeps its local wall-clock time as seconds since 1970. Shown as the fields of
// that count taken as UTC, the reading is the register's own, whatever the PC's zone and its
// summer-time changes.

#include <QByteArray>
#include <QString>

#include <ctime>

// "dd.MM.yyyy hh:mm".
QString registerDateTimeText(time_t seconds);
// "dd.MM.yyyy".
QString registerDateText(time_t seconds);

class QDateTime;

// The wall-clock fields of a time counted as UTC seconds (low 32 bits): the register's own count.
quint32 registerSeconds(const QDateTime& wallClock);
// Parameter 11 as the register takes it: the wall-clock fields of the time counted as UTC seconds
// (low 32 bits), then four zero bytes. The fields, not an offset looked up apart from them, so
// that a summer-time change cannot shift the register's clock by an hour.
QByteArray registerClockValue(const QDateTime& wallClock);

#endif // REGISTERTIME_H
