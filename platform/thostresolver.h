#ifndef THOSTRESOLVER_H
#define THOSTRESOLVER_H

// Every host-name lookup of the program goes through here, so that a test can answer it
// instead of the system's resolver. The lookups block the calling thread, as the settings
// pages expect.

#include <QHostInfo>
#include <QString>

#include <functional>

class THostResolver
{
public:
    using Lookup = std::function<QHostInfo(const QString&)>;

    // A lookup of this name; the system's resolver unless a test set its own.
    static QHostInfo lookup(const QString& qstrName);
    // An empty lookup restores the system's resolver.
    static void setLookup(Lookup lookup);

    // The first IPv4 address of the name, as dotted text; false with a Russian reason when the
    // lookup failed or found no IPv4 address (the register takes only those).
    static bool firstIPv4(const QString& qstrName, QString* qstrAddress, QString* qstrError);
    // Whether the name can be reached, with the same Russian reason when not. An address is
    // taken as it is: no reverse lookup, whose answer whoever runs that zone chooses.
    static bool resolves(const QString& qstrName, QString* qstrError);
};

#endif // THOSTRESOLVER_H
