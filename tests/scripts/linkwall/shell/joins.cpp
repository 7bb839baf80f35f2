/*
 * Calls into links by bare header name, which depends on links being an include folder.
 */
#include "rs232thread.h"

int joinsPorts()
{
    return systemPortCount();
}
