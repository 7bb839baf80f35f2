#ifndef SERVICEREGSIM_H
#define SERVICEREGSIM_H

// A service page's command objects joined, as the page stack joins them, to a real protocol
// layer, the layer to the RS-232 link and the link over a pseudo-terminal to the register
// simulator. Tests read what reached the register from the simulator's command log.

#include "ptytransport.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"
#include "terror.h"
#include "tprotocol.h"

#include <QList>
#include <QStringList>
#include <QtTest>

#include <memory>

class ServiceRegsim : public QObject
{
public:
    static constexpr int WaitMs = 10000;

    // Returns an empty text when the register answers on the line, else what failed.
    QString start(const regsim::RegisterState& state = regsim::RegisterState::fiscalDefaults())
    {
        sim.reset(new regsim::RegisterSimulator(state));
        line.reset(new regsim::PtyTransport(sim.get()));
        QString error;
        if (!line->start(115200, &error))
            return error;
        ports() = QStringList{line->slavePath()};
        RS232Thread::setPortListProvider(&portList);
        link.reset(new RS232Thread);
        link->setProbeWaits(20, 200);
        if (link->connectToDevice(state.factoryNumber) != 0)
            return QStringLiteral("the link found no register");
        layer.reset(new TCommonProtocolLayer);
        layer->setAnswerTimeout(5000);
        connect(layer.get(), &TCommonProtocolLayer::sendFullCommand, link.get(),
                &RS232Thread::slotFullCommand);
        connect(layer.get(), &TCommonProtocolLayer::sendSetConfirmation, link.get(),
                &RS232Thread::slotSetConfirmation);
        connect(link.get(), &RS232Thread::sendGetAnswer, layer.get(), &TCommonProtocolLayer::slotGetAnswer);
        connect(link.get(), &RS232Thread::sendCommandIsSend, layer.get(),
                &TCommonProtocolLayer::slotCommandIsSend);
        connect(layer.get(), &TCommonProtocolLayer::signalError, this,
                [this](quint16 code) { errors << code; });
        return QString();
    }

    ~ServiceRegsim() override
    {
        layer.reset();
        link.reset();
        line.reset();
        sim.reset();
        RS232Thread::setPortListProvider(nullptr);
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

    // The data of every logged command of this code, in order.
    QList<QByteArray> sent(quint8 command) const
    {
        QList<QByteArray> out;
        for (const auto& entry : sim->commandLog())
            if (entry.command == command)
                out << entry.data;
        return out;
    }

    std::unique_ptr<regsim::RegisterSimulator> sim;
    std::unique_ptr<regsim::PtyTransport> line;
    std::unique_ptr<RS232Thread> link;
    std::unique_ptr<TCommonProtocolLayer> layer;
    QList<quint16> errors;
    int completions = 0;

private:
    static QStringList& ports()
    {
        static QStringList list;
        return list;
    }
    static QStringList portList() { return ports(); }
};

#endif // SERVICEREGSIM_H
