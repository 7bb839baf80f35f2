#include "protocollog.h"

// Only critical messages pass unless the logging rules say otherwise.
Q_LOGGING_CATEGORY(lcProtocol, "kd.protocol", QtCriticalMsg)
