#ifndef TCHILDREAPER_H
#define TCHILDREAPER_H

// Programs we start are our children: each is waited for when it ends, so that none lingers as a
// zombie while the starter lives, and whoever cares hears how it ended. The watch runs on the
// application's thread, through its event loop (a process descriptor per child); a start from
// another thread hands the child over to it.

#include <QObject>

class QSocketNotifier;

class TChildReaper : public QObject
{
    Q_OBJECT
public:
    static TChildReaper* instance();
    // Waits for this child in the background. Any thread.
    static void watch(qint64 pid);

signals:
    // On the application's thread, once per watched child; status as waitpid gives it.
    void signalEnded(qint64 pid, int status);

private:
    explicit TChildReaper(QObject* parent);
    void watchHere(qint64 pid, int pidfd);
    void reap(qint64 pid, QSocketNotifier* notifier);
};

#endif // TCHILDREAPER_H
