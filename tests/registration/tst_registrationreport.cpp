// The registration report's tag list, built from the wizard's fields by the sending page and
// sent by its command object over a pseudo-terminal to the register simulator: what the
// register received, byte for byte, for each combination that changes the list.
#include "nakopavariants.h"
#include "registrationfieldspage.h"
#include "registrationpage5_4.h"
#include "regsimrig.h"
#include "tregistrationfnreport.h"

#include "settingskeys.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <new>

namespace
{
// These three go into the wizard through typed() and come back in identity(); NumberCR is also the
// factory number that init() gives the simulated register.
const QString RN = QStringLiteral("0000000001010354");
const QString INN = QStringLiteral("1234567894");
const QString NumberCR = QStringLiteral("12345678");

// One byte per character. The code page has no guillemets, so expected strings must be written
// with straight quotes even where the typed text has « and ».
QByteArray ibm866(const QString& text)
{
    return QTextCodec::codecForName("IBM 866")->fromUnicode(text);
}

// Tag, then length, then value, both numbers low byte first. byte(1062, 1) gives 26 04 01 00 01,
// since 1062 is 0x0426.
QByteArray item(quint16 tag, const QByteArray& value)
{
    QByteArray out;
    out.append(char(tag & 0xFF)).append(char(tag >> 8));
    // The length counts the encoded bytes, so the value must already be in IBM 866 when it gets
    // here.
    out.append(char(value.size() & 0xFF)).append(char(value.size() >> 8));
    return out + value;
}

// An empty string still makes an item, with length 0: text(1048, QString()) is 18 04 00 00.
// Several rows rely on that to show that an item is sent empty and not left out.
QByteArray text(quint16 tag, const QString& value)
{
    return item(tag, ibm866(value));
}

QByteArray byte(quint16 tag, quint8 value)
{
    return item(tag, QByteArray(1, char(value)));
}

// Framed like an item, with the document type in place of the tag. The length covers the items and
// leaves out these four bytes themselves.
QByteArray document(quint16 type, const QByteArray& items)
{
    QByteArray out;
    out.append(char(type & 0xFF)).append(char(type >> 8));
    out.append(char(items.size() & 0xFF)).append(char(items.size() >> 8));
    return out + items;
}

// Pads to 40 columns; with an odd length the spare space goes to the left. "г. Тверь" has 8
// characters, so 16 spaces stand on each side; ООО "Ромашка" has 13, so 14 stand before it and 13
// after.
QString centred(const QString& line)
{
    const int before = 20 - line.size() / 2;
    return QString(before, QLatin1Char(' ')) + line + QString(40 - before - line.size(), QLatin1Char(' '));
}

// Expected in two kinds of row: the registration, and the re-registration with checkBoxReplaceFN
// ticked.
QByteArray identity()
{
    return text(1037, RN) + text(1018, INN) + text(1013, NumberCR);
}

// Left out of the autonomous row alone. The name has straight quotes here although typed() enters
// it with guillemets, so each row with these items also checks that replacement.
QByteArray ofdItems()
{
    return text(1060, QStringLiteral("www.nalog.gov.ru")) + text(1046, QStringLiteral("ООО \"Оператор\"")) +
           text(1017, QStringLiteral("7704211201")) + text(1117, QStringLiteral("kassa@example.test"));
}

// What every case types, unless it says otherwise.
QVariantMap typed(const QVariantMap& changes)
{
    QVariantMap fields = {{"lineEditRN", RN},
                          {"lineEditINN", INN},
                          {"lineEditNumberCR", NumberCR},
                          {"lineEditSiteFNS", QStringLiteral("www.nalog.gov.ru")},
                          {"lineEditNameOFD", QStringLiteral("ООО «Оператор»")},
                          {"lineEditINNOFD", QStringLiteral("7704211201")},
                          {"lineEditEmail", QStringLiteral("kassa@example.test")},
                          {"lineEditOperator1", QStringLiteral("Иванов")},
                          {"checkBoxBaseTax", true}};
    // insert() replaces a value already under the key, so a row can blank a default by passing an
    // empty string, as "user AB, empty, X" does with the operator.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// Fails like an exhausted heap when it is asked for the user's item.
class StarvedReport : public TRegistrationFNReport
{
protected:
    // Tag 1048 stands in every expected list, even with no user typed, so a report cannot be built
    // without running into this exception.
    QByteArray newItem(quint16 quint16Tag, const QByteArray& qbaValue) override
    {
        if (quint16Tag == 1048)
            throw std::bad_alloc();
        return TRegistrationFNReport::newItem(quint16Tag, qbaValue);
    }
};

// Begins a document of another type, as the ФН's closing does.
class OtherDocument : public TDocumentFN
{
public:
    void begin(quint16 type) { beginDocument(type); }

protected:
    bool acceptsType(quint16) const override { return true; }
};
} // namespace

// Qt Test runs init() and cleanup() around each data row, so a register left registered by one row
// cannot make the next row's document be refused.
class TestRegistrationReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tagListAsReceived_data();
    void tagListAsReceived();
    void answersOfOtherDocumentsIgnored();
    void itemThatCannotBeMadeAbandonsTheReport();

private:
    RegsimRig line;
    std::unique_ptr<QWizard> wizard;
    // Owned by the wizard once setPage() has taken it; valid from init() until cleanup() resets
    // the wizard.
    RegistrationPage5_4* page = nullptr;
};

void TestRegistrationReport::initTestCase()
{
    installNakopaVariants();
}

void TestRegistrationReport::init()
{
    // The page's outcome is joined to no answer here, so a report of an earlier row stays kept as
    // under way, as after a program that ended before the answer: each row is a register of its own.
    QSettings(QString(SettingsKeys::NakopaOrganization), QString(SettingsKeys::NakopaApplication))
        .remove(SettingsKeys::UnknownDocuments);
    // The state has to be complete before line.start() receives it.
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = NumberCR;
    state.phase = 1;
    // An empty text means the simulator is running. On failure QVERIFY2 leaves init() here, and Qt
    // Test skips the row's body, so the unset wizard is not touched.
    const QString why = line.start(state);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    wizard.reset(new QWizard);
    // The fields live on page 0 and the report is built by page 1. Both must sit in the same
    // wizard, because setField() and the building page meet through its fields.
    wizard->setPage(0, new RegistrationFieldsPage(true, true, [] { return 1; }));
    page = new RegistrationPage5_4;
    wizard->setPage(1, page);
}

// The report objects are locals of the test functions, so they are already gone when the line they
// were attached to stops.
void TestRegistrationReport::cleanup()
{
    wizard.reset();
    line.stop();
}

void TestRegistrationReport::tagListAsReceived_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QByteArray>("expected");

    // No agents and an empty user. Rows that set either one spell out both items instead.
    const QByteArray common = byte(1057, 0) + text(1048, QString());
    // The registration choice gives type 1, and autonomy gives 2 in tag 900 and drops the
    // operator's items. The cashier's INN adds 1203 after 1021.
    QTest::newRow("registration, autonomous, one tax")
        << typed({{"radioButtonRegistration", true},
                  {"checkBoxOfflineMode", true},
                  {"lineEditOperatorINN", QStringLiteral("500100732259")}})
        << document(1, byte(1062, 1) + byte(900, 2) + common + identity() +
                           text(1021, QStringLiteral("Иванов")) + text(1203, QStringLiteral("500100732259")));
    // Each reason is an item 1101 of its own, in ascending order ahead of 1062. Without reason 1
    // the identity items stay out.
    QTest::newRow("reasons 3 and 4") << typed({{"checkBoxChangeUserRecvizit", true},
                                               {"checkBoxChangeSetup", true}})
                                     << document(18, byte(1101, 3) + byte(1101, 4) + byte(1062, 1) +
                                                         byte(900, 0) + common + ofdItems() +
                                                         text(1021, QStringLiteral("Иванов")));
    QTest::newRow("reasons 1, 2 and 4")
        << typed({{"checkBoxReplaceFN", true}, {"checkBoxReplaceOFD", true}, {"checkBoxChangeSetup", true}})
        << document(18, byte(1101, 1) + byte(1101, 2) + byte(1101, 4) + byte(1062, 1) + byte(900, 0) +
                            common + identity() + ofdItems() + text(1021, QStringLiteral("Иванов")));
    // With no registration choice set the type is 18 even when no reason is ticked; the 1101 items
    // are then simply absent.
    QTest::newRow("no reason") << typed({})
                               << document(18, byte(1062, 1) + byte(900, 0) + common + ofdItems() +
                                                   text(1021, "Иванов"));
    // User lines are each padded to 40 columns and joined without a separator: 19 + 2 + 19 for AB,
    // then 20 + 1 + 19 for X. The empty second line adds nothing, so the value has 80 characters.
    // The blank operator still yields an empty 1021.
    QTest::newRow("user AB, empty, X")
        << typed({{"lineEditUser1", "AB"}, {"lineEditUser3", "X"}, {"lineEditOperator1", QString()}})
        << document(18, byte(1062, 1) + byte(900, 0) + byte(1057, 0) +
                            text(1048, QString(19, ' ') + "AB" + QString(19, ' ') + QString(20, ' ') + "X" +
                                           QString(19, ' ')) +
                            ofdItems() + text(1021, QString()));
    const QVariantMap whereabouts = {{"lineEditAddress1", QStringLiteral("г. Тверь")},
                                     {"lineEditPlace1", QStringLiteral("Зал")}};
    QVariantMap mobile = typed(whereabouts);
    mobile.insert("checkBoxMobileTraiding", true);
    // Address and place are typed but must not be sent: the list equals that of "no reason".
    QTest::newRow("mobile trading") << mobile
                                    << document(18, byte(1062, 1) + byte(900, 0) + common + ofdItems() +
                                                        text(1021, QStringLiteral("Иванов")));
    QVariantMap several = typed(whereabouts);
    several.insert("checkBoxAutomatMode", true);
    several.insert("checkBoxSeveralAutomates", true);
    several.insert("lineEditAutomatNumber", "7");
    several.insert("lineEditOperatorINN", "500100732259");
    // With several automates the typed number 7 is not sent, and neither are the address, the
    // place, the cashier or the cashier's INN. The mode alone tells of the automat.
    QTest::newRow("several automates")
        << several << document(18, byte(1062, 1) + byte(900, 4) + common + ofdItems());
    // A single automat does send its number, as text in 1036, and again no cashier.
    QTest::newRow("two-digit automat number")
        << typed({{"checkBoxAutomatMode", true}, {"lineEditAutomatNumber", "12"}})
        << document(18, byte(1062, 1) + byte(900, 4) + common + ofdItems() + text(1036, "12"));
    QTest::newRow("place lines 1 and 3")
        << typed({{"lineEditAddress2", QStringLiteral("г. Тверь")},
                  {"lineEditPlace1", QStringLiteral("Зал")},
                  {"lineEditPlace3", QStringLiteral("Касса 2")}})
        << document(18, byte(1062, 1) + byte(900, 0) + common +
                            text(1009, centred(QStringLiteral("г. Тверь"))) +
                            text(1187, QStringLiteral("Зал\nКасса 2")) + ofdItems() +
                            text(1021, QStringLiteral("Иванов")));
    QTest::newRow("guillemets") << typed({{"lineEditUser1", QStringLiteral("ООО «Ромашка»")}})
                                << document(18, byte(1062, 1) + byte(900, 0) + byte(1057, 0) +
                                                    text(1048, centred(QStringLiteral("ООО \"Ромашка\""))) +
                                                    ofdItems() + text(1021, QStringLiteral("Иванов")));
    // The bytes are sums of bits: 33 is 1 for the default tax plus 32 for the patent, 57 is 1 + 8
    // + 16 + 32 for the modes, and 68 is 4 + 64 for the two agent kinds. The two flags become
    // items of value 1 between 900 and 1057.
    QTest::newRow("flags, agents, all modes but autonomy")
        << typed({{"checkBoxSaleOfExcisableGoods", true},
                  {"checkBoxFlagOfLottery", true},
                  {"checkBoxPayAgent", true},
                  {"checkBoxAgent", true},
                  {"checkBoxCryptoMode", true},
                  {"checkBoxUseServiceSectorMode", true},
                  {"checkBoxBSOMode", true},
                  {"checkBoxInternetMode", true},
                  {"checkBoxPatentTax", true}})
        << document(18, byte(1062, 33) + byte(900, 57) + byte(1207, 1) + byte(1126, 1) + byte(1057, 68) +
                            text(1048, QString()) + ofdItems() + text(1021, QStringLiteral("Иванов")));
}

void TestRegistrationReport::tagListAsReceived()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QByteArray, expected);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        wizard->setField(it.key(), it.value());

    TRegistrationFNReport report;
    report.attachTo(line.layer.get());
    connect(page, &RegistrationPage5_4::signalRegistrationFN, &report,
            &TRegistrationFNReport::slotRegistrationFN);
    // The spies must exist before buildRegistration() starts the exchange, or an early outcome
    // would go uncounted.
    QSignalSpy errors(&report, qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy sessions(&report, &TProtocol::signalSessionCompleted);
    page->buildRegistration();

    // The bytes cross a pseudo-terminal, so the event loop has to run until the register has
    // logged the document.
    QTRY_COMPARE_WITH_TIMEOUT(line.sim->documentLog().size(), 1, 5000);
    const QByteArray received = line.sim->documentLog().first().data;
    // QCOMPARE shortens long byte arrays in its message; this prints both in full.
    if (received != expected)
        qWarning().noquote() << "received" << received.toHex(' ') << "\nexpected" << expected.toHex(' ');
    QCOMPARE(received, expected);
    // A type 1 on a ФН ready for it, or an 18 with a new ФН, is taken; the rest are refused.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() + sessions.count() == 1, 5000);
    if (sessions.count() == 1)
        QCOMPARE(sessions.first().first().value<quint16>(), RegistrationPage5_4::SessionReport);
}

// No line is attached here: answers are handed straight to slotAnswer(), whose third argument is
// the error code, 0 for success.
void TestRegistrationReport::answersOfOtherDocumentsIgnored()
{
    TRegistrationFNReport report;
    QSignalSpy errors(&report, qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy completions(&report, &TProtocol::signalCompleted);
    QSignalSpy sessions(&report, &TProtocol::signalSessionCompleted);
    OtherDocument closing;
    QByteArray answer;
    // Another object has begun a document of type 16, so neither a success nor a refusal of 0x53
    // may reach the report's signals.
    closing.begin(16);
    report.slotAnswer(0x53, 0, 0, 0, answer);
    report.slotAnswer(0x53, 0, 0x0019, 0, answer);
    QCOMPARE(completions.count() + errors.count() + sessions.count(), 0);

    // Its own type: a refusal is an error, nothing completes.
    LS::TRegistration record;
    record.quint16Type = 18;
    report.slotRegistrationFN(RegistrationPage5_4::SessionReport, record);
    report.slotAnswer(0x53, 0, 0x0019, 0, answer);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<quint16>(), quint16(0x0019));
    QCOMPARE(sessions.count(), 0);
    // Success of a different command does not finish the report. The 0x53 success after it does,
    // even though a refusal came before.
    report.slotAnswer(0x45, 0, 0, 0, answer);
    QCOMPARE(sessions.count(), 0);
    report.slotAnswer(0x53, 0, 0, 0, answer);
    QCOMPARE(completions.count(), 1);
    QCOMPARE(sessions.count(), 1);
    QCOMPARE(sessions.first().first().value<quint16>(), RegistrationPage5_4::SessionReport);
}

// The failure must surface as one error, 0x1001, with no command sent, so the register never sees
// part of a list.
void TestRegistrationReport::itemThatCannotBeMadeAbandonsTheReport()
{
    StarvedReport report;
    report.attachTo(line.layer.get());
    QSignalSpy errors(&report, qOverload<quint16>(&TProtocol::signalError));
    QSignalSpy commands(&report, &TProtocol::signalCommand);
    LS::TRegistration record;
    record.qstrRN = RN;
    report.slotRegistrationFN(RegistrationPage5_4::SessionReport, record);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<quint16>(), quint16(0x1001));
    QCOMPARE(commands.count(), 0);
    // Nothing can signal that no bytes will come, so the test gives stray ones time to arrive
    // before looking at the log.
    QTest::qWait(200);
    QVERIFY(line.sim->documentLog().isEmpty());
}

// The macro creates the application object that the wizard's widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRegistrationReport)
#include "tst_registrationreport.moc"
