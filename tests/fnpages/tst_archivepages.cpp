// The archive branch offscreen: the choice of reading, the ranges of numbers and dates, and
// the read page's texts, filter table, counters and its keys in the settings store.
#include "archivefixture.h"
#include "archivetext.h"
#include "qanimatedplaintextedit.h"
#include "tsmovie.h"
#include "windowthreadwatch.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <limits>

// Large reads fill the address sanitizer's quarantine of freed memory (256 MiB), and emptying
// it stops the thread that frees for most of a second: the sanitizer's own work, not the page's,
// which a smaller quarantine keeps out of the window-thread watch. The environment still decides.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

namespace
{
QSettings nakopaStore()
{
    return QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
}

time_t registerTime(int year, int month, int day, int hour, int minute)
{
    return time_t(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject
{
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

class TestArchivePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void readChoice_data();
    void readChoice();
    void numberRange();
    void datesShowTheRegistersClock();
    void nextFollowsTheInterval();

    void texts_data();
    void texts();
    void filterRows_data();
    void filterRows();
    void groupRowSetsItsRows();
    void confirmationFollowsItsDocument();
    void countersOnEntry();
    void lastPossibleNumberEndsTheRead();
    void endTextFollowsTheFilter_data();
    void endTextFollowsTheFilter();
    void paintsOnlyFromTheEventLoop();
    void waitAnimationAtTheEyesPace();
    void showsAReadInOneChange_data();
    void showsAReadInOneChange();
    void largeReadKeepsTheWindowLive();

private:
    // Page 20 entered by number, without a clock write; the documents are then given to it.
    void enterReadPage(ArchiveWizard& w, quint32 last = 100);
    // Gives page 20 document `n`: each `shiftEvery`th a shift opening report, the others receipts.
    // Its text is added to `all`, a receipt's to `receipts` too.
    void giveDocument(ArchiveWizard& w, quint32 n, quint32 shiftEvery, QString& all, QString& receipts);
    QTableWidget* table(ArchiveWizard& w) { return w.page20->findChild<QTableWidget*>("tableWidget"); }
    QString shownText(ArchiveWizard& w)
    {
        return w.page20->findChild<QPlainTextEdit*>("labelDocuments")->toPlainText();
    }

    QTemporaryDir tmp;
};

void TestArchivePages::initTestCase()
{
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
}

void TestArchivePages::init()
{
    nakopaStore().clear();
}

// ---- page 17

void TestArchivePages::readChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("next");
    QTest::addColumn<uint>("kept");

    QTest::newRow("no key") << QVariant() << "radioButtonByNumber" << 18 << 1u;
    QTest::newRow("by date") << QVariant(2) << "radioButtonByDate" << 19 << 2u;
    // Shifts are never offered: the choice falls back on numbers and is kept so.
    QTest::newRow("by shift") << QVariant(3) << "radioButtonByNumber" << 18 << 1u;
}

void TestArchivePages::readChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, checked);
    QFETCH(int, next);
    QFETCH(uint, kept);

    if (stored.isValid())
        nakopaStore().setValue("read", stored);
    ArchiveWizard w;
    w.wizard.show();
    QCOMPARE(w.wizard.currentId(), 17);
    QVERIFY(w.page17->findChild<QRadioButton*>(checked)->isChecked());
    QVERIFY(!w.page17->findChild<QRadioButton*>("radioButtonByShift")->isVisible());
    QCOMPARE(nakopaStore().value("read").toUInt(), kept);
    w.wizard.next();
    QCOMPARE(w.wizard.currentId(), next);

    // The other choice is kept as soon as it is made.
    w.wizard.back();
    const bool byDate = checked == QLatin1String("radioButtonByDate");
    w.page17->findChild<QRadioButton*>(byDate ? "radioButtonByNumber" : "radioButtonByDate")
        ->setChecked(true);
    QCOMPARE(nakopaStore().value("read").toUInt(), byDate ? 1u : 2u);
}

// ---- page 18

void TestArchivePages::numberRange()
{
    ArchiveWizard w;
    w.accessors.lastNumber = 250;
    w.wizard.setStartId(18);
    w.wizard.show();
    auto* start = w.page18->findChild<QSpinBox*>("spinBoxStart");
    auto* stop = w.page18->findChild<QSpinBox*>("spinBoxStop");
    QCOMPARE(start->value(), 1);
    QCOMPARE(stop->value(), 250);
    QCOMPARE(start->maximum(), 250);
    QCOMPARE(stop->maximum(), 250);
    QCOMPARE(w.page18->findChild<QLabel*>("labelStart")->text(), QStringLiteral("Номер первого документа:1"));
    QCOMPARE(w.page18->findChild<QLabel*>("labelStop")->text(),
             QStringLiteral("Номер последнего документа:250"));
    stop->setValue(999);
    QCOMPARE(stop->value(), 250);
    QCOMPARE(w.page18->nextId(), 20);
}

// ---- page 19

void TestArchivePages::datesShowTheRegistersClock()
{
    // Run under two zones by the test list; the register's wall clock never moves with them.
    QVERIFY(!qEnvironmentVariableIsEmpty("TZ"));
    ArchiveWizard w;
    w.accessors.first = registerTime(2020, 2, 1, 10, 15);
    w.accessors.last = registerTime(2020, 3, 28, 9, 0);
    w.wizard.setStartId(19);
    w.wizard.show();
    const QDateTime start = w.page19->findChild<QDateTimeEdit*>("dateTimeEditStart")->dateTime();
    QCOMPARE(start.date(), QDate(2020, 2, 1));
    QCOMPARE(start.time(), QTime(10, 15));
    QCOMPARE(w.page19->findChild<QLabel*>("labelStart")->text(),
             QStringLiteral("Дата первого документа:1.02.2020 10:15"));
    QCOMPARE(w.page19->findChild<QLabel*>("labelStop")->text(),
             QStringLiteral("Дата последнего документа:28.03.2020 09:00"));
    QCOMPARE(w.wizard.field("dateTimeEditStart").toDateTime().time(), QTime(10, 15));
    QCOMPARE(qint64(ReadPage8_11::registerSeconds(start)), qint64(w.accessors.first));
}

void TestArchivePages::nextFollowsTheInterval()
{
    ArchiveWizard w;
    w.accessors.first = registerTime(2020, 2, 1, 10, 15);
    w.accessors.last = registerTime(2020, 3, 5, 23, 59);
    w.wizard.setStartId(19);
    w.wizard.show();
    QAbstractButton* next = w.wizard.button(QWizard::NextButton);
    QTRY_VERIFY(next->isEnabled());
    auto* start = w.page19->findChild<QDateTimeEdit*>("dateTimeEditStart");
    auto* stop = w.page19->findChild<QDateTimeEdit*>("dateTimeEditStop");
    start->setDateTime(start->dateTime().addSecs(-60));
    QVERIFY(!next->isEnabled());
    start->setDateTime(start->dateTime().addSecs(120));
    QVERIFY(next->isEnabled());
    stop->setDateTime(stop->dateTime().addDays(1));
    QVERIFY(!next->isEnabled());
    // Within the interval in either order: page 20 sorts them.
    stop->setDateTime(start->dateTime());
    start->setDateTime(QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC));
    QVERIFY(next->isEnabled());
}

// ---- page 20: the texts

void TestArchivePages::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const time_t march5 = registerTime(2020, 3, 5, 14, 7);
    QTest::newRow("receipt") << ArchiveText::receipt(QStringLiteral("КАССОВЫЙ ЧЕК"), false, march5, 17,
                                                     123456, 1, 1234.5)
                             << QStringLiteral("\n\n") + blanks(14) + QStringLiteral("КАССОВЫЙ ЧЕК") +
                                    blanks(14) + QStringLiteral("\nПРИХОД") + QStringLiteral("\nИТОГ") +
                                    blanks(28) + QStringLiteral("1234.50") +
                                    QStringLiteral("\n05.03.20 14:07\nФД 17 ФП 0000123456");
    // Each branch of a sale's text: a sign with a name, one a correction has no name for, a title
    // and a sum wider than the line (each overwrites its line from the start, the sum its label
    // with the label's line break), and the widest numbers of the footer.
    QTest::newRow("return receipt") << ArchiveText::receipt(QStringLiteral("КАССОВЫЙ ЧЕК"), false, march5, 18,
                                                            7, 2, 0.5)
                                    << QStringLiteral("\n\n") + blanks(14) + QStringLiteral("КАССОВЫЙ ЧЕК") +
                                           blanks(14) + QStringLiteral("\nВОЗВРАТ ПРИХОДА\nИТОГ") +
                                           blanks(31) +
                                           QStringLiteral("0.50\n05.03.20 14:07\nФД 18 ФП 0000000007");
    QTest::newRow("correction, a sign without a name")
        << ArchiveText::receipt(QStringLiteral("ЧЕК КОРРЕКЦИИ"), true, march5, 19, 0, 2, 10)
        << QStringLiteral("\n\n") + blanks(14) + QStringLiteral("ЧЕК КОРРЕКЦИИ") + blanks(13) +
               QStringLiteral("\nИТОГ") + blanks(30) +
               QStringLiteral("10.00\n05.03.20 14:07\nФД 19 ФП 0000000000");
    QTest::newRow("receipt, a title and a sum wider than the line")
        << ArchiveText::receipt(QString(45, QChar(0x0422)), false, march5, 4294967295u, 4294967295u, 3, 1e40)
        << QStringLiteral("\n\n") + QString(45, QChar(0x0422)) + QStringLiteral("\nРАСХОД") +
               ArchiveText::sumText(1e40) + QStringLiteral("\n05.03.20 14:07\nФД 4294967295 ФП 4294967295");
    // A sum is written as Qt's two-place conversion writes it: the register's counts of kopecks
    // by their digits, anything else as before.
    const double sums[] = {0.0,
                           -0.0,
                           0.01,
                           0.35,
                           0.1 + 0.2,
                           1234.5,
                           99999999999.99,
                           double((qint64(1) << 40) - 1) / 100,
                           double(qint64(1) << 40),
                           1e40,
                           -1.5,
                           1.0 / 3,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
    for (double sum : sums)
        QTest::addRow("sum %.17g", sum) << ArchiveText::sumText(sum) << QString::number(sum, 'f', 2);
    QString counted, converted;
    for (qint64 kopecks = 0; kopecks <= 200000; ++kopecks)
    {
        counted += ArchiveText::sumText(double(kopecks) / 100) + QLatin1Char(' ');
        converted += QString::number(double(kopecks) / 100, 'f', 2) + QLatin1Char(' ');
    }
    QTest::newRow("sums, every count of kopecks to 2000.00") << counted << converted;
    QTest::newRow("taxation, bits 0 and 1")
        << ArchiveText::taxSystemLines(0x03) << QStringLiteral("\nСНО ОСН, УСН ДОХОД");
    QTest::newRow("taxation, all six")
        << ArchiveText::taxSystemLines(0x3F)
        << QStringLiteral("\nСНО ОСН, УСН ДОХОД, УСН ДОХОД – РАСХОД, \nЕНВД, ЕСХН, ПАТЕНТ");
    QTest::newRow("taxation, none") << ArchiveText::taxSystemLines(0) << QStringLiteral("\nСНО ");
    QTest::newRow("work modes 0x05") << ArchiveText::workModeLines(0x05)
                                     << QStringLiteral("ШФД ") + blanks(35) + QStringLiteral("1\n") +
                                            QStringLiteral("АВТОНОМН. РЕЖИМ ") + blanks(23) +
                                            QStringLiteral("0\n") + QStringLiteral("АВТОМАТ. РЕЖИМ ") +
                                            blanks(24) + QStringLiteral("1\n") +
                                            QStringLiteral("ККТ ДЛЯ УСЛУГ ") + blanks(25) +
                                            QStringLiteral("0\n") + QStringLiteral("АС БСО ") + blanks(32) +
                                            QStringLiteral("0\n") + QStringLiteral("ККТ ДЛЯ ИНТЕРНЕТ ") +
                                            blanks(22) + QStringLiteral("0\n");
    QTest::newRow("settlements, none untransmitted")
        << ArchiveText::calculationReport(march5, 9, 42, 0, 0)
        << QStringLiteral("\n\n") + ArchiveText::centred(QStringLiteral("ОТЧЁТ О РАСЧ.")) +
               QStringLiteral("\n") + QStringLiteral("НЕПЕРЕДАННЫХ ФД") + blanks(24) + QStringLiteral("0") +
               QStringLiteral("\n05.03.20 14:07\nФД 9 ФП 0000000042");
    QTest::newRow("settlements, two since 1 March")
        << ArchiveText::calculationReport(march5, 9, 42, 2, registerTime(2020, 3, 1, 23, 30))
        << QStringLiteral("\n\n") + ArchiveText::centred(QStringLiteral("ОТЧЁТ О РАСЧ.")) +
               QStringLiteral("\n") + QStringLiteral("НЕПЕРЕДАННЫХ ФД") + blanks(24) + QStringLiteral("2\n") +
               QStringLiteral("ФД НЕПЕРЕДАНЫ С") + blanks(17) + QStringLiteral("01.03.20") +
               QStringLiteral("\n05.03.20 14:07\nФД 9 ФП 0000000042");
    // The register's clock, digit by digit, across the edges of days, years and centuries and up
    // to the last second that a ФН's four bytes can hold.
    QTest::newRow("clock, the first second")
        << ArchiveText::dateTimeText(0) << QStringLiteral("01.01.70 00:00");
    QTest::newRow("clock, a leap day's last minute")
        << ArchiveText::dateTimeText(registerTime(2024, 2, 29, 23, 59)) << QStringLiteral("29.02.24 23:59");
    QTest::newRow("clock, the century's last second")
        << ArchiveText::dateTimeText(registerTime(2000, 1, 1, 0, 0) - 1) << QStringLiteral("31.12.99 23:59");
    QTest::newRow("clock, past 31 bits")
        << ArchiveText::dateTimeText(time_t(0x80000000u)) << QStringLiteral("19.01.38 03:14");
    QTest::newRow("clock, the last second of four bytes")
        << ArchiveText::dateTimeText(time_t(0xFFFFFFFFu)) << QStringLiteral("07.02.06 06:28");
    QTest::newRow("clock, a minute before 1970")
        << ArchiveText::dateTimeText(registerTime(1969, 12, 31, 23, 59)) << QStringLiteral("31.12.69 23:59");
    QTest::newRow("clock, the leap day of 2000")
        << ArchiveText::dateTimeText(registerTime(2000, 2, 29, 12, 0)) << QStringLiteral("29.02.00 12:00");
    QTest::newRow("clock, 2100 has no leap day")
        << ArchiveText::dateTimeText(registerTime(2100, 2, 28, 23, 59) + 60)
        << QStringLiteral("01.03.00 00:00");
    QTest::newRow("date, past the year 9999")
        << ArchiveText::dateText(time_t(253402300800))
        << QDateTime::fromSecsSinceEpoch(253402300800, Qt::UTC).toString(QStringLiteral("dd.MM.yy"));
    QTest::newRow("date, a new century")
        << ArchiveText::dateText(registerTime(2000, 1, 1, 0, 0)) << QStringLiteral("01.01.00");
    QTest::newRow("date, a month's last day")
        << ArchiveText::dateText(registerTime(2021, 11, 30, 10, 5)) << QStringLiteral("30.11.21");
    QTest::newRow("re-registration, unknown reason")
        << ArchiveText::reRegistration(march5, 3, 7, QStringLiteral("7701234567"), QStringLiteral("12"), 0, 0,
                                       9)
               .section(QLatin1Char('\n'), 4, 5)
        << QStringLiteral("РН 12\nИЗМ. СВЕД. О ККТ") + blanks(23);
}

void TestArchivePages::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// ---- page 20: the filter

void TestArchivePages::enterReadPage(ArchiveWizard& w, quint32 last)
{
    nakopaStore().setValue("dateSync", false);
    w.accessors.lastNumber = last;
    w.wizard.setField("radioButtonByNumber", true);
    w.wizard.setStartId(20);
    w.wizard.show();
    w.wizard.setField("spinBoxStart", 1);
    w.wizard.setField("spinBoxStop", int(last));
    QCOMPARE(w.wizard.currentId(), 20);
    // Entered before the fields were set; "Обновить" would do the same.
    w.page20->initializePage();
}

void TestArchivePages::giveDocument(ArchiveWizard& w, quint32 n, quint32 shiftEvery, QString& all,
                                    QString& receipts)
{
    const time_t at = registerTime(2020, 3, 5, 14, 7) + time_t(n * 60);
    if (n % shiftEvery)
    {
        w.page20->slotReceipt(at, n, 7000 + n, 1, 1.5);
        const QString text =
            ArchiveText::receipt(QStringLiteral("КАССОВЫЙ ЧЕК"), false, at, n, 7000 + n, 1, 1.5);
        all += text;
        receipts += text;
    }
    else
    {
        w.page20->slotOpenShiftReport(at, n, 7000 + n, n / shiftEvery);
        all +=
            ArchiveText::shiftReport(QStringLiteral("ОТЧЁТ ОБ ОТКР. СМ."), at, n, 7000 + n, n / shiftEvery);
    }
}

void TestArchivePages::filterRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sign");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("countedRow");
    QTest::addColumn<int>("countedGroup");

    QTest::newRow("receipt, sign 1") << 3 << 1 << 1 << 1 << 0;
    QTest::newRow("receipt, sign 4") << 3 << 4 << 4 << 4 << 0;
    // Governed by the group row's own state and counted nowhere.
    QTest::newRow("receipt, sign 0") << 3 << 0 << 0 << -1 << -1;
    QTest::newRow("BSO, sign 0") << 4 << 0 << 8 << -1 << -1;
    QTest::newRow("BSO, sign 2") << 4 << 2 << 10 << 10 << 8;
    QTest::newRow("correction, sign 3") << 31 << 3 << 7 << 7 << 5;
    // Read, but listed under no row.
    QTest::newRow("correction, sign 2") << 31 << 2 << -1 << -1 << -1;
    QTest::newRow("correction BSO, sign 1") << 41 << 1 << 14 << 14 << 13;
}

void TestArchivePages::filterRows()
{
    QFETCH(int, kind);
    QFETCH(int, sign);
    QFETCH(int, row);
    QFETCH(int, countedRow);
    QFETCH(int, countedGroup);

    QCOMPARE(ReadPage8_2::filterRow(quint8(kind), quint8(sign)), row);
    ArchiveWizard w;
    enterReadPage(w);
    auto slot = kind == 3    ? &ReadPage8_2::slotReceipt
                : kind == 4  ? &ReadPage8_2::slotBSO
                : kind == 31 ? &ReadPage8_2::slotCorrectionReceipt
                             : &ReadPage8_2::slotCorrectionBSO;
    (w.page20->*slot)(registerTime(2020, 3, 5, 14, 7), 5, 77, quint8(sign), 12.5);
    w.page20->slotReadCompleted();
    w.page20->slotOpenShiftReport(registerTime(2020, 3, 5, 14, 8), 6, 78, 3);
    w.page20->slotReadCompleted();
    QCOMPARE(w.page20->documents().size(), 2);
    // The range's last number ends the read.
    while (w.page20->state() != ReadPage8_2::StateIdle)
        w.page20->slotReadCompleted();

    QTableWidget* t = table(w);
    QCOMPARE(w.page20->printList().contains(5), row >= 0);
    QVERIFY(w.page20->printList().contains(6));
    QCOMPARE(shownText(w).contains(QStringLiteral("ФД 5 ")), row >= 0);
    if (countedRow >= 0)
    {
        QCOMPARE(t->item(countedRow, 1)->text(), QStringLiteral("1"));
        QCOMPARE(t->item(countedRow, 2)->text(), QStringLiteral("12.50"));
    }
    for (int group : {0, 5, 8, 13})
        QCOMPARE(t->item(group, 1)->text(),
                 group == countedGroup ? QStringLiteral("1") : QStringLiteral("0"));
    if (row < 0)
        return;
    // Its row unchecked, the document leaves the text and the print list.
    t->item(row, 0)->setCheckState(Qt::Unchecked);
    w.page20->slotFilter();
    QVERIFY(!w.page20->printList().contains(5));
    QVERIFY(!shownText(w).contains(QStringLiteral("ФД 5 ")));
}

void TestArchivePages::groupRowSetsItsRows()
{
    // A first run: every row checked.
    {
        ArchiveWizard w;
        for (int r = 0; r < ReadPage8_2::RowCount; ++r)
            QCOMPARE(table(w)->item(r, 0)->checkState(), Qt::Checked);
        table(w)->item(0, 0)->setCheckState(Qt::Unchecked);
        for (int r = 0; r <= 4; ++r)
        {
            QCOMPARE(table(w)->item(r, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(nakopaStore().value(QStringLiteral("f%1").arg(r)).toInt(), 0);
        }
        QCOMPARE(nakopaStore().value("f5").toInt(), 2);
        table(w)->item(0, 0)->setCheckState(Qt::Checked);
        for (int r = 0; r <= 4; ++r)
            QCOMPARE(nakopaStore().value(QStringLiteral("f%1").arg(r)).toInt(), 2);
        // A sub-row alone leaves its group row as it is.
        table(w)->item(2, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(table(w)->item(0, 0)->checkState(), Qt::Checked);
    }
    // The next run starts from the store.
    ArchiveWizard again;
    QCOMPARE(table(again)->item(2, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(table(again)->item(1, 0)->checkState(), Qt::Checked);

    // Every row unchecked: nothing listed, nothing to print.
    enterReadPage(again);
    again.page20->slotReceipt(0, 1, 2, 1, 3.0);
    while (again.page20->state() != ReadPage8_2::StateIdle)
        again.page20->slotReadCompleted();
    auto* print = again.page20->findChild<QToolButton*>("toolButtonPrint");
    QVERIFY(print->isEnabled());
    for (int r = 0; r < ReadPage8_2::RowCount; ++r)
        table(again)->item(r, 0)->setCheckState(Qt::Unchecked);
    again.page20->slotFilter();
    QCOMPARE(shownText(again), QString());
    QVERIFY(again.page20->printList().isEmpty());
    QVERIFY(!print->isEnabled());
}

void TestArchivePages::confirmationFollowsItsDocument()
{
    ArchiveWizard w;
    enterReadPage(w);
    QString fpo = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    w.page20->slotCloseShiftReport(registerTime(2020, 3, 5, 22, 0), 8, 99, 4);
    w.page20->slotConfirmationOperator(registerTime(2020, 3, 5, 22, 1), fpo, 8);
    w.page20->slotReadCompleted();
    w.page20->slotReceipt(registerTime(2020, 3, 5, 22, 2), 9, 98, 1, 1.0);
    while (w.page20->state() != ReadPage8_2::StateIdle)
        w.page20->slotReadCompleted();
    const QString shift = ArchiveText::shiftReport(QStringLiteral("ОТЧ. О ЗАКР. СМ."),
                                                   registerTime(2020, 3, 5, 22, 0), 8, 99, 4);
    const QString confirmation = QStringLiteral("\n") +
                                 ArchiveText::centred(QStringLiteral("ПОДТВЕРЖДЕНИЕ")) +
                                 QStringLiteral("\n05.03.20 22:01\nФД 8\n") + fpo;
    QVERIFY(shownText(w).startsWith(shift + confirmation + QStringLiteral("\n\n")));
    QCOMPARE(table(w)->item(19, 1)->text(), QStringLiteral("1"));
    // Both leave together.
    table(w)->item(19, 0)->setCheckState(Qt::Unchecked);
    w.page20->slotFilter();
    QVERIFY(!shownText(w).contains(QStringLiteral("ПОДТВЕРЖДЕНИЕ")));
    QCOMPARE(w.page20->printList(), QList<quint32>{9});
}

void TestArchivePages::countersOnEntry()
{
    ArchiveWizard w;
    enterReadPage(w);
    for (int r = 0; r < ReadPage8_2::RowCount; ++r)
    {
        QCOMPARE(table(w)->item(r, 1)->text(), QStringLiteral("0"));
        const bool withSum =
            (r >= 1 && r <= 4) || r == 6 || r == 7 || (r >= 9 && r <= 12) || r == 14 || r == 15;
        QCOMPARE(table(w)->item(r, 2)->text(), withSum ? QStringLiteral("0.00") : QString());
        QCOMPARE(table(w)->item(r, 2)->flags() == Qt::NoItemFlags, !withSum);
    }
    // While the read runs neither tool button starts anything.
    QVERIFY(!w.page20->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    QVERIFY(!w.page20->findChild<QToolButton*>("toolButtonFilter")->isEnabled());
    QCOMPARE(shownText(w), QStringLiteral("Выполнение..."));
}

void TestArchivePages::lastPossibleNumberEndsTheRead()
{
    nakopaStore().setValue("dateSync", false);
    ArchiveWizard w;
    w.wizard.setField("radioButtonByDate", true);
    w.wizard.setStartId(20);
    QSignalSpy reads(w.page20, &ReadPage8_2::signalReadArchiveDocumentFN);
    QSignalSpy search(w.page20, &ReadPage8_2::signalFindByDate);
    w.wizard.show();
    QCOMPARE(search.count(), 1);
    // Another session's answer is not this page's.
    w.page20->slotFindByDate(ReadPage8_2::SessionClock, 0xFFFFFFFEu, 0xFFFFFFFFu);
    QCOMPARE(reads.count(), 0);
    w.page20->slotFindByDate(ReadPage8_2::SessionFindByDate, 0xFFFFFFFEu, 0xFFFFFFFFu);
    w.page20->slotReadCompleted();
    w.page20->slotReadCompleted();
    QCOMPARE(reads.count(), 2);
    QCOMPARE(reads.at(0).at(0).toUInt(), 0xFFFFFFFEu);
    QCOMPARE(reads.at(1).at(0).toUInt(), 0xFFFFFFFFu);
    QCOMPARE(w.page20->state(), int(ReadPage8_2::StateIdle));
    // A late completion starts nothing.
    w.page20->slotReadCompleted();
    QCOMPARE(reads.count(), 2);
}

void TestArchivePages::endTextFollowsTheFilter_data()
{
    QTest::addColumn<bool>("duringRead");
    QTest::newRow("filter set before the read") << false;
    QTest::newRow("filter changed during the read") << true;
}

void TestArchivePages::endTextFollowsTheFilter()
{
    QFETCH(bool, duringRead);

    ArchiveWizard w;
    const int openShiftRow = 18;
    if (!duringRead)
        table(w)->item(openShiftRow, 0)->setCheckState(Qt::Unchecked);
    enterReadPage(w);
    QString expected;
    QList<quint32> printed;
    for (quint32 n = 1; n <= 100; ++n)
    {
        const time_t at = registerTime(2020, 3, 5, 14, 7) + time_t(n * 60);
        if (n % 2)
        {
            w.page20->slotReceipt(at, n, 77, 1, 1.0);
            expected += ArchiveText::receipt(QStringLiteral("КАССОВЫЙ ЧЕК"), false, at, n, 77, 1, 1.0);
            printed.append(n);
        }
        else
        {
            w.page20->slotOpenShiftReport(at, n, 78, 3);
        }
        if (duringRead && n == 50)
            table(w)->item(openShiftRow, 0)->setCheckState(Qt::Unchecked);
        w.page20->slotReadCompleted();
    }
    QCOMPARE(w.page20->state(), int(ReadPage8_2::StateIdle));
    QCOMPARE(shownText(w), expected);
    QCOMPARE(w.page20->printList(), printed);
    QCOMPARE(table(w)->item(openShiftRow, 1)->text(), QStringLiteral("50"));

    // The whole read shown again once the row is back.
    table(w)->item(openShiftRow, 0)->setCheckState(Qt::Checked);
    w.page20->slotFilter();
    QCOMPARE(w.page20->printList().size(), 100);
    QVERIFY(shownText(w).contains(QStringLiteral("ФД 2 ФП 0000000078")));
}

void TestArchivePages::paintsOnlyFromTheEventLoop()
{
    ArchiveWizard w;
    enterReadPage(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w.wizard));
    auto* text = w.page20->findChild<QAnimatedPlainTextEdit*>("labelDocuments");
    PaintCounter painted;
    painted.watch(text->viewport());
    painted.watch(table(w)->viewport());
    QTRY_VERIFY(painted.paints > 0);

    // The page's own steps never paint there and then: the window paints what changed once it
    // is back in its event loop, at most at the screen's pace.
    const auto unpainted = [&](const std::function<void()>& step)
    {
        painted.paints = 0;
        step();
        return painted.paints == 0;
    };
    QVERIFY(unpainted([&] { w.page20->initializePage(); }));
    QVERIFY(text->isAnimationVisible());
    QTRY_VERIFY(painted.paints > 0);
    for (quint32 n = 1; n < 100; ++n)
        QVERIFY(unpainted(
            [&]
            {
                w.page20->slotReceipt(registerTime(2020, 3, 5, 14, 7), n, 77, 1, 1.0);
                w.page20->slotReadCompleted();
            }));
    QVERIFY(unpainted(
        [&]
        {
            w.page20->slotOpenShiftReport(registerTime(2020, 3, 5, 14, 8), 100, 78, 3);
            w.page20->slotReadCompleted();
        }));
    QCOMPARE(w.page20->state(), int(ReadPage8_2::StateIdle));
    QVERIFY(!text->isAnimationVisible());
    QVERIFY(shownText(w).endsWith(QStringLiteral("ФД 100 ФП 0000000078")));
    QCOMPARE(table(w)->item(1, 1)->text(), QStringLiteral("99"));
    QTRY_VERIFY(painted.paints > 0);

    table(w)->item(18, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(unpainted([&] { w.page20->slotFilter(); }));
    QVERIFY(!shownText(w).contains(QStringLiteral("ФД 100 ")));
    QTRY_VERIFY(painted.paints > 0);
}

// While documents arrive the view's wait animation turns at a pace the eye follows, and no
// faster: each of its frames is a paint of the view on the window's thread, between documents.
// Counted by its frames: however busy the machine, they cannot come sooner than their pace.
void TestArchivePages::waitAnimationAtTheEyesPace()
{
    ArchiveWizard w;
    enterReadPage(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w.wizard));
    auto* text = w.page20->findChild<QAnimatedPlainTextEdit*>("labelDocuments");
    w.page20->initializePage();
    QVERIFY(text->isAnimationVisible());
    PaintCounter painted;
    painted.watch(text->viewport());
    QSignalSpy frames(text->movie(), &TsMovie::frameChanged);
    QVERIFY(frames.wait());
    painted.paints = 0;
    QElapsedTimer clock;
    clock.start();
    constexpr int Frames = 10;
    QTRY_VERIFY_WITH_TIMEOUT(frames.size() > Frames, 20000);
    const qint64 took = clock.elapsed();
    // Eight frames a second at most (the movie's own pace is twelve).
    QVERIFY2(took >= Frames * 125, qPrintable(QStringLiteral("%1 frames in %2 ms").arg(Frames).arg(took)));
    // One paint a frame, not more.
    QVERIFY2(painted.paints <= frames.size(), qPrintable(QStringLiteral("%1 paints").arg(painted.paints)));
}

void TestArchivePages::showsAReadInOneChange_data()
{
    QTest::addColumn<quint32>("documents");
    QTest::newRow("one document") << 1u;
    QTest::newRow("more than a piece of text") << 400u;
}

void TestArchivePages::showsAReadInOneChange()
{
    // The view's text changes once for a read's documents, once for a filter over them: built
    // aside, not emptied first and then filled piece by piece in front of the person.
    QFETCH(quint32, documents);
    ArchiveWizard w;
    enterReadPage(w, documents);
    QVERIFY(QTest::qWaitForWindowExposed(&w.wizard));
    auto* view = w.page20->findChild<QPlainTextEdit*>("labelDocuments");
    QSignalSpy changes(view, &QPlainTextEdit::textChanged);
    QString expected;
    QString receiptsOnly;
    for (quint32 n = 1; n <= documents; ++n)
    {
        giveDocument(w, n, 4, expected, receiptsOnly);
        w.page20->slotReadCompleted();
        // Nothing is shown while documents arrive.
        if (n < documents)
            QCOMPARE(changes.count(), 0);
    }
    if (documents > 1)
        QVERIFY(expected.size() > ReadPage8_2::PieceChars);
    QTRY_VERIFY(w.page20->textShown());
    QCOMPARE(shownText(w), expected);
    QCOMPARE(changes.count(), 1);

    changes.clear();
    table(w)->item(18, 0)->setCheckState(Qt::Unchecked);
    w.page20->slotFilter();
    QTRY_VERIFY(w.page20->textShown());
    QCOMPARE(shownText(w), receiptsOnly);
    QCOMPARE(changes.count(), 1);

    // Nothing let through: the view empties, once.
    changes.clear();
    table(w)->item(0, 0)->setCheckState(Qt::Unchecked);
    w.page20->slotFilter();
    QVERIFY(w.page20->textShown());
    QCOMPARE(shownText(w), QString());
    QCOMPARE(changes.count(), 1);
}

void TestArchivePages::largeReadKeepsTheWindowLive()
{
    // Ten thousand documents: the end of the read and a filter over it show the text without
    // the window's thread standing still, and the text, the print list and the counters are
    // those of a short read.
    constexpr quint32 Documents = 10000;
    ArchiveWizard w;
    enterReadPage(w, Documents);
    QVERIFY(QTest::qWaitForWindowExposed(&w.wizard));
    auto* view = w.page20->findChild<QPlainTextEdit*>("labelDocuments");
    QString expected;
    QString receiptsOnly;
    QList<quint32> printed;
    const auto give = [&](quint32 n)
    {
        giveDocument(w, n, 10, expected, receiptsOnly);
        printed.append(n);
        w.page20->slotReadCompleted();
    };
    // The read itself is the test's own loop; the page's end is what is watched.
    for (quint32 n = 1; n < Documents; ++n)
        give(n);
    QCOMPARE(w.page20->state(), int(ReadPage8_2::StateRunning));

    WindowThreadWatch watch(WindowThreadWatch::Computing);
    watch.call([&] { give(Documents); });
    QCOMPARE(w.page20->state(), int(ReadPage8_2::StateIdle));
    QTRY_COMPARE_WITH_TIMEOUT(view->document()->characterCount(), expected.size() + 1, 120000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QCOMPARE(shownText(w), expected);
    QCOMPARE(w.page20->printList(), printed);
    QCOMPARE(table(w)->item(1, 1)->text(), QString::number(Documents - Documents / 10));
    QCOMPARE(table(w)->item(1, 2)->text(), QStringLiteral("13500.00"));
    QCOMPARE(table(w)->item(18, 1)->text(), QString::number(Documents / 10));

    // The shift reports left out: the whole text again, in pieces too.
    table(w)->item(18, 0)->setCheckState(Qt::Unchecked);
    watch.restart();
    watch.call([&] { w.page20->slotFilter(); });
    QTRY_COMPARE_WITH_TIMEOUT(view->document()->characterCount(), receiptsOnly.size() + 1, 120000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QCOMPARE(shownText(w), receiptsOnly);
    QCOMPARE(w.page20->printList().size(), int(Documents - Documents / 10));

    // «Обновить»: the new run forgets the documents read and the texts shown, piece by piece too.
    watch.restart();
    watch.call([&] { w.page20->initializePage(); });
    QCOMPARE(shownText(w), QStringLiteral("Выполнение..."));
    QVERIFY(w.page20->documents().isEmpty());
    QVERIFY(w.page20->printList().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w.page20->earlierRunFreed(), 120000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
}

QTEST_MAIN(TestArchivePages)
#include "tst_archivepages.moc"
