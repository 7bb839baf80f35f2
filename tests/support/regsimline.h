#ifndef REGSIMLINE_H
#define REGSIMLINE_H

// The register simulator on a pseudo-terminal, the RS-232 link connected to it, and a protocol
// layer joined to the link as the page stack joins it. Header only: a test that uses it links
// kd_regsim besides kd_device.

#include "framecodec.h"
#include "linkjoin.h"
#include "ptytransport.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"

#include <QStringList>

#include <functional>
#include <memory>

class RegsimLine
{
public:
    // The RS-232 link finds its ports here while a test case runs (initTestCase, cleanupTestCase).
    static void usePorts() { RS232Thread::setPortListProvider(&ports); }
    static void releasePorts() { RS232Thread::setPortListProvider(nullptr); }

    // Empty when the line is up and the link is connected to the register; else why not.
    // prepare runs on the simulator before the line opens.
    QString start(const regsim::RegisterState& state,
                  const std::function<void(regsim::RegisterSimulator&)>& prepare = nullptr)
    {
        sim.reset(new regsim::RegisterSimulator(state));
        if (prepare)
            prepare(*sim);
        line.reset(new regsim::PtyTransport(sim.get()));
        QString error;
        if (!line->start(115200, &error))
            return error;
        portList() = QStringList{line->slavePath()};
        link.reset(new RS232Thread);
        link->setProbeWaits(20, 200);
        const int connected = link->connectToDevice(state.factoryNumber);
        if (connected != 0)
            return QStringLiteral("the link did not connect: %1").arg(connected);
        layer.reset(new TCommonProtocolLayer);
        layer->setAnswerTimeout(5000);
        joinLink(*layer, *link);
        return QString();
    }

    // The link stops before the layer goes, and the line before the simulator.
    void stop()
    {
        if (link)
            link->stop();
        link.reset();
        layer.reset();
        line.reset();
        sim.reset();
        resetAnswerParser();
    }

    std::unique_ptr<regsim::RegisterSimulator> sim;
    std::unique_ptr<regsim::PtyTransport> line;
    std::unique_ptr<RS232Thread> link;
    std::unique_ptr<TCommonProtocolLayer> layer;

private:
    static QStringList& portList()
    {
        static QStringList list;
        return list;
    }
    static QStringList ports() { return portList(); }
};

#endif // REGSIMLINE_H
