// The connection keys as the next start reads them: hand-edited values out of range read as
// absent or as the defaults, and a store that cannot be written is reported, not lost quietly.

#include "settingskeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace SettingsKeys;

// Drives the saved-connection functions against a settings file inside a temporary folder. Before
// each test or data row, init() points QSettings at that folder and deletes the file, so no row
// sees another's values. The range tests plant raw text with writeRaw() and read it back through
// the typed getters. The write tests go through the setters instead, once with a usable folder and
// once with a blocked one. The last test checks the key descriptions alone and stores nothing.
class TestSettingsKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void savedInterface_data();
    void savedInterface();
    void wifiParameters_data();
    void wifiParameters();
    void writesRoundTrip();
    void unwritableStoreIsReported();
    void keysAreNamed_data();
    void keysAreNamed();

private:
    void writeRaw(const QList<QPair<QString, QString>>& values);
    // Shared by all the tests; the folder and what they wrote in it are deleted when the test
    // object is destroyed.
    QTemporaryDir dir;
};

void TestSettingsKeys::initTestCase()
{
    // A QSettings built without explicit names takes its location from these two, so they are set
    // once, before init() first asks for the store's file name.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
}

void TestSettingsKeys::init()
{
    // This must precede the removal below: the path applies only to QSettings objects created
    // later. It also undoes the redirection left by unwritableStoreIsReported().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QFile::remove(programStore().fileName());
}

// Writes the file as a person with an editor would, so the values arrive as text.
void TestSettingsKeys::writeRaw(const QList<QPair<QString, QString>>& values)
{
    QFile file(programStore().fileName());
    // QFile creates a missing file but not its missing folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Keys stored without a group belong to this section in the INI format.
    file.write("[General]\n");
    for (const auto& value : values)
        file.write((value.first + QLatin1Char('=') + value.second + QLatin1Char('\n')).toUtf8());
}

void TestSettingsKeys::savedInterface_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("saved");
    QTest::newRow("RS-232") << "1" << 1 << true;
    QTest::newRow("Wi-Fi") << "4" << 4 << true;
    QTest::newRow("none") << "0" << 0 << false;
    QTest::newRow("unknown number") << "7" << 0 << false;
    // 260 would be 4 (Wi-Fi) if cut to a byte.
    QTest::newRow("cut to a byte") << "260" << 0 << false;
    // Cut to a byte, -1 would be 255.
    QTest::newRow("negative") << "-1" << 0 << false;
    QTest::newRow("text") << "usb" << 0 << false;
}

void TestSettingsKeys::savedInterface()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QFETCH(bool, saved);
    // The identifier is present in every row, so the interface value alone decides whether a
    // connection counts as saved.
    writeRaw({{QStringLiteral("interface"), stored}, {QStringLiteral("ID"), QStringLiteral("00000042")}});
    // The qualifier is needed: inside the class the plain name finds the test method of the same
    // name, despite the using directive.
    QCOMPARE(int(SettingsKeys::savedInterface()), expected);
    QCOMPARE(hasSavedConnection(), saved);
}

void TestSettingsKeys::wifiParameters_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("expectedProtocol");
    QTest::addColumn<quint32>("expectedIp");
    QTest::addColumn<int>("expectedPort");
    QTest::newRow("as written") << "1"
                                << "2130706433"
                                << "5555" << 1 << 2130706433u << 5555;
    // Both are the largest values their types hold; 4294967295 would not fit a signed 32-bit
    // integer.
    QTest::newRow("highest address and port") << "0"
                                              << "4294967295"
                                              << "65535" << 0 << 0xFFFFFFFFu << 65535;
    // 70000 cut to 16 bits would be port 4464: some other service.
    QTest::newRow("port too large") << "1"
                                    << "1"
                                    << "70000" << 1 << 1u << int(DefaultPort);
    QTest::newRow("port 0") << "1"
                            << "1"
                            << "0" << 1 << 1u << int(DefaultPort);
    // Cut to 16 bits, -5 would be 65531, a valid-looking port.
    QTest::newRow("negative port") << "1"
                                   << "1"
                                   << "-5" << 1 << 1u << int(DefaultPort);
    // Each field falls back alone: the protocol becomes the default while address 1 and port 80
    // are kept.
    QTest::newRow("protocol 2") << "2"
                                << "1"
                                << "80" << int(DefaultProtocol) << 1u << 80;
    // The store keeps the address as one decimal number, so dotted text reads as the default.
    QTest::newRow("address as text") << "1"
                                     << "127.0.0.1"
                                     << "80" << 1 << DefaultIP << 80;
    // 4294967296 is one past the 32-bit range and would be 0 if cut.
    QTest::newRow("address too large") << "1"
                                       << "4294967296"
                                       << "80" << 1 << DefaultIP << 80;
}

void TestSettingsKeys::wifiParameters()
{
    QFETCH(QString, protocol);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    writeRaw(
        {{QStringLiteral("protocol"), protocol}, {QStringLiteral("ip"), ip}, {QStringLiteral("port"), port}});
    const WiFiParameters read = SettingsKeys::wifiParameters();
    // QTEST fetches the expected column itself and needs the same type on both sides, hence the
    // casts to int for protocol and port.
    QTEST(int(read.protocol), "expectedProtocol");
    QTEST(read.ip, "expectedIp");
    QTEST(int(read.port), "expectedPort");
}

void TestSettingsKeys::writesRoundTrip()
{
    // An identifier with letters and a hyphen must come back as text, unchanged.
    QVERIFY(saveConnection(2, QStringLiteral("KKT-0042")));
    QCOMPARE(int(SettingsKeys::savedInterface()), 2);
    QCOMPARE(savedIdentifier(), QStringLiteral("KKT-0042"));
    WiFiParameters parameters;
    parameters.protocol = 1;
    parameters.ip = 0x7F000001u;
    parameters.port = 65535;
    QVERIFY(setWiFiParameters(parameters));
    const WiFiParameters read = SettingsKeys::wifiParameters();
    QCOMPARE(read.ip, parameters.ip);
    QCOMPARE(read.port, parameters.port);
    // Runs after the connection was seen to be stored, so the check below shows a removal and not
    // an empty store.
    QVERIFY(forgetConnection());
    QVERIFY(!hasSavedConnection());
}

void TestSettingsKeys::unwritableStoreIsReported()
{
    // The store's folder sits under a regular file: no write can succeed, whoever runs the test.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // Opening for writing is enough to create the file; left empty, it occupies the path where a
    // folder would be needed.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);

    QVERIFY(!saveConnection(4, QStringLiteral("00000042")));
    QVERIFY(!setWiFiParameters(WiFiParameters()));
    // The message must name the file, so the person can find what could not be written.
    QVERIFY(writeFailedText().contains(programStore().fileName()));
}

void TestSettingsKeys::keysAreNamed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("the window") << "windowState"
                                << "размер и положение окна";
    // The number is dropped for keys that come in numbered series: Address6 is described as the
    // address, f12 as the filter.
    QTest::newRow("a numbered line") << "Address6"
                                     << "адрес расчетов";
    QTest::newRow("nakopa's numbered filter") << "f12"
                                              << "выбор документов при чтении архива ФН";
    QTest::newRow("documents of unknown fate") << "unknownDocuments"
                                               << "сведения о документах, судьба которых неизвестна";
    // A trailing digit is not enough: a key outside the numbered series is quoted whole, digit
    // included.
    QTest::newRow("a number where none belongs") << "Automat1"
                                                 << "настройка «Automat1»";
    // Guards against matching by prefix: Addresses begins with Address but is another key.
    QTest::newRow("a longer word") << "Addresses"
                                   << "настройка «Addresses»";
    QTest::newRow("unknown") << "Zeta"
                             << "настройка «Zeta»";
}

// The box that tells what could not be saved names each key as the person knows it.
void TestSettingsKeys::keysAreNamed()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QCOMPARE(nameOf(key), name);
}

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settingskeys.moc"
