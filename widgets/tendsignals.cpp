#include "tendsignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{
#ifdef Q_OS_UNIX
// The pair's ends: the handler writes into [0], the notifier reads [1].
int pair[2] = {-1, -1};
const int Ended[] = {SIGTERM, SIGINT, SIGHUP};
// What each signal did before, given back when the program no longer listens.
struct sigaction before[3];
bool replaced[3] = {false, false, false};

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pair means a signal is waiting to be read already: one is enough.
    [[maybe_unused]] const ssize_t written = ::write(pair[0], &byte, 1);
    errno = saved;
}
#endif
} // namespace

TEndSignals::TEndSignals(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
    {
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (::sigaction(Ended[i], nullptr, &before[i]) != 0 || before[i].sa_handler == SIG_IGN)
            continue;
        replaced[i] = ::sigaction(Ended[i], &action, nullptr) == 0;
    }
    pNotifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(pNotifier, &QSocketNotifier::activated, this, &TEndSignals::slotReadable);
#endif
}

TEndSignals::~TEndSignals()
{
#ifdef Q_OS_UNIX
    if (!pNotifier)
        return;
    // A signal after this point does what it did before.
    for (int i = 0; i < 3; ++i)
        if (replaced[i])
        {
            ::sigaction(Ended[i], &before[i], nullptr);
            replaced[i] = false;
        }
    delete pNotifier;
    pNotifier = nullptr;
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
#endif
}

void TEndSignals::slotReadable()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    int number = 0;
    while (::read(pair[1], &byte, 1) == 1)
        if (number == 0)
            number = byte;
    if (number == 0 || boolTold)
        return;
    boolTold = true;
    emit signalEnd(number);
#endif
}

void TEndSignals::closeBoxes()
{
    // Each box closed brings the one under it to the top; one that will not close ends the walk.
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget())
    {
        if (modal == last)
            break;
        last = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
