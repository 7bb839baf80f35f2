// Built against one library's include folders and link line: a page library must not find a
// link's header, the programs' own libraries must.
#include "rs232thread.h"

int kdLinkProbe()
{
    return 0;
}
