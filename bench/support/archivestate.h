#ifndef ARCHIVESTATE_H
#define ARCHIVESTATE_H

// A simulated register whose archive holds documents 1 to `documents` (1 is its registration),
// each a small receipt of its own, for the benches that read the archive.

#include "registerstate.h"
#include "regsimcodec.h"
#include "regsimtags.h"

namespace bench
{
inline regsim::RegisterState archiveState(const char* factoryNumber, quint32 documents)
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = QString::fromLatin1(factoryNumber);
    // nakopa serves firmware 2.x only.
    state.version = 2;
    state.build = 5;
    for (quint32 n = quint32(state.archive.size()) + 1; n <= documents; ++n)
    {
        regsim::ArchiveDocument d;
        d.ffdType = 3;
        d.number = n;
        d.time = state.registrationTime + n * 60;
        d.fiscalSign = 7000 + n;
        d.shift = 1;
        d.tags = regsim::makeTagItemU8(1054, 1) + regsim::makeTagItem(1020, regsim::encodeVln(100 * n));
        state.archive.append(d);
    }
    state.documentCounter = documents;
    return state;
}
} // namespace bench

#endif // ARCHIVESTATE_H
