#ifndef TOFDENTRY_H
#define TOFDENTRY_H

// One row of the ОФД server directory: the operator's name and INN and its server's host and
// port. Nothing is checked or normalised: a file written by other means is read as it is.

#include <QJsonObject>
#include <QString>

class TOfdEntry
{
public:
    QString name() const { return qstrName; }
    QString id() const { return qstrId; }
    QString address() const { return qstrAddress; }
    quint16 port() const { return quint16Port; }
    void setName(const QString& qstr) { qstrName = qstr; }
    void setId(const QString& qstr) { qstrId = qstr; }
    void setAddress(const QString& qstr) { qstrAddress = qstr; }
    void setPort(quint16 quint16) { quint16Port = quint16; }

    void read(const QJsonObject& json);
    void write(QJsonObject& json) const;

    bool operator==(const TOfdEntry& other) const
    {
        return qstrName == other.qstrName && qstrId == other.qstrId && qstrAddress == other.qstrAddress &&
               quint16Port == other.quint16Port;
    }
    bool operator!=(const TOfdEntry& other) const { return !(*this == other); }

private:
    QString qstrName;
    QString qstrId;
    QString qstrAddress;
    quint16 quint16Port = 0;
};

#endif // TOFDENTRY_H
