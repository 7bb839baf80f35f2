/*
 * Fixes the command in the constructor; everything else is TProtocol's.
 */
#include "tinitfn.h"

TInitFN::TInitFN(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TInitFN::~TInitFN() = default;
