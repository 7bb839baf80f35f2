#include "tdialogserialnumber.h"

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
    void everyChangeIsStored();
    void okAcceptsCancelRejects();

private:
    QSettings store() const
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
    dialog.spinBox()->setValue(value);
    QCOMPARE(dialog.getSerialNumber(), text);
}

void TestDialogSerialNumber::everyChangeIsStored()
{
    {
        TDialogSerialNumber dialog;
        dialog.spinBox()->setValue(4321);
        QCOMPARE(store().value("SNumber").toInt(), 4321);
        dialog.spinBox()->setValue(77);
        QCOMPARE(store().value("SNumber").toInt(), 77);
    }
    // The next dialog starts at the last number, even one never accepted.
    TDialogSerialNumber next;
    QCOMPARE(next.spinBox()->value(), 77);
    QCOMPARE(next.getSerialNumber(), QString("00000077"));
}

void TestDialogSerialNumber::okAcceptsCancelRejects()
{
    for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
    {
        TDialogSerialNumber dialog;
        QTimer::singleShot(0, &dialog,
                           [&dialog, button]
                           { dialog.findChild<QDialogButtonBox*>()->button(button)->click(); });
        const int result = dialog.exec();
        QCOMPARE(result, button == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

QTEST_MAIN(TestDialogSerialNumber)
#include "tst_tdialogserialnumber.moc"
