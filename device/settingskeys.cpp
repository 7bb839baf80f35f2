#include "settingskeys.h"

#include <QCoreApplication>

namespace SettingsKeys
{

QSettings programStore()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

bool hasSavedConnection()
{
    const QSettings settings = programStore();
    return settings.contains(Interface) && settings.contains(ID);
}

quint8 savedInterface()
{
    return quint8(programStore().value(Interface).toUInt());
}

QString savedIdentifier()
{
    return programStore().value(ID).toString();
}

void saveConnection(quint8 quint8Type, const QString& qstrIdentifier)
{
    QSettings settings = programStore();
    settings.setValue(Interface, uint(quint8Type));
    settings.setValue(ID, qstrIdentifier);
}

void forgetConnection()
{
    QSettings settings = programStore();
    settings.remove(Interface);
    settings.remove(ID);
}

bool hasReconnectKey()
{
    return programStore().contains(Key);
}

WiFiParameters wifiParameters()
{
    const QSettings settings = programStore();
    WiFiParameters parameters;
    parameters.protocol = quint8(settings.value(Protocol, uint(DefaultProtocol)).toUInt());
    parameters.ip = settings.value(IP, uint(DefaultIP)).toUInt();
    parameters.port = quint16(settings.value(Port, uint(DefaultPort)).toUInt());
    return parameters;
}

void setWiFiParameters(const WiFiParameters& parameters)
{
    QSettings settings = programStore();
    settings.setValue(Protocol, uint(parameters.protocol));
    settings.setValue(IP, uint(parameters.ip));
    settings.setValue(Port, uint(parameters.port));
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
