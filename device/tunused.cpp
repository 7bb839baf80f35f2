/*
 * Registers command 0x30 with the base protocol and adds nothing else.
 */
#include "tunused.h"

TUnused::TUnused(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TUnused::~TUnused() = default;
