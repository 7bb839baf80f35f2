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
// A key from a string literal, its length known to the compiler (QLatin1String's own
// constructor counts with strlen, which not every compiler takes as a constant).
template <int N> constexpr QLatin1String literal(const char (&text)[N])
{
    return QLatin1String(text, N - 1);
}

// The connection to the register.
constexpr QLatin1String Interface = literal("interface");
constexpr QLatin1String ID = literal("ID");

// The Wi-Fi link's transport, address and port.
constexpr QLatin1String Protocol = literal("protocol");
constexpr QLatin1String IP = literal("ip");
constexpr QLatin1String Port = literal("port");
constexpr quint8 DefaultProtocol = 0;
// 192.168.1.93 as a 32-bit number.
constexpr quint32 DefaultIP = 0xC0A8015Du;
constexpr QLatin1String DefaultHost = literal("192.168.1.93");
constexpr quint16 DefaultPort = 9999;

// Program options.
constexpr QLatin1String Update = literal("Update");
constexpr QLatin1String InspectorMode = literal("InspectorMode");
// 2: receipts go to the register line by line.
constexpr QLatin1String PortionPrintSales = literal("PortionPrintSales");
// Not 0: the ЕГАИС page reports on the last receipt.
constexpr QLatin1String Report = literal("Report");
// The folder of downloads and the backup list.
constexpr QLatin1String DataFolder = literal("dFolder");

// Fiscal documents whose fate is not known yet (their answer was lost and the ФН could not be
// asked), with what the ФН held before each: JSON, by kind and by the ФН's number.
constexpr QLatin1String UnknownDocuments = literal("unknownDocuments");

// The main window's geometry.
constexpr QLatin1String Pos = literal("pos");
constexpr QLatin1String Size = literal("size");
constexpr QLatin1String WindowState = literal("windowState");

// nakopa's own store, where the hand-over leaves the interface type.
constexpr QLatin1String NakopaOrganization = literal("Quorvane");
constexpr QLatin1String NakopaApplication = literal("nakopa");
// nakopa's option: set the register's clock from the computer's before the work (true when missing).
constexpr QLatin1String DateSync = literal("dateSync");

// What a key of either program's store is to the person, for the box that names changes that
// could not be saved: «адрес расчетов». One table for every key; a key it does not know is named
// by itself.
QString nameOf(const QString& key);

// The running program's store.
QSettings programStore();
// Every read of a key goes through these: a change that could not be saved yet (a full disk)
// holds for the rest of the run, wherever it is read.
QVariant value(const QString& key, const QVariant& defaultValue = QVariant());
QVariant nakopaValue(const QString& key, const QVariant& defaultValue = QVariant());
// DataFolder as its readers use it: the application's data folder when missing or empty, ending in "/".
QString dataFolder();

// The saved connection: both keys present with an interface number the program knows, or none.
bool hasSavedConnection();
// 1 to 4 (RS-232, USB, Ethernet, Wi-Fi); 0 when absent or not one of these.
quint8 savedInterface();
QString savedIdentifier();
// The writes that matter to the next start are flushed and checked: false when the store could not
// be written (its file or folder unwritable); the change still holds for the run and goes with
// the next save, and the caller tells the user once (TSettingsSaver::takeTelling).
[[nodiscard]] bool saveConnection(quint8 quint8Type, const QString& qstrIdentifier);
[[nodiscard]] bool forgetConnection();
// What the caller shows when one of the checked writes failed.
QString writeFailedText();

struct WiFiParameters
{
    quint8 protocol = DefaultProtocol;
    quint32 ip = DefaultIP;
    quint16 port = DefaultPort;
};
// Values outside their range (a hand-edited file) read as the defaults: protocol 0 or 1, port 1 to 65535.
WiFiParameters wifiParameters();
[[nodiscard]] bool setWiFiParameters(const WiFiParameters& parameters);

// Written by the program settings page.
int inspectorMode();
int updateMode();

} // namespace SettingsKeys

#endif // SETTINGSKEYS_H
