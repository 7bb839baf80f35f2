#ifndef TTLSLOADER_H
#define TTLSLOADER_H

// The TLS library and the system's certificates load once per process, on the first TLS socket
// made, and that costs a few tenths of a second. They load here on a thread of Qt's pool instead,
// and whoever makes a socket first waits for them by signal: the window's thread never loads
// them itself. Window's thread only, but for the load itself.

#include <QObject>

#include <functional>

class TTlsLoader : public QObject
{
    Q_OBJECT
public:
    // Begins the load in the background, once per process; later calls do nothing.
    static void start();
    static bool isLoaded();
    // Runs fn on the context's thread once the library is loaded (starting the load if need
    // be): at once when it is loaded already. Nothing runs once the context is gone.
    static void whenLoaded(QObject* context, const std::function<void()>& fn);

signals:
    void loaded();

private:
    TTlsLoader() = default;
    static TTlsLoader* instance();

    bool boolStarted = false;
    bool boolLoaded = false;
};

#endif // TTLSLOADER_H
