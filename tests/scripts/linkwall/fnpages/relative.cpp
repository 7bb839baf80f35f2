/*
 * Climbs to the sibling links folder, resolved from this file's own folder without include paths.
 */
#include "../links/rs232thread.h"

int relativePorts()
{
    return systemPortCount();
}
