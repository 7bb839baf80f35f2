#ifndef PROTOCOLLOG_H
#define PROTOCOLLOG_H

// The protocol layer's log: frames at debug, joins and parts of links at info, refused and
// damaged answers at warning. Silent unless QT_LOGGING_RULES turns "kd.protocol" on.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProtocol)

#endif // PROTOCOLLOG_H
