#include "shelllogging.h"

// Nothing is printed unless the rules ask for it, not even warnings.
Q_LOGGING_CATEGORY(lcInterface, "kd.interface", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcOfd, "kd.ofd", QtCriticalMsg)
