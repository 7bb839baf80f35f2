#include "settingskeys.h"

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

bool flushed(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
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
    QSettings settings = programStore();
    settings.setValue(Interface, uint(quint8Type));
    settings.setValue(ID, qstrIdentifier);
    return flushed(settings);
}

bool forgetConnection()
{
    QSettings settings = programStore();
    settings.remove(Interface);
    settings.remove(ID);
    return flushed(settings);
}

QString writeFailedText()
{
    return QStringLiteral("Не удалось сохранить настройки подключения: файл настроек %1 недоступен для "
                          "записи. При следующем запуске программа их не найдёт.")
        .arg(programStore().fileName());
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
    QSettings settings = programStore();
    settings.setValue(Protocol, uint(parameters.protocol));
    settings.setValue(IP, uint(parameters.ip));
    settings.setValue(Port, uint(parameters.port));
    return flushed(settings);
}

int inspectorMode()
{
    return programStore().value(InspectorMode, 0).toInt();
}

void setInspectorMode(int intState)
{
    programStore().setValue(InspectorMode, intState);
}

int updateMode()
{
    return programStore().value(Update, 0).toInt();
}

void setUpdateMode(int intMode)
{
    programStore().setValue(Update, intMode);
}

} // namespace SettingsKeys
