#ifndef REGSIMCOUNTERS_H
#define REGSIMCOUNTERS_H

// The ФН's counters (parameters 1157, 1194 and 1158) in their nested tag-list form, counted
// afresh from the archive at each read, so they follow every document the register keeps.

#include "registerstate.h"

#include <QByteArray>

namespace regsim
{
// 1157: every receipt and correction of the ФН's life; 1038 holds the number of shifts.
QByteArray totalCountersValue(const RegisterState& state);
// 1194: the documents of the current (or last) shift; 1038 holds its number.
QByteArray shiftCountersValue(const RegisterState& state);
// 1158: the correction counters of the documents still waiting for the ОФД.
QByteArray unsentCountersValue(const RegisterState& state);
} // namespace regsim

#endif
