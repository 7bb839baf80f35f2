#ifndef THOSTRESOLVER_H
#define THOSTRESOLVER_H

// Every host-name lookup of the program goes through here, so that a test can answer it
// instead of the system's resolver. A lookup never blocks the calling thread: the system's
// resolver runs on Qt's lookup threads, a test's stand-in on a pool thread, and the answer comes
// back on the context object's thread; it is dropped when the context is gone by then.

#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QString>

#include <functional>

class QObject;

class THostResolver
{
public:
    // A stand-in for the system's resolver: it may block, as the system's does, since it never
    // runs on the caller's thread.
    using Lookup = std::function<QHostInfo(const QString&)>;
    using Done = std::function<void(const QHostInfo&)>;
    // The addresses found (empty with a Russian reason when none).
    using Resolved = std::function<void(const QList<QHostAddress>& addresses, const QString& qstrError)>;
    // The first IPv4 address as dotted text (empty with a Russian reason when none).
    using FirstIPv4 = std::function<void(const QString& qstrAddress, const QString& qstrError)>;

    // An empty lookup restores the system's resolver.
    static void setLookup(Lookup lookup);

    // Looks the name up and calls done on context's thread.
    static void lookupHost(const QString& qstrName, QObject* context, Done done);

    // The addresses of the name. An address is taken as it is, without any lookup (no reverse
    // lookup, whose answer whoever runs that zone chooses); it is still answered later, never
    // from inside this call.
    static void resolve(const QString& qstrName, QObject* context, Resolved done);

    // The first IPv4 address of the name (the register takes only those).
    static void firstIPv4(const QString& qstrName, QObject* context, FirstIPv4 done);
};

#endif // THOSTRESOLVER_H
