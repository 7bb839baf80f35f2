#ifndef SETTINGSKEYS_H
#define SETTINGSKEYS_H

// The program's settings store: the keys that several classes share, their defaults, and typed
// accessors. Every access opens the store afresh (organisation and application name, no group),
// so what one class writes is what the next reader sees.

#include <QLatin1String>
#include <QSettings>
#include <QString>

namespace SettingsKeys
{

// The connection to the register.
constexpr QLatin1String Interface("interface");
constexpr QLatin1String ID("ID");
// Presence only: allows the USB reconnection after a device change.
constexpr QLatin1String Key("key");

// The Wi-Fi link's transport, address and port.
constexpr QLatin1String Protocol("protocol");
constexpr QLatin1String IP("ip");
constexpr QLatin1String Port("port");
constexpr quint8 DefaultProtocol = 0;
// 192.168.1.93 as a 32-bit number.
constexpr quint32 DefaultIP = 0xC0A8015Du;
constexpr QLatin1String DefaultHost("192.168.1.93");
constexpr quint16 DefaultPort = 9999;

// Program options.
constexpr QLatin1String Update("Update");
constexpr QLatin1String InspectorMode("InspectorMode");

// The main window's geometry.
constexpr QLatin1String Pos("pos");
constexpr QLatin1String Size("size");
constexpr QLatin1String WindowState("windowState");

// nakopa's own store, where the hand-over leaves the interface type.
constexpr QLatin1String NakopaOrganization("Quorvane");
constexpr QLatin1String NakopaApplication("nakopa");

// The running program's store.
QSettings programStore();

// The saved connection: both keys present, or none.
bool hasSavedConnection();
quint8 savedInterface();
QString savedIdentifier();
void saveConnection(quint8 quint8Type, const QString& qstrIdentifier);
void forgetConnection();
bool hasReconnectKey();

struct WiFiParameters
{
    quint8 protocol = DefaultProtocol;
    quint32 ip = DefaultIP;
    quint16 port = DefaultPort;
};
WiFiParameters wifiParameters();
void setWiFiParameters(const WiFiParameters& parameters);

int inspectorMode();
void setInspectorMode(int intState);
int updateMode();
void setUpdateMode(int intMode);

} // namespace SettingsKeys

#endif // SETTINGSKEYS_H
