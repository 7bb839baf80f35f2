/*
 * Names the header without its folder, so links itself must be an include folder.
 */
#include "rs232thread.h"

int barePorts()
{
    return systemPortCount();
}
