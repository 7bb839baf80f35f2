// The protocol layer's receiver fed random chunks while command objects wait for their
// answers. The input is a little program: each step asks an object for a command, hands the
// layer a random chunk or a well-formed answer for the command in flight, lets its time-out
// fire, or parts the link. Besides the sanitizers, the layer must keep one frame with the link
// at a time and hold nothing once it has written its commands off.

#include "errorcodes.h"
#include "framecodec.h"
#include "fuzzinput.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"
#include "treadmessageforofd.h"
#include "tsettings.h"
#include "twriteticketfromofd.h"

#include <QCoreApplication>
#include <QQueue>
#include <cstdint>
#include <cstdlib>

namespace
{
using Fuzz::Input;
using Fuzz::require;

struct Rig
{
    TCommonProtocolLayer layer;
    TAbout about;
    TGetSettings get;
    TSettings set;
    TReadMessageForOFD read;
    TWriteTicketFromOFD ticket;
    TWriteTicketFromOFD print;
    // A frame is with the link and has neither been answered nor written off.
    bool withLink = false;
    quint8 inFlight = 0;
    // The answer clock is running out in this step: a time-out gives up the silent command and
    // hands the next one to the link at once.
    bool clockStep = false;

    Rig()
    {
        layer.setAnswerTimeout(1000000);
        for (TProtocol* object : {static_cast<TProtocol*>(&about), static_cast<TProtocol*>(&get),
                                  static_cast<TProtocol*>(&set), static_cast<TProtocol*>(&read),
                                  static_cast<TProtocol*>(&ticket), static_cast<TProtocol*>(&print)})
            object->attachTo(&layer);
        QObject::connect(&layer, &TCommonProtocolLayer::sendFullCommand, &layer,
                         [this](QByteArray& frame)
                         {
                             // One frame with the link at a time, but for the one that a
                             // time-out sends in place of the silent one.
                             require(!withLink || clockStep);
                             require(frame.size() >= 6);
                             withLink = true;
                             inFlight = quint8(frame[3]);
                         });
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &layer,
                         [this](quint8 command, quint16, quint16, quint8, QByteArray&)
                         {
                             // Only the answer for the command with the link is handed round.
                             require(withLink && command == inFlight);
                             withLink = false;
                         });
        auto lost = [this]
        {
            // A write-off leaves the link free, or, after a time-out, with the next command that
            // was waiting (never one of those written off: the layer's own tests hold that).
            require(!layer.isBusy() || withLink);
            withLink = layer.isBusy();
        };
        QObject::connect(&layer, &TCommonProtocolLayer::sendCommandLost, &layer, lost);
        QObject::connect(&layer, &TCommonProtocolLayer::signalError, &layer, lost);
    }

    void step(Input& in)
    {
        const quint8 op = in.byte();
        switch (op % 10)
        {
        case 0:
        case 1:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Chunk, inFlight);
            break;
        case 2:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Answer, inFlight);
            break;
        case 3:
        {
            QQueue<quint16> numbers;
            for (int n = in.byte() % 4; n >= 0; --n)
                numbers.enqueue(in.byte() % 2 ? quint16(200 + in.byte() % 7) : quint16(in.byte() % 90));
            get.slotGetSettings(in.word(), numbers);
            break;
        }
        case 4:
        {
            QQueue<quint16> numbers;
            QQueue<QByteArray> values;
            numbers.enqueue(in.byte());
            values.enqueue(in.take(in.byte() % 8));
            set.slotSettings(in.word(), numbers, values);
            break;
        }
        case 5:
            about.slotRequest(in.word());
            break;
        case 6:
            read.slotReadMessageForOFD();
            break;
        case 7:
        {
            QByteArray data = in.take(in.byte() % 16);
            (op & 0x10 ? ticket : print).slotWriteDateOFD(in.word(), op & 0x20 ? 0 : 1, data);
            break;
        }
        case 8:
            clockStep = true;
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Clock, inFlight);
            clockStep = false;
            break;
        default:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::PartOrSent, inFlight);
            break;
        }
        // The write-offs start the next waiting session from the event loop.
        QCoreApplication::processEvents();
        require(layer.isBusy() || layer.queuedFrames() == 0);
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input in(bytes, size);
    {
        Rig rig;
        for (int steps = 0; !in.atEnd() && steps < 256; ++steps)
            rig.step(in);
        rig.layer.linkParted();
        QCoreApplication::processEvents();
    }
    resetAnswerParser();
    return 0;
}
