/*
 * Angle brackets skip this file's folder, so ../links is resolved against the include folders.
 */
#include <../links/rs232thread.h>

int angledPorts()
{
    return systemPortCount();
}
