#ifndef TINITFN_H
#define TINITFN_H

// Initialises a technological ФН (command 0x60, no data); asked through slotRequest().

#include "tprotocol.h"

class TInitFN : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x60;
    explicit TInitFN(QObject* parent = nullptr);
    ~TInitFN() override;
};

#endif // TINITFN_H
