#ifndef SERVICEREGSIM_H
#define SERVICEREGSIM_H

// A service page's command objects joined, as the page stack joins them, to the rig's protocol
// layer, joined in turn to the RS-232 link over a pseudo-terminal to the register simulator.
// Tests read what reached the register from the simulator's command log.

#include "regsimrig.h"
#include "terror.h"
#include "tprotocol.h"

#include <QList>
#include <QObject>
#include <QtTest>

class ServiceRegsim : public QObject, public RegsimRig
{
public:
    static constexpr int WaitMs = 10000;

    // Returns an empty text when the register answers on the line, else what failed.
    QString start(const regsim::RegisterState& state = regsim::RegisterState::fiscalDefaults())
    {
        const QString failure = RegsimRig::start(state);
        if (failure.isEmpty())
            connect(layer.get(), &TCommonProtocolLayer::signalError, this,
                    [this](quint16 code) { errors << code; });
        return failure;
    }

    // Joins a command object to the layer; its refusals land in errors, its completions in
    // completions, as the stack's error box and progress dialog would see them.
    void join(TProtocol* command)
    {
        command->attachTo(layer.get());
        connect(command, qOverload<quint16>(&TProtocol::signalError), this,
                [this](quint16 code) { errors << code; });
        connect(command, &TProtocol::signalCompleted, this, [this] { ++completions; });
    }

    QList<quint16> errors;
    int completions = 0;
};

#endif // SERVICEREGSIM_H
