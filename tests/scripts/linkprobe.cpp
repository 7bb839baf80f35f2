// Built against one library's include folders and link line, with one way of naming a link's
// header: a page library must not find it, the programs' own libraries must by its bare name.
#include KD_LINK_PROBE_HEADER

int kdLinkProbe()
{
    return 0;
}
