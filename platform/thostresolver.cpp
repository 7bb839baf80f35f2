/*
 * Turns host names into addresses through one replaceable, process-wide lookup function. resolves
 * and firstIPv4 both hand the lookup's result to found, which words a failure, and then examine
 * the address list themselves. The error text is written only when the answer is false.
 */
#include "thostresolver.h"

#include <QAbstractSocket>
#include <QHostAddress>

namespace
{
THostResolver::Lookup& current()
{
    static THostResolver::Lookup lookup;
    return lookup;
}
} // namespace

QHostInfo THostResolver::lookup(const QString& qstrName)
{
    if (current())
        return current()(qstrName);
    return QHostInfo::fromName(qstrName);
}

void THostResolver::setLookup(Lookup lookup)
{
    current() = std::move(lookup);
}

namespace
{
bool found(const QString& qstrName, const QHostInfo& info, QString* qstrError)
{
    if (info.error() == QHostInfo::NoError)
        return true;
    const QString reason =
        info.errorString().isEmpty() ? QStringLiteral("неизвестная ошибка") : info.errorString();
    *qstrError = QStringLiteral("Не удалось найти адрес узла %1: %2").arg(qstrName, reason);
    return false;
}
} // namespace

bool THostResolver::resolves(const QString& qstrName, QString* qstrError)
{
    // Text that parses as an IP address passes without any lookup; firstIPv4 has no such shortcut.
    if (!QHostAddress(qstrName).isNull())
        return true;
    const QHostInfo info = lookup(qstrName);
    if (!found(qstrName, info, qstrError))
        return false;
    // A lookup may report no error and still bring an empty list.
    if (info.addresses().isEmpty())
    {
        *qstrError = QStringLiteral("Не удалось найти адрес узла %1: адресов нет").arg(qstrName);
        return false;
    }
    return true;
}

bool THostResolver::firstIPv4(const QString& qstrName, QString* qstrAddress, QString* qstrError)
{
    const QHostInfo info = lookup(qstrName);
    if (!found(qstrName, info, qstrError))
        return false;
    // The first IPv4 entry in the lookup's order wins; a list of IPv6 entries alone ends in the
    // error below.
    for (const QHostAddress& address : info.addresses())
    {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
        {
            *qstrAddress = address.toString();
            return true;
        }
    }
    *qstrError = QStringLiteral("У узла %1 нет адреса IPv4").arg(qstrName);
    return false;
}
