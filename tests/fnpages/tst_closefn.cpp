// Closing the ФН: from the operation page's read-out through pages 15 and 16 against the register
// simulator over a pseudo-terminal: what the register is sent, in which order, what the page shows
// of the ФН afterwards, a refusal that stays, a pause answered from the page; and the clock value
// that goes before the closing, under several zones.
#include "closepage7_0.h"
#include "closepage7_1.h"
#include "errorboxes.h"
#include "nakopavariants.h"
#include "operationrig.h"
#include "registertime.h"
#include "regsimcodec.h"
#include "regsimtags.h"
#include "screenshots.h"
#include "tclosefn.h"
#include "tprintarchivedocumentfn.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <functional>

namespace
{

// Long enough for the register's 0x06 to come while it closes, short enough to see it end.
constexpr int NoAnswerMs = 2500;

QSettings nakopaStore()
{
    return QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Parameter 200 as the register would answer it, with this phase and these warnings.
QByteArray statusAnswer(quint8 phase, quint8 warnings)
{
    QByteArray value(29, '\0');
    value[0] = char(phase);
    value[4] = char(warnings);
    return hex("C8 00 1D 00") + value;
}

void setZone(const QByteArray& zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}
} // namespace

class TestCloseFN : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void closingPath_data();
    void closingPath();
    void statusAfterClosing_data();
    void statusAfterClosing();
    void refusalOffersAWayBack();
    void pauseAnsweredFromThePage();
    void clockValueIsTheWallClock_data();
    void clockValueIsTheWallClock();
    void answersToOtherDocumentsIgnored();
    // Under a real display (KD_SHOTS_DIR set): pages 15 and 16 as the user sees them.
    void screenshots();

private:
    // Reads the register out on page 3, goes on to page 15 and fills it; hook runs before Next.
    bool reachPage15(const regsim::RegisterState& state);
    bool fillPage15(const QString& person);
    // Next to page 16; waits until it shows a result or an error.
    bool closeFN(const std::function<void()>& beforeClosing = nullptr);
    bool settled() const;
    QStringList commands() const;
    QWidget* page16() const { return rig->wizard->builtPage(nakopaWizard::ClosePage); }
    QWidget* page15() const { return rig->wizard->builtPage(nakopaWizard::CloseInputPage); }
    QLabel* label(const char* name) const { return page16()->findChild<QLabel*>(name); }
    QString errorText() const;
    QAbstractButton* button(QWizard::WizardButton which) const { return rig->wizard->button(which); }

    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
};

void TestCloseFN::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), NoAnswerMs);
    ClosePage7_1::setNoAnswerInterval(NoAnswerMs);
}

void TestCloseFN::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
    ClosePage7_1::setNoAnswerInterval(0);
}

void TestCloseFN::init()
{
    rig.reset(new OperationRig);
    nakopaStore().remove("dateSync");
    nakopaStore().remove("operator");
    // A closing of unknown fate left by the case before would be asked about first.
    nakopaStore().remove("unknownDocuments");
}

void TestCloseFN::cleanup()
{
    rig.reset();
}

bool TestCloseFN::reachPage15(const regsim::RegisterState& state)
{
    return rig->readOutAt(RigLine::Pty, state) &&
           rig->choose("radioButtonCloseArchiveFN", nakopaWizard::CloseInputPage);
}

bool TestCloseFN::fillPage15(const QString& person)
{
    auto* line = page15()->findChild<QLineEdit*>("lineEditOperator");
    if (line->isVisible())
    {
        // Typed, then Return: the line's editing ends as the user's would.
        line->setFocus();
        line->setText(person);
        QTest::keyClick(line, Qt::Key_Return);
    }
    // Both fields are mandatory: Next only with the person and the confirmation.
    if (button(QWizard::NextButton)->isEnabled())
        return false;
    page15()->findChild<QCheckBox*>("checkBoxConfirm")->setChecked(true);
    return button(QWizard::NextButton)->isEnabled();
}

bool TestCloseFN::settled() const
{
    return label("labelSuccess")->isVisible() || !errorText().isEmpty();
}

bool TestCloseFN::closeFN(const std::function<void()>& beforeClosing)
{
    if (beforeClosing)
        beforeClosing();
    rig->sim->clearCommandLog();
    rig->sim->clearDocumentLog();
    rig->wizard->next();
    if (rig->wizard->currentId() != nakopaWizard::ClosePage)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!settled() && clock.elapsed() < 15000)
        QTest::qWait(20);
    return settled();
}

QStringList TestCloseFN::commands() const
{
    QStringList out;
    for (const auto& entry : rig->sim->commandLog())
    {
        if ((entry.command == 0x5C || entry.command == 0x57) && entry.data.size() >= 2)
            out << QStringLiteral("%1:%2")
                       .arg(QString::number(entry.command, 16).toUpper())
                       .arg(quint8(entry.data[0]) | (quint8(entry.data[1]) << 8));
        else
            out << QString::number(entry.command, 16).toUpper();
    }
    return out;
}

QString TestCloseFN::errorText() const
{
    QWidget* error = page16()->findChild<QWidget*>("error");
    if (!error->isVisible())
        return QString();
    return error->findChild<QLabel*>("labelError")->text();
}

// ---- the whole path

void TestCloseFN::closingPath_data()
{
    QTest::addColumn<int>("modes");
    QTest::addColumn<QVariant>("dateSync");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("document");

    const QString ivanov = QStringLiteral("Иванов И.И.");
    const QByteArray ivanovItem = hex("FD 03 0B 00") + regsim::toIbm866(ivanov);
    const QByteArray ivanovDocument = hex("10 00 0F 00") + ivanovItem;
    const QStringList withClock{"57:11", "53", "5C:200"};
    const QStringList withoutClock{"53", "5C:200"};
    QTest::newRow("dateSync missing: the clock first")
        << 0 << QVariant() << ivanov << withClock << ivanovDocument;
    QTest::newRow("dateSync on") << 0 << QVariant(true) << ivanov << withClock << ivanovDocument;
    QTest::newRow("dateSync off: the document first")
        << 0 << QVariant(false) << ivanov << withoutClock << ivanovDocument;
    QTest::newRow("automatic mode: no person")
        << 0x04 << QVariant(false) << QString() << withoutClock << hex("10 00 00 00");
    const QString thirteen = QStringLiteral("Сидоров С. С.");
    QTest::newRow("a name of 13 letters") << 0 << QVariant(false) << thirteen << withoutClock
                                          << hex("10 00 11 00 FD 03 0D 00") + regsim::toIbm866(thirteen);
}

void TestCloseFN::closingPath()
{
    QFETCH(int, modes);
    QFETCH(QVariant, dateSync);
    QFETCH(QString, person);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, document);

    if (dateSync.isValid())
        nakopaStore().setValue("dateSync", dateSync);
    regsim::RegisterState state = OperationRig::servedState();
    state.workModes = quint8(modes);
    ErrorBoxes boxes;
    QVERIFY(reachPage15(state));
    QVERIFY(!button(QWizard::CustomButton1)->isVisible());
    auto* line = page15()->findChild<QLineEdit*>("lineEditOperator");
    const bool automatic = modes & 0x04;
    QCOMPARE(line->isVisible(), !automatic);
    QVERIFY(fillPage15(person));
    // The person is remembered for the next closing; automatic mode's blank is nobody's.
    QCOMPARE(nakopaStore().value("operator").toString(), person);

    const qint64 wallBefore =
        QDateTime(QDate::currentDate(), QTime::currentTime(), Qt::UTC).toSecsSinceEpoch();
    QVERIFY(closeFN());
    QCOMPARE(errorText(), QString());
    QCOMPARE(commands(), asked);
    QCOMPARE(rig->sim->documentLog().size(), 1);
    QCOMPARE(rig->sim->documentLog().first().data, document);

    if (asked.first() == QLatin1String("57:11"))
    {
        const QByteArray write = rig->sim->commandLog().first().data;
        QCOMPARE(write.left(4), hex("0B 00 08 00"));
        QCOMPARE(write.mid(8), QByteArray(4, '\0'));
        // The computer's wall clock, whatever its zone.
        QVERIFY(qAbs(qint64(regsim::readU32(write, 4)) - wallBefore) < 120);
    }

    // The register closed its ФН and archived the report; the page shows the new state.
    const regsim::RegisterState after = rig->sim->state();
    QCOMPARE(after.phase, quint8(7));
    QCOMPARE(after.archive.last().ffdType, quint16(6));
    QVERIFY(label("labelSuccess")->isVisible());
    QVERIFY(label("labelTitleFN")->isVisible());
    QCOMPARE(label("labelStatusFN")->text(),
             QStringLiteral("Фаза жизни: постфискальный режим\nПредупреждения: нет"));
    QVERIFY(!page16()->findChild<QWidget*>("waitWidget")->isVisible());
    QVERIFY(button(QWizard::CustomButton2)->isVisible());
    QVERIFY(button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
    QCOMPARE(boxes.count(), 0);
}

// ---- what the page shows of the status read after the closing

void TestCloseFN::statusAfterClosing_data()
{
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("text");

    QTest::newRow("warnings 0x81") << 0x81 << QByteArray() << -1
                                   << QStringLiteral("Фаза жизни: постфискальный режим\nПредупреждения: "
                                                     "ресурс ФН менее 3 дней, критическая ошибка ФН");
    QTest::newRow("warnings 0x70 have no names")
        << 0x70 << QByteArray() << -1 << QStringLiteral("Фаза жизни: постфискальный режим\nПредупреждения: ");
    QTest::newRow("phase 2 has no name")
        << 0 << statusAnswer(2, 0) << 0 << QStringLiteral("Фаза жизни: \nПредупреждения: нет");
    // Closed, but its state not read: success, and no status block at all.
    QTest::newRow("status not read") << 0 << QByteArray() << 0x14 << QString();
}

void TestCloseFN::statusAfterClosing()
{
    QFETCH(int, warnings);
    QFETCH(QByteArray, answer);
    QFETCH(int, refusal);
    QFETCH(QString, text);

    nakopaStore().setValue("dateSync", false);
    regsim::RegisterState state = OperationRig::servedState();
    state.warnings = quint8(warnings);
    ErrorBoxes boxes;
    QVERIFY(reachPage15(state));
    QVERIFY(fillPage15(QStringLiteral("Иванов")));
    QVERIFY(closeFN(
        [&]
        {
            if (refusal < 0)
                return;
            regsim::FaultSpec fault;
            fault.command = 0x5C;
            fault.parameter = 200;
            fault.result = refusal;
            fault.resultData = answer;
            rig->sim->armFault(fault);
        }));
    QCOMPARE(errorText(), QString());
    QVERIFY(label("labelSuccess")->isVisible());
    QCOMPARE(label("labelStatusFN")->isVisible(), !text.isEmpty());
    QCOMPARE(label("labelTitleFN")->isVisible(), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(label("labelStatusFN")->text(), text);
    QVERIFY(button(QWizard::CustomButton2)->isEnabled());
    QCOMPARE(boxes.count(), 0);
}

// ---- a refused closing: its text stays, nothing more is sent, and the way back is open

void TestCloseFN::refusalOffersAWayBack()
{
    nakopaStore().setValue("dateSync", false);
    ErrorBoxes boxes;
    QVERIFY(reachPage15(OperationRig::servedState()));
    QVERIFY(fillPage15(QStringLiteral("Иванов")));
    // A shift opened on the register meanwhile.
    QVERIFY(closeFN([this] { rig->sim->modifyState([](regsim::RegisterState& s) { s.shiftOpen = true; }); }));
    QCOMPARE(errorText(), QStringLiteral("Смена открыта."));
    // Longer than the page's wait: the refusal is not replaced by "ККТ не отвечает.".
    QTest::qWait(NoAnswerMs + 1000);
    QCOMPARE(errorText(), QStringLiteral("Смена открыта."));
    QCOMPARE(commands(), QStringList{"53"});
    QVERIFY(!label("labelSuccess")->isVisible());
    QVERIFY(!label("labelStatusFN")->isVisible());
    // A way on: leave, start again, or go back, change the choice and try again.
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
    QVERIFY(button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(button(QWizard::BackButton)->isVisible());
    QVERIFY(button(QWizard::BackButton)->isEnabled());
    QCOMPARE(rig->sim->state().phase, quint8(3));
    QCOMPARE(boxes.count(), 0);
    saveShot(rig->wizard.get(), QStringLiteral("page16-refused.png"));

    rig->sim->modifyState([](regsim::RegisterState& s) { s.shiftOpen = false; });
    button(QWizard::BackButton)->click();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::CloseInputPage));
    QVERIFY(button(QWizard::NextButton)->isEnabled());
    QVERIFY(closeFN());
    QCOMPARE(errorText(), QString());
    QVERIFY(label("labelSuccess")->isVisible());
    QCOMPARE(rig->sim->state().phase, quint8(7));
    // The ФН is closed: no way back to closing it again.
    QVERIFY(!button(QWizard::BackButton)->isVisible());
}

// ---- the register pauses the closing: the panel, then Retry lets it go on

void TestCloseFN::pauseAnsweredFromThePage()
{
    nakopaStore().setValue("dateSync", false);
    ErrorBoxes boxes;
    QVERIFY(reachPage15(OperationRig::servedState()));
    QVERIFY(fillPage15(QStringLiteral("Иванов")));
    regsim::FaultSpec pause;
    pause.command = 0x53;
    pause.documentType = TCloseFN::DocumentType;
    pause.pause = true;
    pause.pauseStatus = 0x20;
    rig->sim->armFault(pause);
    rig->sim->clearCommandLog();
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::ClosePage));

    QWidget* panel = page16()->findChild<QWidget*>("errorCR");
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
    QVERIFY(panel->findChild<QLabel*>("labelStatus")->text().contains(QStringLiteral("Конец бумаги - да")));
    QVERIFY(!page16()->findChild<QWidget*>("waitWidget")->isVisible());
    // Longer than the page's wait: a paused register waits for the user, not for a time-out.
    QTest::qWait(NoAnswerMs + 1000);
    QCOMPARE(errorText(), QString());
    QVERIFY(panel->isVisible());
    QVERIFY(!rig->sim->singleBytes().contains(char(0x04)));

    QTest::mouseClick(panel->findChild<QPushButton*>("pushButtonRetry"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    QCOMPARE(errorText(), QString());
    QCOMPARE(rig->sim->singleBytes(), QByteArray(1, char(0x04)));
    QCOMPARE(rig->sim->state().phase, quint8(7));
    QCOMPARE(label("labelStatusFN")->text(),
             QStringLiteral("Фаза жизни: постфискальный режим\nПредупреждения: нет"));
    QCOMPARE(boxes.count(), 0);
}

// ---- the clock value

void TestCloseFN::clockValueIsTheWallClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QByteArray>("value");

    const QByteArray march = hex("C0 A3 5B 5E 00 00 00 00");
    for (const char* zone : {"UTC", "Europe/Moscow", "Asia/Vladivostok", "America/New_York"})
        QTest::newRow(zone) << QByteArray(zone) << QDate(2020, 3, 1) << QTime(12, 0) << march;
    // The hour that a summer-time change passes twice: still the fields.
    QTest::newRow("Berlin, October change") << QByteArray("Europe/Berlin") << QDate(2020, 10, 25)
                                            << QTime(2, 30) << hex("28 E3 94 5F 00 00 00 00");
    QTest::newRow("after 2038") << QByteArray("Europe/Moscow") << QDate(2038, 2, 1) << QTime(0, 0)
                                << hex("00 F6 10 80 00 00 00 00");
}

void TestCloseFN::clockValueIsTheWallClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QByteArray, value);

    const QByteArray before = qgetenv("TZ");
    setZone(zone);
    const QByteArray got = registerClockValue(QDateTime(date, time, Qt::LocalTime));
    setZone(before);
    QCOMPARE(got.toHex(' '), value.toHex(' '));
}

// ---- the closing object takes only its own document's answer

void TestCloseFN::answersToOtherDocumentsIgnored()
{
    TCloseFN closeFN;
    TPrintArchiveDocumentFN print;
    QSignalSpy sent(&closeFN, &TProtocol::signalCommand);
    QSignalSpy completed(&closeFN, &TProtocol::signalCompleted);
    QSignalSpy failed(&closeFN, qOverload<quint16>(&TProtocol::signalError));
    QByteArray none;

    QString person = QStringLiteral("Иванов");
    closeFN.slotCloseFN(person);
    QCOMPARE(sent.count(), 1);
    print.slotPrintArchiveDocumentFN(1);
    closeFN.slotAnswer(0x53, 0, 0, 0, none);
    closeFN.slotAnswer(0x53, 0, 0x1E, 0, none);
    QCOMPARE(completed.count() + failed.count(), 0);

    closeFN.slotCloseFN();
    closeFN.slotAnswer(0x57, 0, 0, 0, none);
    QCOMPARE(completed.count(), 0);
    closeFN.slotAnswer(0x53, 0, 0x1E, 0, none);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<quint16>(), quint16(0x1E));
    closeFN.slotAnswer(0x53, 0, 0, 0, none);
    QCOMPARE(completed.count(), 1);
}

// ---- pictures

void TestCloseFN::screenshots()
{
    const QString folder = qEnvironmentVariable("KD_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("pictures only on a real display, into KD_SHOTS_DIR");
    const auto shot = [&](const QString& name)
    {
        rig->wizard->move(0, 0);
        QTest::qWait(300);
        QVERIFY(rig->wizard->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };

    // Page 15 filled in, page 16 while the register works, then done.
    QVERIFY(reachPage15(OperationRig::servedState()));
    QVERIFY(fillPage15(QStringLiteral("Сидоров Сергей Степанович")));
    shot(QStringLiteral("page15"));
    rig->wizard->next();
    // The clock is set; the register works on the closing for a while now.
    QTRY_VERIFY(!rig->sim->commandLog().isEmpty() && rig->sim->commandLog().last().command == 0x57);
    shot(QStringLiteral("page16-working"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 15000);
    shot(QStringLiteral("page16-done"));
    rig->close();

    // Refused: a shift open.
    rig.reset(new OperationRig);
    QVERIFY(reachPage15(OperationRig::servedState()));
    QVERIFY(fillPage15(QStringLiteral("Сидоров Сергей Степанович")));
    QVERIFY(closeFN([this] { rig->sim->modifyState([](regsim::RegisterState& s) { s.shiftOpen = true; }); }));
    shot(QStringLiteral("page16-failed"));
    rig->close();

    // Paused: out of paper.
    rig.reset(new OperationRig);
    QVERIFY(reachPage15(OperationRig::servedState()));
    QVERIFY(fillPage15(QStringLiteral("Сидоров Сергей Степанович")));
    regsim::FaultSpec pause;
    pause.command = 0x53;
    pause.documentType = TCloseFN::DocumentType;
    pause.pause = true;
    pause.pauseStatus = 0x2C;
    rig->sim->armFault(pause);
    rig->wizard->next();
    QTRY_VERIFY_WITH_TIMEOUT(page16()->findChild<QWidget*>("errorCR")->isVisible(), 10000);
    shot(QStringLiteral("page16-paused"));
}

QTEST_MAIN(TestCloseFN)
#include "tst_closefn.moc"
