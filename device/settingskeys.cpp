/*
 * Reads and writes the running program's settings, and reads those of nakopa, by way of
 * TSettingsSaver. Typed getters call value(), and numbers with a known range pass through
 * boundedUInt() on the way, so a damaged entry turns into a default at reading time. Setters
 * gather their keys into one list and hand it to saved(), whose bool tells the caller whether to
 * show writeFailedText(). No state is kept here: store names are taken anew at each call. The key
 * table serves nameOf() alone and plays no part in reading or writing.
 */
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
    // The saver answers with a list or text that is empty on success, hence isEmpty() as the
    // result.
    return TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                values, TSettingsSaver::OnFailure::Wait)
        .isEmpty();
}

// A number read back from the store counts only inside its range; text, a negative number or a
// value too large for its field reads as the fallback instead of being cut to some other value.
uint boundedUInt(const QString& key, uint min, uint max, uint fallback)
{
    // A missing key gives an invalid QVariant, whose conversion leaves ok false, so absence and
    // unreadable text both end in the fallback.
    bool ok = false;
    // Read wide: a narrower read wraps a too-large number round to a small one.
    const qlonglong number = value(key).toLongLong(&ok);
    // Both bounds are widened to signed 64 bits before comparing. Compared as uint, a stored -1
    // would become 4294967295 and pass as an address; here it is below min. A stored port of 70000
    // exceeds 65535 and gives the fallback, and the final cast cannot lose bits because the number
    // already lies between two uint values.
    return ok && number >= qlonglong(min) && number <= qlonglong(max) ? uint(number) : fallback;
}

// The keys of both programs' stores with their names; a numbered key ("Address1" … "Address6",
// nakopa's "f0" …) is listed once, by the part before its number.
struct KeyName
{
    // Does not own its characters; the rows are built from string literals, which live as long as
    // the program.
    QLatin1String key;
    bool numbered;
    // UTF-8 bytes, decoded by nameOf() with fromUtf8(), so the source must be compiled with UTF-8
    // literals.
    const char* name;
};

// Keys that the user sees as one setting share the same name on purpose: pos, size and windowState
// all read as the window's geometry. A key added to either store needs a row here, or nameOf()
// shows its raw text.
const KeyName kKeyNames[] = {
    {Pos, false, "размер и положение окна"},
    {Size, false, "размер и положение окна"},
    {WindowState, false, "размер и положение окна"},
    {Interface, false, "интерфейс подключения ККТ"},
    {ID, false, "выбранная ККТ"},
    {Protocol, false, "параметры подключения по Wi-Fi"},
    {IP, false, "параметры подключения по Wi-Fi"},
    {Port, false, "параметры подключения по Wi-Fi"},
    {Update, false, "проверка наличия обновлений"},
    {InspectorMode, false, "режим налогового инспектора"},
    {PortionPrintSales, false, "порционное оформление чека"},
    {Report, false, "подотчёт чека ЕГАИС по последнему чеку"},
    {literal("Invoice"), false, "настройки печати реквизитов"},
    {literal("SalesSlip"), false, "настройки печати реквизитов"},
    {literal("Printer"), false, "настройки печати реквизитов"},
    {DataFolder, false, "папка данных"},
    {literal("Address"), true, "адрес расчетов"},
    {literal("Place"), true, "место расчётов"},
    {literal("Automat"), false, "номер автомата"},
    {literal("BAPhone"), false, "данные банковского платёжного агента"},
    {literal("BOPhone"), false, "данные банковского платёжного агента"},
    {literal("BOName"), false, "данные банковского платёжного агента"},
    {literal("BOINN"), false, "данные банковского платёжного агента"},
    {literal("BOAddress"), false, "данные банковского платёжного агента"},
    {literal("BSPhone"), false, "данные банковского платёжного субагента"},
    {literal("BSOPhone"), false, "данные банковского платёжного субагента"},
    {literal("BSOName"), false, "данные банковского платёжного субагента"},
    {literal("BSOINN"), false, "данные банковского платёжного субагента"},
    {literal("BSOAddress"), false, "данные банковского платёжного субагента"},
    {literal("PPhone"), false, "данные платёжного агента"},
    {literal("POPhone"), false, "данные платёжного агента"},
    {literal("PSPhone"), false, "данные платёжного субагента"},
    {literal("PSOPhone"), false, "данные платёжного субагента"},
    {literal("SNumber"), false, "заводской номер ККТ"},
    {literal("lsUpdate"), false, "сведения об обновлении ПО ККТ"},
    {literal("vUpdate"), false, "сведения об обновлении ПО ККТ"},
    {literal("bUpdate"), false, "сведения об обновлении ПО ККТ"},
    {literal("stUpdate"), false, "сведения об обновлении ПО ККТ"},
    {literal("flUpdate"), false, "сведения об обновлении ПО ККТ"},
    {literal("liUpdate"), false, "сведения об обновлении ПО ККТ"},
    {UnknownDocuments, false, "сведения о документах, судьба которых неизвестна"},
    // nakopa's own.
    {literal("operator"), false, "Ф.И.О. уполномоченного лица"},
    {literal("read"), false, "способ чтения архива ФН"},
    {literal("f"), true, "выбор документов при чтении архива ФН"},
    {DateSync, false, "синхронизация даты и времени ККТ с компьютером"},
};

} // namespace

// Cuts trailing digits to find the row: "Address3" becomes "Address" and matches only a row marked
// numbered, while "Address" with no number matches none and is shown as it is. A key that ends in
// a digit is therefore never found in a row that is not numbered.
QString nameOf(const QString& key)
{
    QString stem = key;
    // The emptiness test comes first because back() must not be called on an empty string, which a
    // key made of digits alone would reach.
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    const bool numbered = stem.size() < key.size();
    for (const KeyName& entry : kKeyNames)
        if (entry.numbered == numbered && (numbered ? stem : key) == entry.key)
            return QString::fromUtf8(entry.name);
    return QStringLiteral("настройка «%1»").arg(key);
}

// QSettings cannot be copied; returning the temporary constructs it directly in the caller.
QSettings programStore()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

QVariant value(const QString& key, const QVariant& defaultValue)
{
    // The same pair of names as in saved(), so reads and writes meet in one store. They must be
    // set on QCoreApplication before the first access.
    return TSettingsSaver::value(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                 key, defaultValue);
}

QVariant nakopaValue(const QString& key, const QVariant& defaultValue)
{
    // Fixed names instead of the application's own, so the result is nakopa's value whichever
    // program is running.
    return TSettingsSaver::value(NakopaOrganization, NakopaApplication, key, defaultValue);
}

QString dataFolder()
{
    QString folder = value(DataFolder).toString();
    // An empty value would put the files into the file system's root; it means the default.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Callers can append a file name directly: "C:/data" becomes "C:/data/", and a folder that
    // already ends in a slash is left alone.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool hasSavedConnection()
{
    // isValid() tests presence only, so an empty ID string still counts as saved; an interface of
    // 7 or a text does not.
    return value(ID).isValid() && savedInterface() != 0;
}

quint8 savedInterface()
{
    // The fallback 0 lies outside 1 to 4, so it cannot be confused with a stored choice.
    return quint8(boundedUInt(Interface, 1, 4, 0));
}

QString savedIdentifier()
{
    // Empty both for a missing key and for an empty one; hasSavedConnection() tells them apart.
    return value(ID).toString();
}

bool saveConnection(quint8 quint8Type, const QString& qstrIdentifier)
{
    return saved({qMakePair(QString(Interface), QVariant(uint(quint8Type))),
                  qMakePair(QString(ID), QVariant(qstrIdentifier))});
}

bool forgetConnection()
{
    // An invalid QVariant stands for "no value". An empty string would not do, as
    // hasSavedConnection() would still see an ID.
    return saved({qMakePair(QString(Interface), QVariant()), qMakePair(QString(ID), QVariant())});
}

QString writeFailedText()
{
    // The store is opened just to learn its path, which both the message and the reason lookup
    // need.
    const QString file = programStore().fileName();
    return TUserFile::describe(QStringLiteral("Не удалось сохранить настройки подключения в файл настроек"),
                               file, TSettingsSaver::reasonOf(file)) +
           QStringLiteral(". Программа пользуется ими, пока открыта, и попробует сохранить их снова при "
                          "следующем изменении настроек и перед закрытием.");
}

WiFiParameters wifiParameters()
{
    // Each field is judged alone: a bad port becomes 9999 while a good protocol and address are
    // kept.
    WiFiParameters parameters;
    parameters.protocol = quint8(boundedUInt(Protocol, 0, 1, DefaultProtocol));
    parameters.ip = boundedUInt(IP, 0, 0xFFFFFFFFu, DefaultIP);
    parameters.port = quint16(boundedUInt(Port, 1, 65535, DefaultPort));
    return parameters;
}

bool setWiFiParameters(const WiFiParameters& parameters)
{
    // Ranges are not checked on writing; wifiParameters() applies them when reading.
    return saved({qMakePair(QString(Protocol), QVariant(uint(parameters.protocol))),
                  qMakePair(QString(IP), QVariant(uint(parameters.ip))),
                  qMakePair(QString(Port), QVariant(uint(parameters.port)))});
}

int inspectorMode()
{
    // No range is applied here: a missing key or a text that is no number gives 0, and other
    // numbers pass through unchanged.
    return value(InspectorMode, 0).toInt();
}

int updateMode()
{
    return value(Update, 0).toInt();
}

} // namespace SettingsKeys
