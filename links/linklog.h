#ifndef LINKLOG_H
#define LINKLOG_H

// One log per link: scans and connections at info, refused or damaged probe answers at
// warning. Silent unless QT_LOGGING_RULES turns "kd.link.*" on.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRs232)
Q_DECLARE_LOGGING_CATEGORY(lcUsb)
Q_DECLARE_LOGGING_CATEGORY(lcEthernet)
Q_DECLARE_LOGGING_CATEGORY(lcWifi)

#endif // LINKLOG_H
