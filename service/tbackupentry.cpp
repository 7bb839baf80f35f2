/*
 * Converts one backup record between its fields and a JSON object, and tells whether two records
 * belong to the same register. Reading and writing share one set of key constants, so changing a
 * key makes files written earlier load that field as empty. Reading reports no errors: a value of
 * the wrong type becomes an empty string or 0.
 */
#include "tbackupentry.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace
{
const QString KeyName = QStringLiteral("name");
const QString KeyNumber = QStringLiteral("number");
const QString KeyVersion = QStringLiteral("version");
const QString KeyBuild = QStringLiteral("build");
const QString KeySettings = QStringLiteral("settings");
const QString KeyNotes = QStringLiteral("notes");
const QString KeyDate = QStringLiteral("date");

QString textOf(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? value.toString() : QString();
}

// Whole seconds toward zero. A value beyond the 64-bit range (a damaged or foreign file)
// counts as 0 instead of an undefined conversion.
qint64 secondsOf(const QJsonValue& value)
{
    // A missing key arrives as an undefined value and a quoted number as a string, so both end
    // here.
    if (!value.isDouble())
        return 0;
    const double seconds = std::trunc(value.toDouble());
    // The limits lie just inside the qint64 range of about 9.22e18, so the cast below is defined;
    // 1700000000.9 gives 1700000000.
    if (!std::isfinite(seconds) || seconds < -9.2e18 || seconds > 9.2e18)
        return 0;
    return static_cast<qint64>(seconds);
}

// Leading zeros drop out, so 000123 gives 123; a number above 4294967295 does not fit and gives 0.
quint32 numberValue(const QString& text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

TBackupEntry::TBackupEntry(const QString& qstrName, const QString& qstrNumber)
    : qstrName(qstrName), qstrNumber(qstrNumber)
{
}

TBackupEntry::TBackupEntry(const QString& qstrName, const QString& qstrNumber, const QString& qstrVersion,
                           const QString& qstrBuild, const QString& qstrSettings, const QString& qstrNotes,
                           qint64 qint64Date)
    : qstrName(qstrName), qstrNumber(qstrNumber), qstrVersion(qstrVersion), qstrBuild(qstrBuild),
      qstrSettings(qstrSettings), qstrNotes(qstrNotes), qint64Date(qint64Date)
{
}

void TBackupEntry::read(const QJsonObject& json)
{
    qstrName = textOf(json, KeyName);
    qstrNumber = textOf(json, KeyNumber);
    qstrVersion = textOf(json, KeyVersion);
    qstrBuild = textOf(json, KeyBuild);
    qstrSettings = textOf(json, KeySettings);
    qstrNotes = textOf(json, KeyNotes);
    qint64Date = secondsOf(json.value(KeyDate));
}

void TBackupEntry::write(QJsonObject& json) const
{
    json.insert(KeyName, qstrName);
    json.insert(KeyNumber, qstrNumber);
    json.insert(KeyVersion, qstrVersion);
    json.insert(KeyBuild, qstrBuild);
    json.insert(KeySettings, qstrSettings);
    json.insert(KeyNotes, qstrNotes);
    json.insert(KeyDate, double(qint64Date));
}

bool TBackupEntry::isSameRegister(const TBackupEntry& other) const
{
    // The name must match exactly, case included. Version, build and date play no part, so a
    // two-field lookup key can match a full entry.
    return qstrName == other.qstrName && numberValue(qstrNumber) == numberValue(other.qstrNumber);
}
