#include "settingskeys.h"

#include "tsettingssaver.h"
#include "tuserfile.h"

#include <QCoreApplication>

namespace SettingsKeys
{

namespace
{

// A number read back from the store counts only inside its range; text, a negative number or a
// value too large for its field reads as the fallback instead of being cut to some other value.
uint boundedUInt(const QSettings& settings, const QString& key, uint min, uint max, uint fallback)
{
    bool ok = false;
    // Read wide: a narrower read wraps a too-large number round to a small one.
    const qlonglong value = settings.value(key).toLongLong(&ok);
    return ok && value >= qlonglong(min) && value <= qlonglong(max) ? uint(value) : fallback;
}

// Checked, and not left in Qt's cache when it fails: the caller tells, and nothing saves it later
// behind the person's back.
bool saved(const TSettingsSaver::Values& values)
{
    return TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                values, TSettingsSaver::OnFailure::Forget)
        .isEmpty();
}

} // namespace

QSettings programStore()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

bool hasSavedConnection()
{
    const QSettings settings = programStore();
    return settings.contains(ID) && savedInterface() != 0;
}

quint8 savedInterface()
{
    return quint8(boundedUInt(programStore(), Interface, 1, 4, 0));
}

QString savedIdentifier()
{
    return programStore().value(ID).toString();
}

bool saveConnection(quint8 quint8Type, const QString& qstrIdentifier)
{
    return saved({qMakePair(QString(Interface), QVariant(uint(quint8Type))),
                  qMakePair(QString(ID), QVariant(qstrIdentifier))});
}

bool forgetConnection()
{
    return saved({qMakePair(QString(Interface), QVariant()), qMakePair(QString(ID), QVariant())});
}

QString writeFailedText()
{
    const QString file = programStore().fileName();
    return TUserFile::describe(QStringLiteral("Не удалось сохранить настройки подключения в файл настроек"),
                               file, TSettingsSaver::reasonOf(file)) +
           QStringLiteral(". При следующем запуске программа их не найдёт.");
}

WiFiParameters wifiParameters()
{
    const QSettings settings = programStore();
    WiFiParameters parameters;
    parameters.protocol = quint8(boundedUInt(settings, Protocol, 0, 1, DefaultProtocol));
    parameters.ip = boundedUInt(settings, IP, 0, 0xFFFFFFFFu, DefaultIP);
    parameters.port = quint16(boundedUInt(settings, Port, 1, 65535, DefaultPort));
    return parameters;
}

bool setWiFiParameters(const WiFiParameters& parameters)
{
    return saved({qMakePair(QString(Protocol), QVariant(uint(parameters.protocol))),
                  qMakePair(QString(IP), QVariant(uint(parameters.ip))),
                  qMakePair(QString(Port), QVariant(uint(parameters.port)))});
}

int inspectorMode()
{
    return programStore().value(InspectorMode, 0).toInt();
}

void setInspectorMode(int intState)
{
    TSettingsSaver::saveOrTell(InspectorMode, intState, nullptr);
}

int updateMode()
{
    return programStore().value(Update, 0).toInt();
}

void setUpdateMode(int intMode)
{
    TSettingsSaver::saveOrTell(Update, intMode, nullptr);
}

} // namespace SettingsKeys
