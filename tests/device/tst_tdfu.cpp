// Without the DFU service on the library path every operation answers -1 and calls nothing, so
// the firmware page's file check fails and no flashing can start.

#include "tdfu.h"

#include <QtTest>

#include <functional>

class TestTDFU : public QObject
{
    Q_OBJECT

private slots:
    void withoutTheLibraryEveryOperationFails()
    {
        TDFU dfu;
        QVERIFY(!dfu.isLoaded());
        QVERIFY(!TDFU::isComplete());
        char message[TDFU::MessageSize] = "untouched";
        char name[TDFU::TargetNameSize] = "untouched";
        const char* path = "/nonexistent/firmware.dfu";
        const QList<std::function<int()>> operations = {
            [&] { return dfu.getFileInfo(message, path); },
            [&] { return dfu.getVid(); },
            [&] { return dfu.getPid(); },
            [&] { return dfu.getTargets(); },
            [&] { return dfu.setFile(message, path); },
            [&] { return dfu.getBcd(); },
            [&] { return dfu.getNTarget(name, 1); },
            [&] { return dfu.refresh(message); },
            [&] { return dfu.launchUpgrade(message); },
            [&] { return dfu.timerProc(message); },
            [&] { return dfu.getOperationCode(); },
            [&] { return dfu.onCancel(); },
            [&] { return dfu.onEnterApp(); },
        };
        for (const auto& operation : operations)
            QCOMPARE(operation(), -1);
        // Nothing was called that could have written into the buffers.
        QCOMPARE(QByteArray(message), QByteArray("untouched"));
        QCOMPARE(QByteArray(name), QByteArray("untouched"));
        // A second wrapper shares the (empty) table.
        TDFU second;
        QCOMPARE(second.getVid(), -1);
    }
};

QTEST_MAIN(TestTDFU)
#include "tst_tdfu.moc"
