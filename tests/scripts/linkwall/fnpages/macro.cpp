// Reaches the links header through a macro, so the #include line itself shows no path.
#define PORTS_HEADER "../links/rs232thread.h"
#include PORTS_HEADER

int macroPorts()
{
    return systemPortCount();
}
