#ifndef STACKCONNECT_H
#define STACKCONNECT_H

// The page stack connects on the link's thread and joins when the link reports: these start a
// connection and wait for that report while the window's thread runs.

#include "mainstackedwidget.h"
#include "tinterfaceswitcher.h"

#include <QtTest>

// Waits until no connect of the stack is under way; false when one is still running.
inline bool connectionSettled(MainStackedWidget& stack, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&stack]() { return !stack.interfaceSwitcher()->isConnecting(); }, timeoutMs);
}

// The interface at start (the saved connection, if any), its connect reported.
inline bool startInterface(MainStackedWidget& stack, int timeoutMs = 30000)
{
    stack.initInterface();
    return connectionSettled(stack, timeoutMs);
}

// Connects over the link type and waits for the report: true when that link is joined.
inline bool connectAndWait(MainStackedWidget& stack, quint8 type, const QString& id, int timeoutMs = 30000)
{
    stack.connectByType(type, id);
    return connectionSettled(stack, timeoutMs) && type != 0 && stack.getTypeInterface() == type;
}

#endif // STACKCONNECT_H
