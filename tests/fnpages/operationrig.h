#ifndef OPERATIONRIG_H
#define OPERATIONRIG_H

// The wizard handed a register of the simulator, over a pseudo-terminal or the stand-in
// libusb, opening at the operation page as after kassadesk's hand-over; and what the register
// was asked for since the page's identification.

#include "nakopavariants.h"
#include "nakopawizard.h"
#include "operationpage4.h"
#include "regsimrig.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSettings>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <vector>

enum class RigLine
{
    Pty,
    Usb,
    // The simulator's USB side on a Unix socket, as the regsim program serves it: it can be pulled
    // out and put back (registerplug.h).
    UsbSocket
};
Q_DECLARE_METATYPE(RigLine)

class OperationRig
{
public:
    static QString equipment() { return QStringLiteral("Тальвир-77Ф"); }

    // The ports the wizard's device search sees: the rig's own pseudo-terminal and any a test adds.
    static QStringList& ports()
    {
        static QStringList list;
        return list;
    }

    // For a test's start: nakopa's resources and variants, its settings under the folder, the
    // device search kept to ports(), and the operation page's no-answer wait.
    static void setUpTestCase(const QString& settingsFolder, int noAnswerMs)
    {
        Q_INIT_RESOURCE(nakopa);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
        installNakopaVariants();
        OperationPage4::setNoAnswerInterval(noAnswerMs);
        listPorts();
        qRegisterMetaType<RigLine>();
    }
    static void tearDownTestCase()
    {
        RS232Thread::setPortListProvider(nullptr);
        OperationPage4::setNoAnswerInterval(0);
    }

    OperationRig() { ports().clear(); }

private:
    static void listPorts()
    {
        RS232Thread::setPortListProvider([]() { return ports(); });
    }

public:
    // A register in its defaults of a registered one, with firmware the wizard serves.
    static regsim::RegisterState servedState(const QString& factoryNumber = QStringLiteral("00161803"))
    {
        regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
        state.factoryNumber = factoryNumber;
        state.version = 2;
        state.build = 5;
        return state;
    }

    // Empty when the register is up; else why not.
    QString plug(RigLine kind, const regsim::RegisterState& state)
    {
        line = kind;
        number = state.factoryNumber;
        // One register at a time: the stand-in libusb forgets its devices when one goes.
        sim = nullptr;
        reg.reset();
        const Wire wire = kind == RigLine::Pty   ? Wire::RS232
                          : kind == RigLine::Usb ? Wire::USB
                                                 : Wire::USBSocket;
        reg.reset(new SimulatedRegister(wire, state));
        // The register lists only its own line; the search here sees ports(), the test's lines too.
        listPorts();
        if (!reg->ok)
            return reg->failure;
        sim = reg->registerCore();
        if (kind == RigLine::Pty)
        {
            port = reg->pty->slavePath();
            ports() << port;
        }
        else
        {
            sim->setState(state);
            // The bus the stand-in libusb lists its registers on.
            port = QStringLiteral("001");
        }
        QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"))
            .setValue("interface", kind == RigLine::Pty ? 1 : 2);
        return QString();
    }

    // Another register on a line of its own, listed beside the rig's for the device search;
    // kept until close(). Null when its line did not open.
    SimulatedRegister* plugAnother(const regsim::RegisterState& state)
    {
        others.push_back(std::make_unique<SimulatedRegister>(Wire::RS232, state));
        // Its own line list gives way to the rig's, which takes its line too.
        listPorts();
        if (!others.back()->ok)
            return nullptr;
        ports() << others.back()->pty->slavePath();
        return others.back().get();
    }

    // The wizard, handed this register, shown at the operation page; or, not handed over, shown
    // at its start page with the register as the device list's choice.
    void open(const QString& identifier = QString(), bool handOver = true)
    {
        wizard.reset(new nakopaWizard);
        wizard->rs232Thread()->setProbeWaits(20, 300);
        wizard->usbThread()->setProbeWaits(20, 600);
        page = qobject_cast<OperationPage4*>(wizard->builtPage(nakopaWizard::OperationPage));
        wizard->startWithDevice(port, equipment(), identifier.isEmpty() ? number : identifier);
        if (!handOver)
            wizard->setStartId(nakopaWizard::StartPage);
        wizard->show();
    }

    // Plugs the register, opens the wizard at the operation page and waits for the read-out's
    // end; false when the register could not be plugged or the read-out did not end.
    bool readOutAt(RigLine kind, const regsim::RegisterState& state, const QString& identifier = QString())
    {
        const QString why = plug(kind, state);
        if (!why.isEmpty())
        {
            qWarning() << why;
            return false;
        }
        return openAndSettle(identifier);
    }
    bool openAndSettle(const QString& identifier = QString())
    {
        open(identifier);
        return QTest::qWaitFor([this]() { return settled(); }, 15000) && settled();
    }

    // The operation chosen on the finished operation page, then Next; true at the expected page.
    bool choose(const char* operation, int expectedPage)
    {
        if (page->status() != OperationPage4::StatusDone)
            return false;
        auto* choice = page->findChild<QAbstractButton*>(operation);
        if (!choice || !choice->isVisible())
            return false;
        choice->setChecked(true);
        wizard->next();
        return wizard->currentId() == expectedPage;
    }

    // The page's read-out has ended: shown, or stopped by an error.
    bool settled() const
    {
        return page->status() == OperationPage4::StatusDone ||
               page->findChild<QWidget*>("error")->isVisible();
    }

    // What the register carried out from the page's identification on: "45", then "5C:n".
    QStringList readOut() const
    {
        const QList<regsim::RegisterSimulator::CommandLogEntry> log = sim->commandLog();
        int from = log.size();
        for (int i = log.size() - 1; i >= 0; --i)
            if (log.at(i).command == 0x45)
            {
                from = i;
                break;
            }
        return commandsSince(from);
    }

    // What the register carried out from entry from of its command log on, in the same form.
    QStringList commandsSince(int from) const
    {
        const QList<regsim::RegisterSimulator::CommandLogEntry> log = sim->commandLog();
        QStringList out;
        for (int i = from; i < log.size(); ++i)
        {
            const auto& entry = log.at(i);
            if (entry.command == 0x5C && entry.data.size() >= 2)
                out << QStringLiteral("5C:%1").arg(quint8(entry.data[0]) | (quint8(entry.data[1]) << 8));
            else
                out << QString::number(entry.command, 16).toUpper();
        }
        return out;
    }

    // The link stops before its register goes.
    void close()
    {
        wizard.reset();
        sim = nullptr;
        reg.reset();
        others.clear();
        regsim_usb_reset();
        listPorts();
    }
    ~OperationRig() { close(); }

    RigLine line = RigLine::Pty;
    QString number;
    QString port;
    regsim::RegisterSimulator* sim = nullptr;
    std::unique_ptr<SimulatedRegister> reg;
    std::vector<std::unique_ptr<SimulatedRegister>> others;
    std::unique_ptr<nakopaWizard> wizard;
    OperationPage4* page = nullptr;
};

#endif // OPERATIONRIG_H
