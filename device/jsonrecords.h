#ifndef JSONRECORDS_H
#define JSONRECORDS_H

// A list of records kept as one array of objects under a key of a file's root object (the
// supplier list, the ОФД directory). A record reads and writes itself from and to its own
// object (read(const QJsonObject&), write(QJsonObject&) const).

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace JsonRecords
{
// Every element of the array in order; an element that is no object counts as an empty record,
// and a missing key or a value that is no array as no records.
template <typename Record> QList<Record> read(const QJsonObject& json, const QString& qstrKey)
{
    QList<Record> records;
    const QJsonArray array = json.value(qstrKey).toArray();
    for (const QJsonValue& value : array)
    {
        Record record;
        record.read(value.toObject());
        records.append(record);
    }
    return records;
}

template <typename Record> void write(const QList<Record>& records, const QString& qstrKey, QJsonObject& json)
{
    QJsonArray array;
    for (const Record& record : records)
    {
        QJsonObject object;
        record.write(object);
        array.append(object);
    }
    json[qstrKey] = array;
}
} // namespace JsonRecords

#endif // JSONRECORDS_H
