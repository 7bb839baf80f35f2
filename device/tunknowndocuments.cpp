/*
 * Keeps records of unsettled fiscal documents as one JSON text in the settings store: an object
 * per kind, and in it a record per ФН number. Every query and change parses that text anew through
 * all(), and keep and forget write the whole of it back through write(). Claims live apart, in a
 * set in memory shared by all instances: they hide a record from any, find and findOnly without
 * touching what is stored. They end with the process, so a record left under way shows up at the
 * next start.
 */
#include "tunknowndocuments.h"

#include "deviceprofile.h"
#include "settingskeys.h"
#include "tsettingssaver.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>

namespace
{
// The store the profile names, else the application's own.
QString organization()
{
    const DeviceProfile& profile = DeviceProfile::current();
    // Tests storeApplication, as application() does, so that both names come from the same source
    // and never mix the profile's store with the application's.
    return *profile.storeApplication == '\0' ? QCoreApplication::organizationName()
                                             : QString::fromUtf8(profile.storeOrganization);
}

QString application()
{
    const DeviceProfile& profile = DeviceProfile::current();
    return *profile.storeApplication == '\0' ? QCoreApplication::applicationName()
                                             : QString::fromUtf8(profile.storeApplication);
}

// The records claimed by a living outcome in this run, as "kind key/ФН number".
QSet<QString>& claimed()
{
    // Static, so objects made separately for the same kind see each other's claims; the kind key
    // in each entry keeps kinds with the same ФН number apart.
    static QSet<QString> set;
    return set;
}

// The keys as earlier versions wrote them; the later ones are simply absent from their records
// (an older reader ignores "underWay" and takes such a record for an unknown fate, as it is).
QJsonObject toJson(const TUnknownDocuments::Record& record)
{
    const TDocumentMark& mark = record.objBefore;
    QJsonObject o;
    o.insert(QStringLiteral("kind"), record.intKind);
    o.insert(QStringLiteral("lost"), int(record.quint16Lost));
    o.insert(QStringLiteral("sum"), record.dSum);
    if (record.intPart != 0)
        o.insert(QStringLiteral("part"), record.intPart);
    if (record.qint64SentAt != 0)
        o.insert(QStringLiteral("sentAt"), double(record.qint64SentAt));
    if (record.boolUnderWay)
        o.insert(QStringLiteral("underWay"), true);
    // The mark's flags are not written themselves: a group's keys are present just when its flag
    // was set, and fromJson restores the flag from that. Writing zeros for an unset group would
    // turn "not read" into a real reading of zero.
    if (mark.boolStatus)
    {
        o.insert(QStringLiteral("phase"), int(mark.objStatus.quint8Phase));
        o.insert(QStringLiteral("shift"), int(mark.objStatus.quint8Shift));
        o.insert(QStringLiteral("open"), int(mark.objStatus.quint8OpenDocument));
        o.insert(QStringLiteral("number"), double(mark.objStatus.quint32LastDocumentNumber));
    }
    if (mark.boolValidity)
        o.insert(QStringLiteral("registrations"), int(mark.objValidity.quint8RegistrationsMade));
    if (mark.boolShift)
    {
        o.insert(QStringLiteral("shiftNumber"), int(mark.objShift.quint16ShiftNumber));
        o.insert(QStringLiteral("receipts"), int(mark.objShift.quint16ReceiptNumber));
    }
    if (mark.boolCount)
        o.insert(QStringLiteral("count"), double(mark.quint32Count));
    return o;
}

TUnknownDocuments::Record fromJson(const QJsonObject& o, const QString& numberFN)
{
    TUnknownDocuments::Record record;
    // An absent key reads as 0 or false, which matches the record's defaults, so fields left out
    // by toJson and older records need no special case.
    record.intKind = o.value(QStringLiteral("kind")).toInt();
    record.intPart = o.value(QStringLiteral("part")).toInt();
    record.quint16Lost = quint16(o.value(QStringLiteral("lost")).toInt());
    record.dSum = o.value(QStringLiteral("sum")).toDouble();
    record.qint64SentAt = qint64(o.value(QStringLiteral("sentAt")).toDouble());
    record.boolUnderWay = o.value(QStringLiteral("underWay")).toBool();
    TDocumentMark& mark = record.objBefore;
    // One key stands for its whole group: "phase" also vouches for "shift", "open" and "number",
    // so toJson must go on writing them together.
    if (o.contains(QStringLiteral("phase")))
    {
        mark.boolStatus = true;
        mark.objStatus.quint8Phase = quint8(o.value(QStringLiteral("phase")).toInt());
        mark.objStatus.quint8Shift = quint8(o.value(QStringLiteral("shift")).toInt());
        mark.objStatus.quint8OpenDocument = quint8(o.value(QStringLiteral("open")).toInt());
        mark.objStatus.quint32LastDocumentNumber = quint32(o.value(QStringLiteral("number")).toDouble());
        // The ФН number is not in the record's JSON; it is the key the record was stored under,
        // passed in by find.
        mark.setNumberFN(numberFN);
    }
    if (o.contains(QStringLiteral("registrations")))
    {
        mark.boolValidity = true;
        mark.objValidity.quint8RegistrationsMade = quint8(o.value(QStringLiteral("registrations")).toInt());
    }
    if (o.contains(QStringLiteral("shiftNumber")))
    {
        mark.boolShift = true;
        mark.objShift.quint16ShiftNumber = quint16(o.value(QStringLiteral("shiftNumber")).toInt());
        mark.objShift.quint16ReceiptNumber = quint16(o.value(QStringLiteral("receipts")).toInt());
    }
    if (o.contains(QStringLiteral("count")))
    {
        mark.boolCount = true;
        mark.quint32Count = quint32(o.value(QStringLiteral("count")).toDouble());
    }
    return record;
}
} // namespace

TUnknownDocuments::TUnknownDocuments(const QString& qstrKindKey) : qstrKey(qstrKindKey) {}

QJsonObject TUnknownDocuments::all()
{
    const QString text =
        TSettingsSaver::value(organization(), application(), SettingsKeys::UnknownDocuments).toString();
    // Missing or malformed text yields an empty object, so the callers see no records rather than
    // an error.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString TUnknownDocuments::write(const QJsonObject& qjsonAll)
{
    // With no records left an invalid QVariant is handed to the saver instead of the text "{}".
    const QVariant value =
        qjsonAll.isEmpty()
            ? QVariant()
            : QVariant(QString::fromUtf8(QJsonDocument(qjsonAll).toJson(QJsonDocument::Compact)));
    return TSettingsSaver::save(organization(), application(),
                                {qMakePair(QString(SettingsKeys::UnknownDocuments), value)},
                                TSettingsSaver::OnFailure::Wait);
}

bool TUnknownDocuments::any() const
{
    const QJsonObject kind = all().value(qstrKey).toObject();
    // A kind missing from the store gives an empty object here, and the loop does not run.
    for (auto it = kind.begin(); it != kind.end(); ++it)
        if (!claimed().contains(qstrKey + QLatin1Char('/') + it.key()))
            return true;
    return false;
}

bool TUnknownDocuments::find(const QString& qstrNumberFN, Record& record) const
{
    const QJsonObject kind = all().value(qstrKey).toObject();
    // A claimed record answers like a missing one, and the caller's record is left untouched in
    // both cases.
    if (!kind.contains(qstrNumberFN) || claimed().contains(qstrKey + QLatin1Char('/') + qstrNumberFN))
        return false;
    record = fromJson(kind.value(qstrNumberFN).toObject(), qstrNumberFN);
    return true;
}

bool TUnknownDocuments::findOnly(Record& record) const
{
    const QJsonObject kind = all().value(qstrKey).toObject();
    // Null means that no unclaimed key has been met yet. With two records, one of them claimed,
    // the other is returned; with both unclaimed, the second one met ends the search with false.
    QString only;
    for (auto it = kind.begin(); it != kind.end(); ++it)
    {
        if (claimed().contains(qstrKey + QLatin1Char('/') + it.key()))
            continue;
        if (!only.isNull())
            return false;
        only = it.key();
    }
    return !only.isNull() && find(only, record);
}

QString TUnknownDocuments::keep(const QString& qstrNumberFN, const Record& record)
{
    // The whole store is read and written back, so records of other kinds and other ФН survive. An
    // earlier record of this kind for the same ФН is replaced, since one key holds one record.
    QJsonObject everything = all();
    QJsonObject kind = everything.value(qstrKey).toObject();
    kind.insert(qstrNumberFN, toJson(record));
    everything.insert(qstrKey, kind);
    return write(everything);
}

QString TUnknownDocuments::forget(const QString& qstrNumberFN)
{
    QJsonObject everything = all();
    QJsonObject kind = everything.value(qstrKey).toObject();
    // Nothing to remove counts as success, and no save is made.
    if (!kind.contains(qstrNumberFN))
        return QString();
    kind.remove(qstrNumberFN);
    // The kind's key goes with its last record; otherwise empty objects would stay and write()
    // would not see the store as empty.
    if (kind.isEmpty())
        everything.remove(qstrKey);
    else
        everything.insert(qstrKey, kind);
    return write(everything);
}

void TUnknownDocuments::claim(const QString& qstrNumberFN)
{
    // The stored record is not looked up, so a claim can come before keep. Claims are not counted:
    // two for the same ФН are undone by one release.
    claimed().insert(qstrKey + QLatin1Char('/') + qstrNumberFN);
}

void TUnknownDocuments::release(const QString& qstrNumberFN)
{
    // The stored record stays and becomes visible to the queries again; removing it takes forget.
    claimed().remove(qstrKey + QLatin1Char('/') + qstrNumberFN);
}
