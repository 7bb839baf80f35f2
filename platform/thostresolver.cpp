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

bool THostResolver::firstIPv4(const QString& qstrName, QString* qstrAddress, QString* qstrError)
{
    const QHostInfo info = lookup(qstrName);
    if (info.error() != QHostInfo::NoError)
    {
        const QString reason =
            info.errorString().isEmpty() ? QStringLiteral("неизвестная ошибка") : info.errorString();
        *qstrError = QStringLiteral("Не удалось найти адрес узла %1: %2").arg(qstrName, reason);
        return false;
    }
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
