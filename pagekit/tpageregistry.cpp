/*
 * Keeps page entries in the order added and looks them up by index, the first match winning.
 */
#include "tpageregistry.h"

#include "tpagestack.h"

void TPageRegistry::add(TPageEntry entry)
{
    if (entry.index == NextIndex)
        // Past the named indexes, whichever library comes first.
        entry.index = qMax(count(), int(TPageStack::AgentCorrectionPage) + 1);
    qvecEntries.append(entry);
}

// Points into the vector, so a later add may leave it dangling.
const TPageEntry* TPageRegistry::entry(int index) const
{
    for (const TPageEntry& e : qvecEntries)
        if (e.index == index)
            return &e;
    return nullptr;
}

// Not the number of entries: indexes 0 and 40 give 41, an empty registry 0.
int TPageRegistry::count() const
{
    int highest = -1;
    for (const TPageEntry& e : qvecEntries)
        highest = qMax(highest, e.index);
    return highest + 1;
}
