#ifndef REGISTERTIME_H
#define REGISTERTIME_H

// The register keeps its local wall-clock time as seconds since 1970. Shown as the fields of
// that count taken as UTC, the reading is the register's own, whatever the PC's zone and its
// summer-time changes.

#include <QString>

#include <ctime>

// "dd.MM.yyyy hh:mm".
QString registerDateTimeText(time_t seconds);
// "dd.MM.yyyy".
QString registerDateText(time_t seconds);

#endif // REGISTERTIME_H
