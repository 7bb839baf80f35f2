#ifndef STACKCONNECT_H
#define STACKCONNECT_H

// The page stack connects on the link's thread and joins when the link reports: these start a
// connection and wait for that report while the window's thread runs. The start is the program's
// own (startSavedConnection, as the main window calls it).

#include "mainstackedwidget.h"
#include "tinterfaceswitcher.h"

#include <QSignalSpy>
#include <QtTest>

// Waits until no connect of the stack is under way; false when one is still running.
inline bool connectionSettled(MainStackedWidget& stack, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&stack]() { return !stack.interfaceSwitcher()->isConnecting(); }, timeoutMs);
}

// The saved connection restored as the program does at start: true once the register has
// joined, once there is nothing to restore, or once the first try has failed (the program then
// goes on looking, for about TUSBReconnection::RejoinGiveUpMinutes).
inline bool startInterface(MainStackedWidget& stack, int timeoutMs = 30000)
{
    TInterfaceSwitcher* switcher = stack.interfaceSwitcher();
    QSignalSpy failed(switcher->usbReconnection(), &TUSBReconnection::signalTryFailed);
    stack.startSavedConnection();
    return QTest::qWaitFor(
        [&]() { return stack.getTypeInterface() != 0 || !switcher->isRestoring() || !failed.isEmpty(); },
        timeoutMs);
}

// The same, waiting for the register itself: true when the saved link has joined; a try that
// fails on a loaded machine is followed by the next, as in the program.
inline bool startAndJoin(MainStackedWidget& stack, int timeoutMs = 30000)
{
    stack.startSavedConnection();
    return QTest::qWaitFor([&stack]() { return stack.getTypeInterface() != 0; }, timeoutMs);
}

// Connects over the link type and waits for the report: true when that link is joined.
inline bool connectAndWait(MainStackedWidget& stack, quint8 type, const QString& id, int timeoutMs = 30000)
{
    stack.connectByType(type, id);
    return connectionSettled(stack, timeoutMs) && type != 0 && stack.getTypeInterface() == type;
}

#endif // STACKCONNECT_H
