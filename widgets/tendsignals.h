#ifndef TENDSIGNALS_H
#define TENDSIGNALS_H

// The signals that end a program from outside (SIGTERM from a log-out or `kill`, SIGINT from a
// terminal, SIGHUP from a closed terminal), brought into the event loop: a handler may do almost
// nothing, so it only writes the signal's number into a socket pair, and a notifier on the other
// end tells the program, which then ends through the same path as closing its window.
//
// One per program, made in main before the window; GUI thread. Elsewhere than on Unix it does nothing.

#include <QObject>

class QSocketNotifier;

class TEndSignals : public QObject
{
    Q_OBJECT
public:
    explicit TEndSignals(QObject* parent = nullptr);
    ~TEndSignals() override;

    // Whether the handlers are in place (false where the system refused the socket pair).
    bool isInstalled() const { return pNotifier != nullptr; }

    // Every modal box on the screen closed as its Escape would: nobody is there to answer it.
    static void closeBoxes();

signals:
    // Once, for the first signal: the program is asked to end.
    void signalEnd(int intSignal);

private:
    void slotReadable();

    QSocketNotifier* pNotifier = nullptr;
    bool boolTold = false;
};

#endif // TENDSIGNALS_H
