#ifndef TURLOPENER_H
#define TURLOPENER_H

// Opens web addresses that come from outside (the register's documentation address) with the
// desktop's browser. Only http and https addresses with a host are opened: a file, a program or
// another scheme must never be started from a value that a device hands us.

#include <QString>
#include <QUrl>

class TUrlOpener
{
public:
    enum Result
    {
        Opened,
        NotWebAddress,
        OpenFailed
    };

    // The address read tolerantly; an empty QUrl when it is not http(s) with a host.
    static QUrl webUrl(const QString& qstrText);
    static Result open(const QString& qstrText);
};

#endif // TURLOPENER_H
