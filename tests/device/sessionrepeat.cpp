// A session table with one number in two rows, which must not build: the compiler's refusal names
// both rows.

#include "sessionnumbers.h"

#define KD_REPEATING_ROWS(X)                                                                                 \
    X(RowWrittenFirst, 7)                                                                                    \
    X(RowBetween, 8)                                                                                         \
    X(RowWrittenAgain, 7)

namespace Repeating
{
KD_SESSION_TABLE(KD_REPEATING_ROWS)
} // namespace Repeating
