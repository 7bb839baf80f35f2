#ifndef ANSWERENDS_H
#define ANSWERENDS_H

// The ways the one answer to a fiscal document can end, as the register simulator plays them
// (a fault armed for the next 0x53): damaged, with another command's code, a damaged frame and
// then the good answer, lost on the way back, refused, never given. And the losses after which
// the ФН cannot tell at first what became of the document: its reads fail too. Header only;
// with kd_regsim.

#include "fakelink.h"
#include "faultspec.h"
#include "registersimulator.h"

#include <QMetaType>
#include <QPair>
#include <QVector>

enum class AnswerEnd
{
    Damaged,
    OtherCode,
    DamagedThenGood,
    Lost,
    Refused,
    Silent
};
Q_DECLARE_METATYPE(AnswerEnd)

// Each end with its row name.
inline QVector<QPair<const char*, AnswerEnd>> answerEndRows()
{
    return {{"damaged answer", AnswerEnd::Damaged},
            {"answer with another code", AnswerEnd::OtherCode},
            {"damaged frame, then the good answer", AnswerEnd::DamagedThenGood},
            {"answer lost", AnswerEnd::Lost},
            {"refused", AnswerEnd::Refused},
            {"no answer", AnswerEnd::Silent}};
}

// Only a refused or unanswered document is not carried out.
inline bool carriedOut(AnswerEnd end)
{
    return end != AnswerEnd::Refused && end != AnswerEnd::Silent;
}

// The fault that ends the next document so; a refusal is result 0x11.
inline regsim::FaultSpec answerEndFault(AnswerEnd end)
{
    regsim::FaultSpec fault;
    fault.command = 0x53;
    switch (end)
    {
    case AnswerEnd::Damaged:
        fault.badCrc = true;
        break;
    case AnswerEnd::OtherCode:
        fault.answerCommand = 0x45;
        break;
    case AnswerEnd::DamagedThenGood:
    {
        QByteArray damaged = FakeLink::answerFrame(0x53, 0, 0, 0);
        damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x5A);
        fault.garbage = damaged;
        break;
    }
    case AnswerEnd::Lost:
        fault.lostAnswer = true;
        break;
    case AnswerEnd::Refused:
        fault.result = 0x11;
        break;
    case AnswerEnd::Silent:
        fault.silent = true;
        break;
    }
    return fault;
}

// The document made but its answer lost (or damaged), and what becomes of the reads after it.
enum class Loss
{
    LostThenSilentRead,
    LostThenDamagedRead,
    DamagedThenRefusedRead,
    LostThenGoodRead
};
Q_DECLARE_METATYPE(Loss)

// The press after such a loss: with the reads as they were, or once the ФН answers again.
enum class Again
{
    Once,
    AfterFnAnswers
};
Q_DECLARE_METATYPE(Again)

inline QVector<QPair<const char*, Loss>> lossRows()
{
    return {{"lost answer, silent ФН read", Loss::LostThenSilentRead},
            {"lost answer, damaged ФН read", Loss::LostThenDamagedRead},
            {"damaged answer, refused ФН read", Loss::DamagedThenRefusedRead},
            {"lost answer, good ФН read", Loss::LostThenGoodRead}};
}

inline QVector<QPair<const char*, Again>> againRows()
{
    return {{"again at once", Again::Once}, {"again once the ФН answers", Again::AfterFnAnswers}};
}

// Arms the loss for the next document: its answer, and every read after it (of these parameters
// only, when given) until clearFaults().
// The reads of these parameters go unanswered from now on, until the faults are cleared: a ФН
// that cannot be asked.
inline void armSilentReads(regsim::RegisterSimulator& sim, const QVector<int>& parameters)
{
    for (int parameter : parameters)
    {
        regsim::FaultSpec read;
        read.command = 0x5C;
        read.parameter = parameter;
        read.silent = true;
        read.times = 0;
        sim.armFault(read);
    }
}

inline void armLoss(regsim::RegisterSimulator& sim, Loss loss, const QVector<int>& parameters = {-1})
{
    regsim::FaultSpec answer;
    answer.command = 0x53;
    answer.lostAnswer = loss != Loss::DamagedThenRefusedRead;
    answer.badCrc = loss == Loss::DamagedThenRefusedRead;
    sim.armFault(answer);
    if (loss == Loss::LostThenGoodRead)
        return;
    for (int parameter : parameters)
    {
        regsim::FaultSpec reads;
        reads.command = 0x5C;
        reads.parameter = parameter;
        reads.afterCommand = 0x53;
        reads.times = 0;
        reads.silent = loss == Loss::LostThenSilentRead;
        reads.badCrc = loss == Loss::LostThenDamagedRead;
        reads.result = loss == Loss::DamagedThenRefusedRead ? 1 : -1;
        sim.armFault(reads);
    }
}

#endif // ANSWERENDS_H
