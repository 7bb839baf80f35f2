#ifndef TPROVIDER_H
#define TPROVIDER_H

// One supplier of the supplier list: name, INN and phones, as the user typed them.

#include <QJsonObject>
#include <QString>

class TProvider
{
public:
    TProvider() = default;
    TProvider(const QString& qstrName, const QString& qstrId, const QString& qstrPhone);

    QString name() const { return qstrName; }
    QString id() const { return qstrId; }
    QString phone() const { return qstrPhone; }
    void setName(const QString& qstrValue) { qstrName = qstrValue; }
    void setId(const QString& qstrValue) { qstrId = qstrValue; }
    void setPhone(const QString& qstrValue) { qstrPhone = qstrValue; }

    // A member that is missing or not a string reads as an empty text.
    void read(const QJsonObject& json);
    // All three members are written, empty ones included.
    void write(QJsonObject& json) const;

    bool operator==(const TProvider& other) const;

private:
    QString qstrName;
    QString qstrId;
    QString qstrPhone;
};

#endif // TPROVIDER_H
