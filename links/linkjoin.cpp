/*
 * Connects a protocol layer and a link signal by signal, and takes the connections apart again.
 * Frames and confirmations run from the layer to the link; the answer bytes and the reports on
 * sending, execution and errors run back. Nothing is stored here: whether the two were joined is
 * read from the connections themselves at parting.
 */
#include "linkjoin.h"

#include "protocollog.h"

#include "tcommonprotocollayer.h"
#include "tinterfacethread.h"

void joinLink(TCommonProtocolLayer& layer, TInterfaceThread& link)
{
    qCInfo(lcProtocol) << "link joined:" << link.metaObject()->className() << link.getDeviceID();
    const auto unique = Qt::UniqueConnection;
    QObject::connect(&layer, &TCommonProtocolLayer::sendFullCommand, &link,
                     &TInterfaceThread::slotFullCommand, unique);
    QObject::connect(&layer, &TCommonProtocolLayer::sendSetConfirmation, &link,
                     &TInterfaceThread::slotSetConfirmation, unique);
    QObject::connect(&link, &TInterfaceThread::sendGetAnswer, &layer, &TCommonProtocolLayer::slotGetAnswer,
                     unique);
    QObject::connect(&link, &TInterfaceThread::sendCommandIsSend, &layer,
                     &TCommonProtocolLayer::slotCommandIsSend, unique);
    QObject::connect(&link, &TInterfaceThread::sendStartCommunication, &layer,
                     &TCommonProtocolLayer::slotSendStartCommunication, unique);
    QObject::connect(&link, &TInterfaceThread::sendWrittenToPort, &layer,
                     &TCommonProtocolLayer::slotSendWrittenToPort, unique);
    QObject::connect(&link, &TInterfaceThread::sendNoEvents, &layer, &TCommonProtocolLayer::sendNoEvents,
                     unique);
    QObject::connect(&link, &TInterfaceThread::sendCommandIsExecuted, &layer,
                     &TCommonProtocolLayer::slotCommandIsExecuted, unique);
    QObject::connect(&link, &TInterfaceThread::sendErrorExecuted, &layer,
                     &TCommonProtocolLayer::slotErrorExecuted, unique);
}

void partLink(TCommonProtocolLayer& layer, TInterfaceThread& link)
{
    qCInfo(lcProtocol) << "link parted:" << link.metaObject()->className();
    // Disconnecting this one pair returns true only if it was connected, which tells whether the
    // two were joined. It must come before the sweeping disconnect below, after which it would
    // find nothing and a withdrawn frame would go unreported.
    const bool joined = QObject::disconnect(&layer, &TCommonProtocolLayer::sendFullCommand, &link,
                                            &TInterfaceThread::slotFullCommand);
    // A null signal and slot stand for any, so connections between these two made elsewhere go as
    // well.
    QObject::disconnect(&layer, nullptr, &link, nullptr);
    QObject::disconnect(&link, nullptr, &layer, nullptr);
    // The link decides where it writes whether the command with the register has gone: a frame
    // it had not begun to write never goes now, and the layer may tell its requester so.
    if (joined && link.withdrawCommand())
        layer.frameWithheld();
}
