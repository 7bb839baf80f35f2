#ifndef ANSWERLOG_H
#define ANSWERLOG_H

// The answers the protocol layer broadcasts, as the command objects see them (the signal
// passes the data by reference): result code and data of each, in order.

#include <QByteArray>
#include <QObject>
#include <QVector>

#include "tcommonprotocollayer.h"

struct AnswerLog
{
    QVector<quint16> results;
    QVector<QByteArray> data;
    void attach(TCommonProtocolLayer& layer)
    {
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &layer,
                         [this](quint8, quint16, quint16 result, quint8, QByteArray& answer)
                         {
                             results.append(result);
                             data.append(answer);
                         });
    }
};

#endif // ANSWERLOG_H
