#ifndef TPROGRAMSTART_H
#define TPROGRAMSTART_H

// Hands the register over to the other program: starts it and tells, once, whether it came up.
// The started program finds a local socket named in its environment and says "up" on it once its
// window is shown and its join of the register is under way (TUpNotice). Ending before that, or
// saying nothing within the bound, is a failed start, told with the reason in words: the
// system's, or the first line the program wrote to its standard error (no display, for one).
// Its standard error passes on to ours until then; once up, it takes back our standard error,
// which it holds as descriptor 3 meanwhile, and writes there itself.
//
// A program of another maker (the installer) says nothing. It counts as up once it has run for
// the settle time (3 s) without ending, or when it ends within it with status 0 (its work done, or
// handed on to a program of its own); ending otherwise within that time, or not starting at all,
// is a failed start told as above. Its standard error goes to a file of ours that has no name,
// read for that first line: a pipe would break under it once we have quit.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

class TProgramStart : public QObject
{
    Q_OBJECT
public:
    // The environment variable that names the socket.
    static const char* const NoticeVariable;
    // Test seam: how long the program has to say it is up (15 s).
    static void setUpTimeout(int ms);
    // Test seam: how long another maker's program must run to count as up (3 s).
    static void setSettleTime(int ms);

    enum class UpWhen
    {
        // Our own programs say so (TUpNotice).
        ItSaysSo,
        // Another maker's program: it has run for the settle time, or ended well within it.
        ItSettles,
    };

    // qstrName names the program in the messages ("nakopa", "программу обновления").
    explicit TProgramStart(const QString& qstrName, QObject* parent = nullptr,
                           UpWhen upWhen = UpWhen::ItSaysSo);
    ~TProgramStart() override;

    // One of the two signals follows, from the event loop, never from within.
    void start(const QString& qstrProgram, const QStringList& qslArguments);

signals:
    void signalUp();
    // «Не удалось запустить nakopa: …»
    void signalFailed(const QString& qstrReason);

private:
    void acceptNotices();
    void readNotice(int fd);
    void readStandardError();
    void ended(qint64 pid, int status);
    void timedOut();
    void finish(bool up, const QString& reason = QString());
    void closeNotices();
    bool startSettling(const QString& qstrProgram, const QStringList& qslArguments, QString* qstrError);
    // The first line of the settling program's standard error, read from the start of its file.
    void readErrorFile();

    QString qstrName;
    UpWhen upWhen;
    qint64 pid = 0;
    bool done = false;
    // The socket the program says "up" on, in a folder of our own, and its connections.
    QByteArray folder;
    int listener = -1;
    std::unique_ptr<QSocketNotifier> listenerNotifier;
    QList<QSocketNotifier*> notices;
    // Our end of the program's standard error (a pipe, or the settling program's file); its
    // first line.
    int errorPipe = -1;
    std::unique_ptr<QSocketNotifier> errorNotifier;
    QByteArray firstLine;
    bool firstLineDone = false;
    QTimer timer;
};

#endif // TPROGRAMSTART_H
