#ifndef TBACKUPENTRY_H
#define TBACKUPENTRY_H

// One saved copy of a register's settings: the register's identity, its settings block
// (parameter 85) in Base64, the user's description and the moment of the backup.

#include <QString>

class QJsonObject;

class TBackupEntry
{
public:
    TBackupEntry() = default;
    // A lookup key: the register's model and factory number only.
    TBackupEntry(const QString& qstrName, const QString& qstrNumber);
    TBackupEntry(const QString& qstrName, const QString& qstrNumber, const QString& qstrVersion,
                 const QString& qstrBuild, const QString& qstrSettings, const QString& qstrNotes,
                 qint64 qint64Date);

    // From one element of "table": a missing or mistyped key leaves its field empty (date 0).
    void read(const QJsonObject& json);
    void write(QJsonObject& json) const;

    // Same model name and numerically equal factory numbers (000123 and 123; an empty or
    // non-numeric number counts as 0).
    bool isSameRegister(const TBackupEntry& other) const;

    QString getName() const { return qstrName; }
    QString getNumber() const { return qstrNumber; }
    QString getVersion() const { return qstrVersion; }
    QString getBuild() const { return qstrBuild; }
    QString getSettings() const { return qstrSettings; }
    QString getNotes() const { return qstrNotes; }
    qint64 getDate() const { return qint64Date; }
    void setName(const QString& text) { qstrName = text; }
    void setNumber(const QString& text) { qstrNumber = text; }
    void setVersion(const QString& text) { qstrVersion = text; }
    void setBuild(const QString& text) { qstrBuild = text; }
    void setSettings(const QString& text) { qstrSettings = text; }
    void setNotes(const QString& text) { qstrNotes = text; }
    void setDate(qint64 value) { qint64Date = value; }

private:
    QString qstrName;
    QString qstrNumber;
    QString qstrVersion;
    QString qstrBuild;
    QString qstrSettings;
    QString qstrNotes;
    qint64 qint64Date = 0;
};

#endif // TBACKUPENTRY_H
