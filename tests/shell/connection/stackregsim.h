#ifndef STACKREGSIM_H
#define STACKREGSIM_H

// The whole page stack joined to the register simulator over a real link (RS-232 over a
// pseudo-terminal, or Wi-Fi over loopback TCP), as the program runs it: pages open from their
// task-panel items and reach the register through the stack's own wiring. What reached the
// register is read from the simulator's command log.

#include "../stackconnect.h"
#include "connectionfixture.h"
#include "programstore.h"

#include "mainstackedwidget.h"
#include "tactionlabel.h"

#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

struct StackRegsim
{
    SimulatedRegister reg;
    std::unique_ptr<MainStackedWidget> stack;
    regsim::RegisterSimulator* sim = nullptr;

    explicit StackRegsim(Wire wire) : reg(wire) { sim = reg.registerCore(); }

    // The saved connection restored as at start; the background ОФД exchange joins only when
    // asked for, so that otherwise only the test's own commands reach the register.
    bool join(bool exchange = false, const std::function<void(MainStackedWidget&)>& prepare = {})
    {
        if (!reg.ok)
            return false;
        store().setValue("interface", uint(interfaceType(reg.wire)));
        store().setValue("ID", sim->factoryNumber());
        stack = std::make_unique<MainStackedWidget>();
        aim(*stack, reg, exchange);
        if (prepare)
            prepare(*stack);
        startAndJoin(*stack);
        sim->clearCommandLog();
        sim->clearDocumentLog();
        return stack->getTypeInterface() == interfaceType(reg.wire);
    }

    TActionLabel* item(const QString& text) const
    {
        for (TActionLabel* label : stack->widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }

    // Clicks the task-panel item and waits until its page is in front.
    bool open(const QString& text, int index, int waitMs = 10000)
    {
        TActionLabel* entry = item(text);
        if (!entry || !entry->isEnabled())
            return false;
        stack->setCurrentIndex(MainStackedWidget::MainPage);
        entry->click();
        QElapsedTimer clock;
        clock.start();
        while (stack->currentIndex() != index && clock.elapsed() < waitMs)
            QTest::qWait(10);
        return stack->currentIndex() == index;
    }

    bool idle() const
    {
        return !stack->protocolLayer()->isBusy() && stack->protocolLayer()->queuedFrames() == 0;
    }
    // The layer has nothing in flight and nothing queued, within ten seconds.
    bool waitIdle()
    {
        return QTest::qWaitFor([this]() { return idle(); }, 10000) && idle();
    }
    // Clicks the enabled task-panel item with the text, without waiting for its page.
    bool click(const QString& text)
    {
        TActionLabel* entry = item(text);
        if (!entry || !entry->isEnabled())
            return false;
        entry->click();
        return true;
    }

    // The documents of this type the register answered with this result, header included.
    QList<QByteArray> documents(quint16 type, quint16 result = 0) const
    {
        QList<QByteArray> found;
        for (const auto& entry : sim->documentLog())
            if (entry.documentType == type && entry.result == result)
                found << entry.data;
        return found;
    }

    // The data of every parameter write (0x57) in order: [number][length][value].
    QList<QByteArray> writes() { return reg.sent(0x57); }
    int reads() { return reg.sent(0x5C).size(); }

    static QByteArray u16(quint16 value)
    {
        QByteArray bytes(2, '\0');
        qToLittleEndian<quint16>(value, reinterpret_cast<uchar*>(bytes.data()));
        return bytes;
    }
    // One write's data as the register gets it.
    static QByteArray write(quint16 number, const QByteArray& value)
    {
        return u16(number) + u16(quint16(value.size())) + value;
    }
    static QByteArray write16(quint16 number, quint16 value) { return write(number, u16(value)); }
};

#endif // STACKREGSIM_H
