#ifndef REGSIMPARAMS_H
#define REGSIMPARAMS_H

// The register's numbered parameters: how each value is encoded and what a fresh
// register holds.

#include <QByteArray>
#include <QList>

namespace regsim
{

enum class ParameterEncoding
{
    U16,
    U8,
    Text,
    Time,
    Amount,
    U32,
    Bytes,
    Record
};

struct ParameterInfo
{
    quint16 number = 0;
    ParameterEncoding encoding = ParameterEncoding::Bytes;
    // Computed from the register's state on every read (clock, ФН records, counters);
    // such a parameter is not kept in the parameter map.
    bool derived = false;
    // Refused by the parameter write.
    bool readOnly = false;
};

// nullptr for a number the register does not know.
const ParameterInfo* parameterInfo(quint16 number);
QList<quint16> knownParameters();
// Default value bytes of a stored (not derived) parameter.
QByteArray defaultParameterValue(quint16 number);
// A stored parameter that the register's owner may write: what the settings block (85)
// holds and what the technical reset puts back to its default.
bool isSettingsParameter(quint16 number);
// Whether a value has a length that the encoding allows (texts and bytes: any).
bool isValidParameterValue(quint16 number, const QByteArray& value);

} // namespace regsim

#endif
