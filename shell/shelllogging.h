#ifndef SHELLLOGGING_H
#define SHELLLOGGING_H

// Logging categories of kassadesk's shell. Silent by default; QT_LOGGING_RULES turns them on,
// for instance QT_LOGGING_RULES="kd.interface*=true;kd.ofd*=true".

#include <QLoggingCategory>

// Joining and parting links, scans, the wizard, the USB reconnection.
Q_DECLARE_LOGGING_CATEGORY(lcInterface)
// The background exchange with the ОФД server.
Q_DECLARE_LOGGING_CATEGORY(lcOfd)

#endif // SHELLLOGGING_H
