#include "linklog.h"

// Only critical messages pass unless the logging rules say otherwise.
Q_LOGGING_CATEGORY(lcRs232, "kd.link.rs232", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUsb, "kd.link.usb", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcEthernet, "kd.link.ethernet", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcWifi, "kd.link.wifi", QtCriticalMsg)
