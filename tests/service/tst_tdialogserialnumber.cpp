/*
 * Checks the dialog that asks for a register's serial number, and the SNumber setting it starts
 * from and writes on OK. Each test begins with cleared settings in a temporary folder, stores a
 * number if it needs one, and only then constructs the dialog, which takes its starting value from
 * there. The tests then change the spin box, close the dialog in one of several ways and compare
 * the result, the text and the stored number. The settings must be redirected before anything else
 * runs, because every test clears them.
 */
#include "tdialogserialnumber.h"
#include "tsettingssaver.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class TestDialogSerialNumber : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formAndDefaults();
    void storedOutOfRange_data();
    void storedOutOfRange();
    void numberText_data();
    void numberText();
    void writtenOnOkOnly_data();
    void writtenOnOkOnly();
    void okAcceptsCancelRejects();

private:
    // Opens the settings anew on each call, with the names set in initTestCase(). QSettings can't
    // be copied; returning it by value works because the object is built directly in the caller.
    static QSettings store()
    {
        return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    }
    QTemporaryDir tmp;
};

void TestDialogSerialNumber::initTestCase()
{
    QVERIFY(tmp.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    // Guards the user's real settings: init() clears the store, so the run must stop here if the
    // redirection had no effect on this platform.
    QVERIFY(store().fileName().startsWith(tmp.path()));
}

void TestDialogSerialNumber::init()
{
    store().clear();
}

void TestDialogSerialNumber::formAndDefaults()
{
    TDialogSerialNumber dialog;
    QCOMPARE(dialog.objectName(), QString("TDialogSerialNumber"));
    for (const char* name : {"spinBoxSerialNumber", "label", "line", "buttonBox"})
        QVERIFY2(dialog.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(dialog.spinBox()->objectName(), QString("spinBoxSerialNumber"));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // Held at its size: the dialog cannot be resized.
    dialog.show();
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    dialog.hide();
    QCOMPARE(dialog.windowTitle(), QString("Введите заводской номер ККТ"));
    QVERIFY(dialog.findChild<QLabel*>()->text() == QString("Заводской номер ККТ"));
    QCOMPARE(dialog.spinBox()->minimum(), 1);
    QCOMPARE(dialog.spinBox()->maximum(), 99999999);
    QCOMPARE(dialog.spinBox()->value(), 1); // no stored number yet
    // The text is padded with zeros to eight digits, the length of the spin box's maximum,
    // 99999999.
    QCOMPARE(dialog.getSerialNumber(), QString("00000001"));
}

void TestDialogSerialNumber::storedOutOfRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("above the maximum") << 123456789 << 99999999;
}

void TestDialogSerialNumber::storedOutOfRange()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    // Has to be stored before the dialog is constructed, since that is when the spin box takes its
    // value.
    store().setValue("SNumber", stored);
    TDialogSerialNumber dialog;
    QCOMPARE(dialog.spinBox()->value(), shown);
    // Shown clamped, but not written back until the user changes it.
    QCOMPARE(store().value("SNumber").toInt(), stored);
}

void TestDialogSerialNumber::numberText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << "00000001";
    QTest::newRow("five digits") << 12345 << "00012345";
    QTest::newRow("largest") << 99999999 << "99999999";
}

void TestDialogSerialNumber::numberText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    TDialogSerialNumber dialog;
    // Set in code rather than by keys: 12345 must come out as "00012345".
    dialog.spinBox()->setValue(value);
    QCOMPARE(dialog.getSerialNumber(), text);
}

void TestDialogSerialNumber::writtenOnOkOnly_data()
{
    QTest::addColumn<int>("button"); // QDialogButtonBox::Ok or Cancel, or 0: the window's close
    QTest::addColumn<int>("kept");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << 7;
    QTest::newRow("Отмена") << int(QDialogButtonBox::Cancel) << 5;
    QTest::newRow("window closed") << 0 << 5;
}

// Raised twice with the arrow key: nothing is written meanwhile; OK writes the number, «Отмена»
// and the window's close leave the file and the program's memory as they were.
void TestDialogSerialNumber::writtenOnOkOnly()
{
    QFETCH(int, button);
    QFETCH(int, kept);
    store().setValue("SNumber", 5);
    {
        // The block destroys the dialog before the stored number is checked, so a write made on
        // destruction would be caught too.
        TDialogSerialNumber dialog;
        dialog.show();
        // Each key press raises the value by one, from 5 to 6 and then 7.
        QTest::keyClick(dialog.spinBox(), Qt::Key_Up);
        QTest::keyClick(dialog.spinBox(), Qt::Key_Up);
        QCOMPARE(dialog.spinBox()->value(), 7);
        QCOMPARE(store().value("SNumber").toInt(), 5);
        if (button == 0)
            dialog.close();
        else
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::StandardButton(button))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(),
                 button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The text follows the spin box even after a cancel, so a caller has to look at the
        // dialog's result before using the number.
        QCOMPARE(dialog.getSerialNumber(), QString("00000007"));
    }
    QCOMPARE(store().value("SNumber").toInt(), kept);
    // Reads the number through TSettingsSaver as well, because a value held there could differ
    // from the one QSettings gives.
    QCOMPARE(TSettingsSaver::value(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                   "SNumber")
                 .toInt(),
             kept);
    // The next dialog starts at the number kept.
    TDialogSerialNumber next;
    QCOMPARE(next.spinBox()->value(), kept);
}

void TestDialogSerialNumber::okAcceptsCancelRejects()
{
    for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
    {
        TDialogSerialNumber dialog;
        // exec() doesn't return until the dialog closes, so the click is queued beforehand and
        // runs once exec() starts its event loop. With the dialog as context, the call is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog,
                           [&dialog, button]
                           { dialog.findChild<QDialogButtonBox*>()->button(button)->click(); });
        const int result = dialog.exec();
        QCOMPARE(result, button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

// Widgets need a full QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestDialogSerialNumber)
#include "tst_tdialogserialnumber.moc"
