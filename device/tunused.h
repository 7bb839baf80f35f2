#ifndef TUNUSED_H
#define TUNUSED_H

// The reserved command 0x30; the program never asks for it.

#include "tprotocol.h"

class TUnused : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x30;
    explicit TUnused(QObject* parent = nullptr);
    ~TUnused() override;
};

#endif // TUNUSED_H
