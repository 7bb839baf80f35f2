#include "settingskeys.h"

#include "tsettingssaver.h"
#include "tuserfile.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace SettingsKeys
{

namespace
{

// Checked; when it fails the change waits, holding for the run, and the caller tells.
bool saved(const TSettingsSaver::Values& values)
{
    return TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                values, TSettingsSaver::OnFailure::Wait)
        .isEmpty();
}

// A number read back from the store counts only inside its range; text, a negative number or a
// value too large for its field reads as the fallback instead of being cut to some other value.
uint boundedUInt(const QString& key, uint min, uint max, uint fallback)
{
    bool ok = false;
    // Read wide: a narrower read wraps a too-large number round to a small one.
    const qlonglong number = value(key).toLongLong(&ok);
    return ok && number >= qlonglong(min) && number <= qlonglong(max) ? uint(number) : fallback;
}

} // namespace

QSettings programStore()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

QVariant value(const QString& key, const QVariant& defaultValue)
{
    return TSettingsSaver::value(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                 key, defaultValue);
}

QVariant nakopaValue(const QString& key, const QVariant& defaultValue)
{
    return TSettingsSaver::value(NakopaOrganization, NakopaApplication, key, defaultValue);
}

QString dataFolder()
{
    QString folder = value(DataFolder).toString();
    // An empty value would put the files into the file system's root; it means the default.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool hasSavedConnection()
{
    return value(ID).isValid() && savedInterface() != 0;
}

quint8 savedInterface()
{
    return quint8(boundedUInt(Interface, 1, 4, 0));
}

QString savedIdentifier()
{
    return value(ID).toString();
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
           QStringLiteral(". Программа пользуется ими до закрытия и сохранит их при следующем сохранении "
                          "настроек.");
}

WiFiParameters wifiParameters()
{
    WiFiParameters parameters;
    parameters.protocol = quint8(boundedUInt(Protocol, 0, 1, DefaultProtocol));
    parameters.ip = boundedUInt(IP, 0, 0xFFFFFFFFu, DefaultIP);
    parameters.port = quint16(boundedUInt(Port, 1, 65535, DefaultPort));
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
    return value(InspectorMode, 0).toInt();
}

int updateMode()
{
    return value(Update, 0).toInt();
}

} // namespace SettingsKeys
