// The firmware update page on its own, without the DFU service on the library path: every file
// check fails with "Ошибка открытия файла.", nothing is flashed and leaving asks nothing. Also
// the page's reading of the stored result and of a file's version word.

#include "formsoftwareupdate.h"
#include "programstore.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSoftwareUpdateAlone : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

    static QString text(FormSoftwareUpdate& page, const char* name)
    {
        return page.findChild<QLabel*>(QLatin1String(name))->text();
    }
    static QPushButton* button(FormSoftwareUpdate& page, const char* name)
    {
        return page.findChild<QPushButton*>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        useTemporaryProgramStore(home.path() + QStringLiteral("/store"));
        store().setValue(QStringLiteral("dFolder"), home.path());
    }

    void init()
    {
        for (const char* key : {"stUpdate", "lsUpdate", "liUpdate", "vUpdate", "bUpdate", "flUpdate"})
            store().remove(QLatin1String(key));
    }

    void freshStore()
    {
        FormSoftwareUpdate page;
        page.show();
        page.slotViewPage();
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Поиск обновления ПО ККТ не производился"));
        QCOMPARE(text(page, "labelLastSearch"), QStringLiteral("Последний поиск обновлений: не определено"));
        QCOMPARE(text(page, "labelLastInstall"), QStringLiteral("Обновления устанавливались: не определено"));
        QVERIFY(!button(page, "pushButtonUpdate")->isVisible());
        QVERIFY(!button(page, "pushButtonSave")->isVisible());
    }

    void unknownStateLeavesTheLabelEmpty()
    {
        store().setValue(QStringLiteral("stUpdate"), 2);
        FormSoftwareUpdate page;
        page.show();
        page.slotViewPage();
        QVERIFY(button(page, "pushButtonUpdate")->isVisible());
        store().setValue(QStringLiteral("stUpdate"), 7);
        page.slotViewPage();
        QCOMPARE(text(page, "labelCheckUpdate"), QString());
        QVERIFY(button(page, "pushButtonUpdate")->isVisible());
    }

    void withoutTheServiceNoFileIsAccepted()
    {
        const QString path = home.path() + QStringLiteral("/any.dfu");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DfuSe");
        file.close();
        FormSoftwareUpdate::setOpenFileChooser([&](QWidget*, const QString&, const QString&, const QString&)
                                               { return path; });
        FormSoftwareUpdate page;
        page.show();
        QSignalSpy tests(&page, &FormSoftwareUpdate::signalTest);
        QSignalSpy holds(&page, &FormSoftwareUpdate::signalUpdateInProgress);
        button(page, "pushButtonUpdateFromFile")->click();
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Ошибка открытия файла."));
        QVERIFY(!page.isInstalling());
        QCOMPARE(holds.count(), 0);

        // The found update, likewise: refused before test 3 would strand the register.
        store().setValue(QStringLiteral("stUpdate"), 2);
        store().setValue(QStringLiteral("flUpdate"), QStringLiteral("any.dfu"));
        page.slotViewPage();
        button(page, "pushButtonUpdate")->click();
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Ошибка открытия файла."));
        QCOMPARE(tests.count(), 0);

        // A download that ended: the check fails, the state stays.
        page.slotDownloadsFinished();
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Ошибка открытия файла."));
        QCOMPARE(store().value(QStringLiteral("stUpdate")).toInt(), 2);
        QVERIFY(store().value(QStringLiteral("lsUpdate")).toDateTime().isValid());

        // No operation of the missing service counts as running: leaving asks nothing.
        int asked = 0;
        FormSoftwareUpdate::setQuestion(
            [&](QWidget*, const QString&, const QString&)
            {
                ++asked;
                return false;
            });
        QCOMPARE(page.confirmAbortUpdate(), 0);
        QCOMPARE(asked, 0);
        FormSoftwareUpdate::setQuestion(nullptr);
        FormSoftwareUpdate::setOpenFileChooser(nullptr);
    }

    void versionWord_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<uint>("version");
        QTest::addColumn<uint>("build");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0x1234") << 0x1234 << 1u << 234u << "1.234";
        QTest::newRow("0x0123") << 0x0123 << 1u << 23u << "1.23";
        QTest::newRow("letter in the build") << 0x1A00 << 1u << 0u << "1.a00";
        QTest::newRow("0x1034") << 0x1034 << 1u << 34u << "1.034";
    }

    void versionWord()
    {
        QFETCH(int, word);
        QFETCH(uint, version);
        QFETCH(uint, build);
        QFETCH(QString, shown);
        quint32 v = 99;
        quint32 b = 99;
        QString text;
        FormSoftwareUpdate::splitVersion(word, &v, &b, &text);
        QCOMPARE(v, version);
        QCOMPARE(b, build);
        QCOMPARE(text, shown);
    }
};

QTEST_MAIN(TestSoftwareUpdateAlone)
#include "tst_softwareupdatealone.moc"
