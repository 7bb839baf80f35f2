#ifndef EMAILADDRESS_H
#define EMAILADDRESS_H

// One mailbox of a message: the address and the display name shown with it.

#include <QString>

#include <memory>

class EmailAddress
{
public:
    explicit EmailAddress(const QString& qstrAddress = QString(), const QString& qstrName = QString())
        : qstrAddress(qstrAddress), qstrName(qstrName)
    {
    }

    QString getAddress() const { return qstrAddress; }
    QString getName() const { return qstrName; }
    void setAddress(const QString& address) { qstrAddress = address; }
    void setName(const QString& name) { qstrName = name; }

private:
    QString qstrAddress;
    QString qstrName;
};

// An address as the account and the receipts write it: "name <address>" or a bare address. The
// name is everything before the first "<", blanks and all; the address runs to the first ">"
// after it, or to the end. Nothing is trimmed or checked here.
std::unique_ptr<EmailAddress> parseEmailAddress(const QString& qstrText);

#endif // EMAILADDRESS_H
