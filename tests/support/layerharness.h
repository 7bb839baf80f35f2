#ifndef LAYERHARNESS_H
#define LAYERHARNESS_H

// The protocol layer, joined to a real link with joinLink as the page stack joins it,
// recording every answer that the layer broadcasts.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QtTest>

#include "linkjoin.h"
#include "tcommonprotocollayer.h"

struct LayerAnswer
{
    quint8 command;
    quint16 result;
    QByteArray data;
};

class LayerHarness : public QObject
{
public:
    LayerHarness()
    {
        layer.setAnswerTimeout(5000);
        connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, this,
                [this](quint8 command, quint16, quint16 result, quint8, QByteArray& data) {
                    answers.append({command, result, data});
                });
        connect(&layer, &TCommonProtocolLayer::signalError, this,
                [this](quint16 code) { errors.append(code); });
    }

    // Sends one command through the layer and waits for its broadcast answer.
    bool roundTrip(quint8 command, QByteArray data, int timeoutMs = 5000)
    {
        const int before = answers.size();
        layer.slotCommand(command, data, 1);
        QElapsedTimer timer;
        timer.start();
        while (answers.size() == before && errors.isEmpty() && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return answers.size() == before + 1 && answers.last().command == command &&
               answers.last().result == 0;
    }

    TCommonProtocolLayer layer;
    QList<LayerAnswer> answers;
    QList<quint16> errors;
};

#endif // LAYERHARNESS_H
