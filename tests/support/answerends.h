#ifndef ANSWERENDS_H
#define ANSWERENDS_H

// The ways the one answer to a fiscal document can end, as the register simulator plays them
// (a fault armed for the next 0x53): damaged, with another command's code, a damaged frame and
// then the good answer, lost on the way back, refused, never given. Header only; with kd_regsim.

#include "fakelink.h"
#include "faultspec.h"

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

#endif // ANSWERENDS_H
