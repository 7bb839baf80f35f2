#ifndef FNCOUNTERS_H
#define FNCOUNTERS_H

// The counters that the ФН keeps (settings 1157, 1194 and 1158), read from their nested
// tag-length-value form. Every list is walked by byte offset inside its enclosing value and
// the walk stops at the first item that runs past it, keeping what was read: a damaged or
// short value never makes a reader look beyond it.

#include <QByteArray>
#include <QtGlobal>

namespace FnCounters
{
// Calculation signs in the order of their counter sets: приход, возврат прихода, расход,
// возврат расхода.
constexpr int SignCount = 4;

// One operation counter set (1129 to 1132, and the correction sets, which use only count and total).
struct TOperationCounters
{
    quint32 quint32Count = 0; // 1135
    double dblTotal = 0;      // 1201
    double dblCash = 0;       // 1136
    double dblElectronic = 0; // 1138
    double dblPrepayment = 0; // 1218
    double dblCredit = 0;     // 1219
    double dblProvision = 0;  // 1220
    double dblVAT20 = 0;      // 1139
    double dblVAT10 = 0;      // 1140
    double dblVAT0 = 0;       // 1143
    double dblVATNone = 0;    // 1183
    double dblVAT20_120 = 0;  // 1141
    double dblVAT10_110 = 0;  // 1142
};

// Correction counters (the content of 1133, and the whole of setting 1158).
struct TCorrectionCounters
{
    quint32 quint32Count = 0;                 // 1144
    TOperationCounters operations[SignCount]; // 1145, 1232, 1146, 1233
};

// A ФН counter set (settings 1157 and 1194).
struct TCounterSet
{
    quint16 quint16First = 0;                 // 1038: the shift number, or the number of shifts
    quint32 quint32Receipts = 0;              // 1134
    TOperationCounters operations[SignCount]; // 1129, 1130, 1131, 1132
    TCorrectionCounters corrections;          // 1133
};

// A tag that comes twice overwrites; unknown tags are skipped.
TCounterSet decodeCounterSet(const QByteArray& value);
TCorrectionCounters decodeCorrectionCounters(const QByteArray& value);
} // namespace FnCounters

#endif // FNCOUNTERS_H
