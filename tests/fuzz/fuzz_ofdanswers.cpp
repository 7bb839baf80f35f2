// Random answers to the ОФД exchange's commands: 0xA1 (the message the ФН keeps for the ОФД)
// and 0xA2 (a ticket, print text or display text handed to the register). The first byte picks
// the command and the answer's result; the rest is the answer data. Besides the sanitizers, a
// message is only passed on when the answer holds one, whole, and a write ends exactly once.

#include "treadmessageforofd.h"
#include "twriteticketfromofd.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzMessage(const QByteArray& answer)
{
    TReadMessageForOFD read;
    int messages = 0;
    QObject::connect(&read, &TReadMessageForOFD::signalMessageForOFD, &read,
                     [&](qint32, qint32, QByteArray& message)
                     {
                         ++messages;
                         require(message == answer.mid(TReadMessageForOFD::HeaderSize));
                     });
    read.processAnswer(0, 0, answer);
    const bool flagged =
        answer.size() >= TReadMessageForOFD::HeaderSize && (answer[8] != 0 || answer[9] != 0);
    require(messages == (flagged ? 1 : 0));
}

void fuzzWrite(quint16 result, QByteArray answer)
{
    TWriteTicketFromOFD ticket;
    int completions = 0;
    int errors = 0;
    QObject::connect(&ticket, &TProtocol::signalSessionCompleted, &ticket,
                     [&](quint16 session)
                     {
                         ++completions;
                         require(session == 44);
                     });
    QObject::connect(&ticket, qOverload<quint16>(&TProtocol::signalError), &ticket,
                     [&](quint16 code)
                     {
                         ++errors;
                         require(code == result);
                     });
    QByteArray data = answer.left(32);
    ticket.slotWriteDateOFD(44, TWriteTicketFromOFD::TicketOFD, data);
    ticket.slotAnswer(TWriteTicketFromOFD::Command, 0, result, 0, answer);
    // A second answer with nothing asked is nobody's.
    ticket.slotAnswer(TWriteTicketFromOFD::Command, 0, result, 0, answer);
    require(completions + errors == 1);
    require((result == 0) == (completions == 1));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray answer(reinterpret_cast<const char*>(bytes + 1), int(size - 1));
    if (bytes[0] & 1)
        fuzzWrite(quint16(bytes[0] >> 1 & 0x07 ? bytes[0] >> 1 : 0), answer);
    else
        fuzzMessage(answer);
    return 0;
}
