/*
 * Keeps the folder in the name, so the include path needs the parent of links.
 */
#include "links/rs232thread.h"

int folderPorts()
{
    return systemPortCount();
}
