// The archive page's read loop as the user runs it: 200 documents read by number through page
// 20, the wizard, the protocol layer and the link, against a bare client that sends the same
// type-87 frames, each after the last answer, to a simulated register of its own on a
// pseudo-terminal of its own (a line has one reader); the same over the stand-in libusb, the bare
// client making the library's own calls to a second register.

#include "bareclients.h"
#include "benchstats.h"
#include "frameparser.h"
#include "nakopavariants.h"
#include "nakopawizard.h"
#include "operationpage4.h"
#include "ptytransport.h"
#include "readpage8_2.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"
#include "regsimusb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int Repetitions = 5;
constexpr quint32 Documents = 200;
const char* const Number = "00000042";
const char* const BareNumber = "00000043";

regsim::RegisterState archiveState()
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = QString::fromLatin1(Number);
    state.version = 2;
    state.build = 5;
    for (quint32 n = 2; n <= Documents; ++n)
    {
        regsim::ArchiveDocument d;
        d.ffdType = 3;
        d.number = n;
        d.time = state.registrationTime + n * 60;
        d.fiscalSign = 7000 + n;
        d.shift = 1;
        d.tags = regsim::makeTagItemU8(1054, 1) + regsim::makeTagItem(1020, regsim::encodeVln(100 * n));
        state.archive.append(d);
    }
    state.documentCounter = Documents;
    return state;
}

QByteArray readFrame(quint32 number)
{
    FrameParser codec;
    return codec.buildCommandFrame(0x53, regsim::makeTagDocument(87, regsim::makeTagItemU32(1040, number)));
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// ---- the wizard at page 20

class WizardCase
{
public:
    // Empty when the wizard stands on page 20 with its first read done.
    QString open(const QString& port, int interfaceType)
    {
        QSettings store(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        store.setValue("interface", interfaceType);
        store.setValue("dateSync", false);
        wizard.reset(new nakopaWizard);
        wizard->rs232Thread()->setProbeWaits(20, 300);
        wizard->usbThread()->setProbeWaits(20, 600);
        wizard->startWithDevice(port, QStringLiteral("Тальвир-77Ф"), QString::fromLatin1(Number));
        wizard->show();
        auto* operation = qobject_cast<OperationPage4*>(wizard->page(nakopaWizard::OperationPage));
        if (!waitFor([operation] { return operation->status() == OperationPage4::StatusDone; }, 15000))
            return QStringLiteral("the operation page did not read the register");
        operation->findChild<QRadioButton*>("radioButtonReadDataFromArchiveFN")->setChecked(true);
        wizard->next();
        wizard->page(nakopaWizard::ReadModePage)
            ->findChild<QRadioButton*>("radioButtonByNumber")
            ->setChecked(true);
        wizard->next();
        wizard->setField("spinBoxStart", 1);
        wizard->setField("spinBoxStop", int(Documents));
        wizard->next();
        page = qobject_cast<ReadPage8_2*>(wizard->currentPage());
        if (!page || !waitDone())
            return QStringLiteral("the first read did not end");
        return QString();
    }

    // Seconds per document of one run started by "Обновить"; negative on a failure.
    double run()
    {
        const double start = bench::nowSeconds();
        wizard->button(QWizard::CustomButton1)->click();
        if (!waitDone())
            return -1;
        return (bench::nowSeconds() - start) / Documents;
    }

    std::unique_ptr<nakopaWizard> wizard;

private:
    bool waitDone()
    {
        return waitFor([this] { return page->state() == ReadPage8_2::StateIdle; }, 60000) &&
               page->documents().size() == int(Documents);
    }
    ReadPage8_2* page = nullptr;
};

// The bare client's run: seconds per document, negative on a failure.
double bareRun(bench::BareClient& client)
{
    const double start = bench::nowSeconds();
    for (quint32 n = 1; n <= Documents; ++n)
        if (client.exchange(readFrame(n)) != 1)
            return -1;
    return (bench::nowSeconds() - start) / Documents;
}

void report(const char* name, const std::vector<double>& m, const std::vector<double>& b, const char* goal)
{
    char measured[64], baseline[64];
    std::snprintf(measured, sizeof measured, "%.0f docs/s", 1 / bench::median(m));
    std::snprintf(baseline, sizeof baseline, "%.0f docs/s", 1 / bench::median(b));
    bench::figure(name, measured, baseline, bench::median(b) / bench::median(m), goal);
}
} // namespace

int main(int argc, char** argv)
{
    // The USB link loads "libusb-0.1.so.4" from the library path: put the stand-in first and
    // start again; the settings and every file stay in a folder of the run's own.
    if (!std::getenv("KD_BENCH_FNWIZARD_STUB"))
    {
        QByteArray path = KD_REGSIM_USBSTUB_DIR;
        if (const char* old = std::getenv("LD_LIBRARY_PATH"))
            path += QByteArray(":") + old;
        setenv("LD_LIBRARY_PATH", path.constData(), 1);
        setenv("KD_BENCH_FNWIZARD_STUB", "1", 1);
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(nakopa);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    installNakopaVariants();

    const char* const PtyName = "200 archive documents through page 20, RS-232 (pty)";
    {
        regsim::RegisterSimulator sim(archiveState());
        regsim::RegisterSimulator bareSim(archiveState());
        regsim::PtyTransport pty(&sim);
        regsim::PtyTransport barePty(&bareSim);
        QString error;
        std::unique_ptr<bench::BareClient> bare;
        if (pty.start(115200, &error) && barePty.start(115200, &error))
            bare = bench::barePty(barePty.slavePath());
        if (!bare)
        {
            bench::failed(PtyName, "no pseudo-terminal");
        }
        else
        {
            const QString port = pty.slavePath();
            RS232Thread::setPortListProvider([port] { return QStringList{port}; });
            WizardCase measured;
            const QString why = measured.open(port, 1);
            std::vector<double> m, b;
            if (!why.isEmpty())
                bench::failed(PtyName, why.toUtf8().constData());
            else if (bench::alternate(
                         Repetitions, [&] { return measured.run(); }, [&] { return bareRun(*bare); }, m, b))
                report(PtyName, m, b, "-");
            else
                bench::failed(PtyName, "a read failed");
            measured.wizard.reset();
        }
    }

    const char* const UsbName = "200 archive documents through page 20, USB (stand-in)";
    {
        const int index = regsim_usb_add_device(Number);
        const int bareIndex = regsim_usb_add_device(BareNumber);
        auto* sim =
            index >= 0 ? static_cast<regsim::RegisterSimulator*>(regsim_usb_device_core(index)) : nullptr;
        auto* bareSim = bareIndex >= 0
                            ? static_cast<regsim::RegisterSimulator*>(regsim_usb_device_core(bareIndex))
                            : nullptr;
        auto bare = std::make_unique<bench::BareUsb>();
        if (!sim || !bareSim || !bare->open(BareNumber))
        {
            bench::failed(UsbName, "the stand-in libusb took no device");
        }
        else
        {
            sim->setState(archiveState());
            regsim::RegisterState bareState = archiveState();
            bareState.factoryNumber = QString::fromLatin1(BareNumber);
            bareSim->setState(bareState);
            WizardCase measured;
            const QString why = measured.open(QStringLiteral("001"), 2);
            std::vector<double> m, b;
            if (!why.isEmpty())
                bench::failed(UsbName, why.toUtf8().constData());
            else if (bench::alternate(
                         Repetitions, [&] { return measured.run(); }, [&] { return bareRun(*bare); }, m, b))
                report(UsbName, m, b, "-");
            else
                bench::failed(UsbName, "a read failed");
            measured.wizard.reset();
        }
        bare.reset();
        regsim_usb_reset();
    }
    return 0;
}
