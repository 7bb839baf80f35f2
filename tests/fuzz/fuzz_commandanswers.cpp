// Random answers from the register for the shift, cash, ЕГАИС, test and print commands, through
// the protocol layer as the program gets them. The input is a little program: each step asks
// one of the command objects for its command, hands the layer a well-formed answer (random
// result and data) for the command in flight or a random chunk, lets its time-out fire, or
// parts the link. Besides the sanitizers: every request ends once, at the object that made it
// (completed, refused or written off: one report for all of an object's commands), never twice
// and never at another object; after the link has parted nothing is left waiting.

#include "framecodec.h"
#include "fuzzinput.h"
#include "tcalculationreport.h"
#include "tcashdrawer.h"
#include "tcloseshift.h"
#include "tcommonprotocollayer.h"
#include "tfeedandcutreceipt.h"
#include "tinputcash.h"
#include "tlastreportegais.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tprintarchivedocumentfn.h"
#include "tprintarchiveregistration.h"
#include "tprintbarqrcode.h"
#include "tprintbufferdocumentfn.h"
#include "treportegais.h"
#include "tshiftreportfn.h"
#include "ttestcr.h"

#include <QCoreApplication>
#include <QDate>
#include <QQueue>
#include <QTime>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using Fuzz::Input;
using Fuzz::require;

// The type of the document begun last is program-wide: each input starts from none.
class DocumentTypeReset : public TDocumentFN
{
public:
    void reset() { beginDocument(DocumentType::Cancel); }

protected:
    bool acceptsType(quint16) const override { return false; }
};

// What one object was asked and how its requests ended.
struct Tally
{
    TProtocol* object = nullptr;
    int requests = 0;
    int ends = 0;
};

struct Rig
{
    TCommonProtocolLayer layer;
    TOpenShift open;
    TCloseShift close;
    TShiftReportFN shiftReport;
    TInputCash input;
    TOutputCash output;
    TReportEGAIS egais;
    TLastReportEGAIS lastEgais;
    TPrintArchiveDocumentFN printArchive;
    TPrintBufferDocumentFN printBuffer;
    TPrintArchiveRegistration printRegistration;
    TCalculationReport calculation;
    TPrintBarQRCode barcode;
    TFeedAndCutReceipt feed;
    TCashDrawer drawer;
    TTestCR test;
    // Every object but the test, whose refusals are silent and which is counted by session.
    std::vector<Tally> tallies;
    int testSessions = 0;
    int testSessionEnds = 0;
    bool withLink = false;
    quint8 inFlight = 0;
    // The answer clock is running out in this step: a time-out gives up the silent command and
    // hands the next one to the link at once.
    bool clockStep = false;

    Rig()
    {
        layer.setAnswerTimeout(1000000);
        for (TProtocol* object : std::initializer_list<TProtocol*>{
                 &open, &close, &shiftReport, &input, &output, &egais, &lastEgais, &printArchive,
                 &printBuffer, &printRegistration, &calculation, &barcode, &feed, &drawer})
            tallies.push_back(Tally{object});
        // Connected before the objects: a write-off takes every command an object has in the
        // layer and is told once, so it ends all of that object's requests that wait.
        QObject::connect(&layer, &TCommonProtocolLayer::sendCommandLost, &layer,
                         [this](QObject* owner, quint16)
                         {
                             for (Tally& tally : tallies)
                                 if (tally.object == owner && tally.ends < tally.requests)
                                     tally.ends = tally.requests - 1;
                         });
        for (Tally& tally : tallies)
        {
            tally.object->attachTo(&layer);
            auto end = [&tally]
            {
                ++tally.ends;
                // Never more endings than requests: an answer is taken by its own sender only.
                require(tally.ends <= tally.requests);
            };
            QObject::connect(tally.object, &TProtocol::signalCompleted, &layer, end);
            QObject::connect(tally.object, qOverload<quint16>(&TProtocol::signalError), &layer, end);
        }
        test.attachTo(&layer);
        QObject::connect(&test, &TProtocol::signalSessionCompleted, &layer,
                         [this](quint16)
                         {
                             ++testSessionEnds;
                             require(testSessionEnds <= testSessions);
                         });
        QObject::connect(&test, qOverload<quint16>(&TProtocol::signalError), &layer,
                         [this](quint16)
                         {
                             if (test.writtenOffSession() != 0)
                             {
                                 ++testSessionEnds;
                                 require(testSessionEnds <= testSessions);
                             }
                         });
        QObject::connect(&layer, &TCommonProtocolLayer::sendFullCommand, &layer,
                         [this](QByteArray& frame)
                         {
                             require((!withLink || clockStep) && frame.size() >= 6);
                             withLink = true;
                             inFlight = quint8(frame[3]);
                         });
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &layer,
                         [this](quint8, quint16, quint16, quint8, QByteArray&) { withLink = false; });
        // After a time-out the next waiting command may be with the link already.
        auto lost = [this] { withLink = layer.isBusy(); };
        QObject::connect(&layer, &TCommonProtocolLayer::sendCommandLost, &layer, lost);
        QObject::connect(&layer, &TCommonProtocolLayer::signalError, &layer, lost);
    }

    void ask(Input& in)
    {
        const quint8 which = in.byte() % 15;
        if (which == 14)
        {
            QQueue<quint16> tests;
            for (int n = in.byte() % 4; n >= 0; --n)
                tests.enqueue(in.byte() % 4);
            // The session number is never 0: 0 is "no session" for a write-off.
            ++testSessions;
            if (in.byte() & 1)
            {
                QQueue<QString> texts;
                texts.enqueue(in.text());
                test.slotExTest(quint16(1 + in.byte()), tests, texts);
            }
            else
                test.slotTest(quint16(1 + in.byte()), tests);
            return;
        }
        ++tallies[which].requests;
        QString first = in.text();
        QString second = in.text();
        switch (which)
        {
        case 0:
            open.slotOperatorRegistration(first, second);
            break;
        case 1:
            close.slotCloseShift(first, second);
            break;
        case 2:
            shiftReport.slotSiftReport();
            break;
        case 3:
            input.slotInputCash(first, in.word() / 100.0);
            break;
        case 4:
            output.slotOutputCash(first, in.word() / 100.0);
            break;
        case 5:
        {
            QDate date(2000 + in.byte() % 40, 1 + in.byte() % 12, 1 + in.byte() % 28);
            QTime time(in.byte() % 24, in.byte() % 60);
            QString kep = in.text();
            QString url = in.text();
            egais.slotReportEGAIS(first, second, date, time, kep, url);
            break;
        }
        case 6:
            lastEgais.slotLastReportEGAIS(first, second);
            break;
        case 7:
            printArchive.slotPrintArchiveDocumentFN(in.word());
            break;
        case 8:
            printBuffer.slotPrintBufferDocumentFN(in.word());
            break;
        case 9:
            printRegistration.slotPrintArchiveRegistration(in.byte());
            break;
        case 10:
            calculation.slotPrintTCalculationReport();
            break;
        case 11:
            if (in.byte() & 1)
                barcode.slotPrintLogo();
            else
                barcode.slotPrintBarQRCode(in.word(), first);
            break;
        case 12:
            feed.slotFeedAndCutPaper(in.byte(), in.byte());
            break;
        default:
            drawer.slotCashDrawer(in.byte(), in.byte(), in.byte(), in.byte());
            break;
        }
    }

    void step(Input& in)
    {
        const quint8 op = in.byte();
        switch (op % 8)
        {
        case 0:
        case 1:
        case 2:
            ask(in);
            break;
        case 3:
        case 4:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Answer, inFlight);
            break;
        case 5:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Chunk, inFlight);
            break;
        case 6:
            clockStep = true;
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::Clock, inFlight);
            clockStep = false;
            break;
        default:
            Fuzz::drive(layer, in, op, Fuzz::LinkEvent::PartOrSent, inFlight);
            break;
        }
        QCoreApplication::processEvents();
    }

    void finish()
    {
        // A session that waited behind a written-off one starts from the event loop and sends; with
        // no link its command is written off too, as the page stack does.
        for (int round = 0; round < 64 && (round == 0 || layer.isBusy()); ++round)
        {
            layer.linkParted();
            QCoreApplication::processEvents();
        }
        for (const Tally& tally : tallies)
            require(tally.ends == tally.requests);
        require(testSessionEnds == testSessions);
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
    DocumentTypeReset().reset();
    {
        Rig rig;
        for (int steps = 0; !in.atEnd() && steps < 256; ++steps)
            rig.step(in);
        rig.finish();
    }
    resetAnswerParser();
    return 0;
}
