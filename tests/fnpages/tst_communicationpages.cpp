// nakopa's interface page offscreen: the choice it offers from nakopa's settings (also after
// kassadesk wrote its own interface type there) and the setting written as soon as it changes.
#include "communicationpage2.h"

#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWizard>
#include <QtTest>

// Builds CommunicationPage2 in a fresh QWizard and compares its two radio buttons with the value
// kept under "interface". The settings store is shared by the tests, so each one first sets or
// removes the key. The settings directory is redirected once in initTestCase(), which Qt Test runs
// before the other slots.
class TestCommunicationPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void interfaceChoice_data();
    void interfaceChoice();
    void toggleWritesAtOnce();

private:
    QTemporaryDir tmp;
};

namespace
{
// A missing key comes back as an invalid QVariant, whose toUInt() is 0, so it cannot pass for 1
// (RS-232) or 2 (USB).
QVariant storedInterface()
{
    return QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).value("interface");
}
} // namespace

void TestCommunicationPages::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Set before the tests open their QSettings, since the path does not affect objects that
    // already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
}

void TestCommunicationPages::interfaceChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("rs232");
    QTest::newRow("nothing stored") << QVariant() << true;
    QTest::newRow("RS-232") << QVariant(1) << true;
    QTest::newRow("USB") << QVariant(2) << false;
    QTest::newRow("kassadesk's Ethernet") << QVariant(3) << false;
    QTest::newRow("kassadesk's Wi-Fi") << QVariant(4) << false;
}

void TestCommunicationPages::interfaceChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, rs232);
    {
        QSettings settings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        // The invalid QVariant of the first row removes the key.
        if (stored.isValid())
            settings.setValue("interface", stored);
        else
            settings.remove("interface");
    }
    QWizard wizard;
    // Switched on beforehand, so that the check below proves that the page switches it off.
    wizard.setOption(QWizard::HaveCustomButton1, true);
    auto* page = new CommunicationPage2;
    wizard.addPage(page);
    wizard.show();
    QCOMPARE(page->findChild<QRadioButton*>("radioButtonRS232")->isChecked(), rs232);
    QCOMPARE(page->findChild<QRadioButton*>("radioButtonUSB")->isChecked(), !rs232);
    QCOMPARE(wizard.field("RS232").toBool(), rs232);
    QCOMPARE(wizard.field("USB").toBool(), !rs232);
    QVERIFY(!wizard.testOption(QWizard::HaveCustomButton1));
    QCOMPARE(page->title(), QString::fromUtf8("Выбор интерфейса подключения ККТ"));
}

void TestCommunicationPages::toggleWritesAtOnce()
{
    // With the key gone, the 1 found below can only come from showing the page.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).remove("interface");
    QWizard wizard;
    auto* page = new CommunicationPage2;
    wizard.addPage(page);
    wizard.show();
    // The choice shown is the one kept.
    QCOMPARE(storedInterface().toUInt(), 1u);
    page->findChild<QRadioButton*>("radioButtonUSB")->click();
    QCOMPARE(storedInterface().toUInt(), 2u);
    page->findChild<QRadioButton*>("radioButtonRS232")->click();
    QCOMPARE(storedInterface().toUInt(), 1u);
}

QTEST_MAIN(TestCommunicationPages)
#include "tst_communicationpages.moc"
