// kassadesk's page registry: every stack index filled once, by the page that other code, the
// settings and the task panel know at that index, under its object name.

#include "mainstackedwidget.h"
#include "tpageregistry.h"

#include <QSet>
#include <QtTest>

#include <memory>

// Checks the registry from both sides: as a whole, for gaps and duplicates, and page by page, by
// building each listed widget and comparing its class. The first three tests read the registry
// that MainStackedWidget hands out, while the last fills a local one to test how indexes are given
// to pages that ask for none. The tests share no state and can run in any order.
class TestPageRegistry : public QObject
{
    Q_OBJECT
private slots:
    void everyIndexOnce();
    void pageAtItsIndex_data();
    void pageAtItsIndex();
    void addedPageTakesNextFreeIndex();
};

void TestPageRegistry::everyIndexOnce()
{
    const TPageRegistry& registry = MainStackedWidget::pageRegistry();
    QSet<int> indexes;
    // Keyed by QByteArray, so two entries with equal text clash even when their name pointers
    // differ.
    QSet<QByteArray> names;
    for (const TPageEntry& entry : registry.entries())
    {
        QVERIFY2(!indexes.contains(entry.index), qPrintable(QString::number(entry.index)));
        QVERIFY2(!names.contains(entry.name), entry.name);
        indexes.insert(entry.index);
        names.insert(entry.name);
        // Only the presence of a creator is checked here; pageAtItsIndex calls it.
        QVERIFY(entry.create);
    }
    QCOMPARE(registry.count(), MainStackedWidget::pageCount());
    // count() is one past the highest index, not the number of entries, so a gap would not lower
    // it; this loop is what finds one.
    for (int index = 0; index < registry.count(); ++index)
        QVERIFY2(indexes.contains(index), qPrintable(QString::number(index)));
}

void TestPageRegistry::pageAtItsIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("className");
    const struct
    {
        // Also the row's tag, which pageAtItsIndex reads back as the expected object name.
        const char* name;
        const char* className;
    } pages[] = {
        {"mainPage", "TTaskPanel"},
        {"openShiftPage", "FormOpenShift"},
        {"closeShiftPage", "FormCloseShift"},
        {"receiptPage", "FormReceipt"},
        {"multiAgentsPage", "FormMultiAgents"},
        {"setDateTimePage", "FormSetDateTime"},
        {"emailPage", "FormEmail"},
        {"printFilePage", "FormPrintFile"},
        {"customerDisplayPage", "FormCustomerDisplay"},
        {"infoAndResourcePage", "FormInfoAndResource"},
        {"setCRNumberPage", "FormSetCRNumber"},
        {"setParametersPage", "FormSetParameters"},
        {"cutterPage", "FormCutter"},
        {"cashDrawerPage", "FormCashDrawer"},
        {"printArchiveRegistrationPage", "FormPrintArchiveRegistration"},
        {"printShiftEKLZPage", "FormPrintArchiveDocumentFN"},
        {"programSettingsPage", "FormProgramSettings"},
        {"aboutPage", "FormAbout"},
        {"printBarCodePageEAN13", "FormPrintBarCodeEAN13"},
        {"printBarCodePageEAN8", "FormPrintBarCodeEAN8"},
        {"printBarCodePageUPCA", "FormPrintBarCodeUPCA"},
        {"agentPage", "FormAgent"},
        {"printBarCode39Page", "FormPrintBarCode39"},
        {"setKPPPage", "FormSetKPP"},
        {"reportEGAISPage", "FormReportEGAIS"},
        {"shortCorrectionPage", "FormShortCorrection"},
        {"setAddressOFDPage", "FormSetAddressOFD"},
        {"printQRCodePage", "FormPrintQRCode"},
        {"extCorrectionPage", "FormExtCorrection"},
        {"printBufferDocumentFNPage", "FormPrintBufferDocumentFN"},
        {"readArchiveDocumentPage", "FormReadArchiveDocument"},
        {"setGraphicClichePage", "FormSetGraphicCliche"},
        {"inputCashPage", "FormInputCash"},
        {"outputCashPage", "FormOutputCash"},
        {"countersPage", "FormCounters"},
        {"softwareUpdatePage", "FormSoftwareUpdate"},
        {"updateParametersPage", "FormUpdateParameters"},
        {"backupPage", "FormBackup"},
        {"aboutProgrammPage", "FormAboutProgramm"},
        {"multiAgentsCorrectionPage", "FormMultiAgentsCorrection"},
        {"agentCorrectionPage", "FormAgentCorrection"},
    };
    // A row's position is its expected index: mainPage is 0, receiptPage 3, agentCorrectionPage
    // 40. A row inserted or moved shifts the expectation for all rows after it.
    int index = 0;
    for (const auto& page : pages)
        QTest::newRow(page.name) << index++ << QByteArray(page.className);
}

void TestPageRegistry::pageAtItsIndex()
{
    QFETCH(int, index);
    QFETCH(QByteArray, className);
    const TPageEntry* entry = MainStackedWidget::pageRegistry().entry(index);
    // Stops the row here when nothing is registered at the index, before the pointer is used.
    QVERIFY(entry);
    QCOMPARE(QByteArray(entry->name), QByteArray(QTest::currentDataTag()));
    // The test owns the widget, so it is deleted even when a comparison below returns early.
    std::unique_ptr<QWidget> page(entry->create());
    // The class name comes from the object actually built, so a creator that makes another page's
    // widget fails here.
    QCOMPARE(QByteArray(page->metaObject()->className()), className);
    // Every page but the main one has requests or answers of its own to be joined.
    QCOMPARE(entry->join != nullptr, index != MainStackedWidget::MainPage);
}

void TestPageRegistry::addedPageTakesNextFreeIndex()
{
    // A library's new page may come before another library's named ones: it still takes an
    // index past all of them.
    TPageRegistry registry;
    auto create = []() -> QWidget* { return new QWidget; };
    registry.add({TPageStack::OpenShiftPage, "openShiftPage", create, nullptr, 30});
    // Added while only OpenShiftPage is present: the index right after that one would look free,
    // yet the expected one lies past AgentCorrectionPage, which comes next.
    registry.add({TPageRegistry::NextIndex, "newPage", create, nullptr, TPageRegistry::LastOrder});
    registry.add({TPageStack::AgentCorrectionPage, "agentCorrectionPage", create, nullptr, 480});
    registry.add({TPageRegistry::NextIndex, "otherPage", create, nullptr, TPageRegistry::LastOrder});
    QCOMPARE(registry.entry(TPageStack::AgentCorrectionPage + 1)->name, "newPage");
    // Both new pages carry LastOrder, so the one added first gets the lower index.
    QCOMPARE(registry.entry(TPageStack::AgentCorrectionPage + 2)->name, "otherPage");
    // With agentCorrectionPage at 40, the new pages get 41 and 42 and count() is 43, though only
    // four pages were added.
    QCOMPARE(registry.count(), TPageStack::AgentCorrectionPage + 3);
}

// The pages are widgets, so they need the QApplication this main creates before the tests run.
QTEST_MAIN(TestPageRegistry)
#include "tst_pageregistry.moc"
