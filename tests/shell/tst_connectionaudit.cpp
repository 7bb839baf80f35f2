// Audit of the page stack's wiring: every command object meets the layer exactly once, errors
// reach the stack, the fan-out signals have their receivers, and the pages get their joins.

#include "errorboxes.h"
#include "formagent.h"
#include "formagentcorrection.h"
#include "formbackup.h"
#include "formcashdrawer.h"
#include "formcustomerdisplay.h"
#include "formcutter.h"
#include "formextcorrection.h"
#include "forminfoandresource.h"
#include "formmultiagents.h"
#include "formmultiagentscorrection.h"
#include "formreceipt.h"
#include "formsetgraphiccliche.h"
#include "formshortcorrection.h"
#include "mainstackedwidget.h"
#include "programstore.h"
#include "signalcount.h"
#include "stackconnect.h"
#include "tactionlabel.h"
#include "tbasewidget.h"
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "tlastreportegais.h"
#include "tshortcorrection.h"
#include "tunused.h"

#include "terror.h"
#include "treadmessageforofd.h"
#include "twriteticketfromofd.h"
#include <QSettings>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const char* const Command = "signalCommand(quint8,QByteArray&,quint8)";
const char* const Error = "signalError(quint16)";
const char* const ErrorDetails = "signalError(quint16,QByteArray&)";

TDocumentFN* commandOfOwner(MainStackedWidget& stack, int owner)
{
    for (TProtocol* object : stack.commandObjects())
    {
        auto* document = qobject_cast<TDocumentFN*>(object);
        if (document && document->ownerId() == owner)
            return document;
    }
    return nullptr;
}

} // namespace

class TestConnectionAudit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void everyCommandObjectMeetsTheLayerOnce();
    void documentObjectsReportDetails();
    void unusedObjectNeverSends();
    void layerFanOut();
    void stackFanOut();
    void completionFanOut();
    void pagesGetTheirCommonJoins();
    void servicePagesGetTheirRows_data();
    void servicePagesGetTheirRows();
    void configurationPagesHearTheirAnswers();
    void statusRelaysReachTheStatePage();
    void reportPagesReachTheirCommands_data();
    void reportPagesReachTheirCommands();
    void backupPageMeetsItsCommandObjects();
    void receiptPageMeetsItsObjects();
    void agentPageMeetsItsObjects();
    void multiAgentsPageMeetsItsObjects();
    void correctionPagesMeetTheirObjects_data();
    void correctionPagesMeetTheirObjects();
    void archiveAndPrintPagesReachTheirCommands_data();
    void archiveAndPrintPagesReachTheirCommands();
    void everyCommandReachesTheRouteWhileUnconnected();
    void receiptMessagesReachTheMail();

private:
    QTemporaryDir tmp;
};

void TestConnectionAudit::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("Update", 1);
}

void TestConnectionAudit::everyCommandObjectMeetsTheLayerOnce()
{
    MainStackedWidget stack;
    const QList<TProtocol*>& objects = stack.commandObjects();
    QCOMPARE(objects.size(), 32);
    QSet<TProtocol*> distinct(objects.begin(), objects.end());
    QCOMPARE(distinct.size(), objects.size());
    for (TProtocol* object : objects)
    {
        const QMap<QString, int> counts = SignalCount::receivers(object);
        const QByteArray name = object->metaObject()->className();
        // The layer, and the object's own count of commands awaiting an answer.
        QVERIFY2(counts.value(SignalCount::normalized(Command)) == 2, name);
        // A fiscal document's errors reach its outcome alone, which tells the program's box once
        // it has asked the ФН; every other object's reach the box. The reading object's losses
        // reach the shift report task and the twelve fiscal documents' outcomes as well (shifts,
        // cash, the report on settlements, the six receipt and correction pages and the short
        // correction): a report whose number could not be read is told without it, and a
        // document whose fate the ФН could not tell stays unknown.
        const int hearers = qobject_cast<TGetSettings*>(object) ? 14 : 1;
        QVERIFY2(counts.value(SignalCount::normalized(Error)) == hearers, name);
    }
}

void TestConnectionAudit::documentObjectsReportDetails()
{
    MainStackedWidget stack;
    int documents = 0;
    QList<int> owners;
    for (TProtocol* object : stack.commandObjects())
    {
        auto* document = qobject_cast<TDocumentFN*>(object);
        if (!qobject_cast<TDocument*>(object) && !qobject_cast<TDocumentAllAgent*>(object))
            continue;
        ++documents;
        owners << document->ownerId();
        // The program's box, and a page's outcome, which a refusal ends.
        const int hearers = document->ownerId() == OwnerId::PageStack ? 1 : 2;
        QVERIFY2(SignalCount::receivers(document, ErrorDetails) == hearers,
                 qPrintable(QStringLiteral("owner %1").arg(document->ownerId())));
    }
    // The stack's own and the six pages' objects.
    QCOMPARE(documents, 7);
    // The stack's own (5) and one for each receipt and correction page (6 to 11).
    std::sort(owners.begin(), owners.end());
    QCOMPARE(owners, (QList<int>{5, 6, 7, 8, 9, 10, 11}));
}

void TestConnectionAudit::unusedObjectNeverSends()
{
    MainStackedWidget stack;
    TUnused* unused = stack.findChild<TUnused*>();
    QVERIFY(!unused); // a plain member, not a child
    for (TProtocol* object : stack.commandObjects())
        QVERIFY(!qobject_cast<TUnused*>(object));
}

void TestConnectionAudit::layerFanOut()
{
    MainStackedWidget stack;
    const QMap<QString, int> counts = SignalCount::receivers(stack.protocolLayer());
    // Every command object gets every answer.
    QCOMPARE(counts.value(
                 SignalCount::normalized("sendResponseToCommand(quint8,quint16,quint16,quint8,QByteArray&)")),
             32);
    // The stack hears only of commands without an owner; every command object hears of the
    // write-off of its own.
    QCOMPARE(counts.value(SignalCount::normalized("signalError(quint16)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendCommandLost(QObject*,quint16)")), 32);
    QCOMPARE(counts.value(SignalCount::normalized("sendECRStatus(quint16)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendPrinterStatus(quint8)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendCommandIsExecuted()")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendCommandIsSend()")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendReadAnswer()")), 1);
    // Unconnected: the frames go to the not-connected route only.
    QCOMPARE(counts.value(SignalCount::normalized("sendFullCommand(QByteArray&)")), 0);
    QVERIFY(startInterface(stack));
    QCOMPARE(SignalCount::receivers(stack.protocolLayer(), "sendFullCommand(QByteArray&)"), 1);
}

void TestConnectionAudit::stackFanOut()
{
    MainStackedWidget stack;
    const QMap<QString, int> counts = SignalCount::receivers(&stack);
    QCOMPARE(counts.value(SignalCount::normalized("signalGetSettings(quint16,QQueue<quint16>&)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalCancelReceipt()")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalError(quint16)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalError(QString)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalExError(QString,quint16)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalInformation(QString&)")), 1);
    QCOMPARE(counts.value(SignalCount::normalized("sendSetConfirmation(quint8,int)")), 1);
}

template <class T> static T* commandOf(MainStackedWidget& stack)
{
    for (TProtocol* object : stack.commandObjects())
        if (auto* found = qobject_cast<T*>(object))
            return found;
    return nullptr;
}

void TestConnectionAudit::completionFanOut()
{
    // Completions reach every page that uses the object (as far as the pages are built) and
    // the tasks, whichever of them asked.
    MainStackedWidget stack;
    auto built = [&stack](std::initializer_list<int> indexes)
    {
        int n = 0;
        for (int index : indexes)
            n += qobject_cast<TBaseWidget*>(stack.widget(index)) ? 1 : 0;
        return n;
    };
    using M = MainStackedWidget;
    const char* const completed = "signalCompleted()";
    // The five bar-code and QR-code pages, and the logo task.
    QCOMPARE(SignalCount::receivers(commandOf<TPrintBarQRCode>(stack), completed),
             1 + built({M::PrintBarCodePageEAN13, M::PrintBarCodePageEAN8, M::PrintBarCodePageUPCA,
                        M::PrintBarCode39Page, M::PrintQRCodePage}));
    // The pages that close the dialog on a reading's completion, and the background ОФД task.
    QCOMPARE(SignalCount::receivers(commandOf<TGetSettings>(stack), completed),
             1 + built({M::CountersPage, M::EmailPage, M::SoftwareUpdatePage}));
    // The parameters page hears them to know that its rate was taken; the backup page to tell
    // that a restore was carried out.
    QCOMPARE(SignalCount::receivers(commandOf<TSettings>(stack), completed),
             built({M::SetParametersPage, M::SetDateTimePage, M::EmailPage, M::SetCRNumberPage, M::SetKPPPage,
                    M::SetAddressOFDPage, M::UpdateParametersPage, M::BackupPage}));
    // The tasks end at the stack; the two reports through their tasks, which read the number
    // that names the report and tell it in the popup.
    QCOMPARE(SignalCount::receivers(stack.targetShiftReport(), completed), 1);
    QCOMPARE(SignalCount::receivers(stack.targetCalculationReport(), completed), 1);
    QCOMPARE(SignalCount::receivers(stack.targetTestCR(), completed), 1);
    QCOMPARE(SignalCount::receivers(stack.targetInitFN(), completed), 1);
    QCOMPARE(SignalCount::receivers(stack.targetPrintLogo(), completed), 1);
    QCOMPARE(SignalCount::receivers(commandOf<TShiftReportFN>(stack), completed), 1);
    QCOMPARE(SignalCount::receivers(commandOf<TCalculationReport>(stack), completed), 1);
    // The background reading's errors only close the dialog.
    QCOMPARE(SignalCount::receivers(commandOf<TReadMessageForOFD>(stack), Error), 1);
}

void TestConnectionAudit::pagesGetTheirCommonJoins()
{
    MainStackedWidget stack;
    int pages = 0;
    for (int index = 1; index < stack.count(); ++index)
    {
        auto* page = qobject_cast<TBaseWidget*>(stack.widget(index));
        if (!page)
            continue;
        ++pages;
        const QMap<QString, int> counts = SignalCount::receivers(page);
        const QByteArray name = page->objectName().toLatin1();
        QVERIFY2(counts.value(SignalCount::normalized("signalShowMe(int)")) == 1, name);
        QVERIFY2(counts.value(SignalCount::normalized("signalGoHome()")) == 1, name);
        QVERIFY2(counts.value(SignalCount::normalized("signalInformation(QString&)")) == 1, name);
        QVERIFY2(counts.value(SignalCount::normalized("signalError(quint16)")) == 1, name);
        QVERIFY2(counts.value(SignalCount::normalized("signalExError(QString,quint16)")) == 1, name);
        // The receipt and cash pages close the dialog twice.
        const bool twice =
            index == MainStackedWidget::ReceiptPage || index == MainStackedWidget::AgentPage ||
            index == MainStackedWidget::MultiAgentsPage || index == MainStackedWidget::ExtCorrectionPage ||
            index == MainStackedWidget::AgentCorrectionPage ||
            index == MainStackedWidget::MultiAgentsCorrectionPage ||
            index == MainStackedWidget::InputCashPage || index == MainStackedWidget::OutputCashPage;
        QVERIFY2(counts.value(SignalCount::normalized("signalCompleted()")) == (twice ? 2 : 1), name);
        // Every page's errors given as text reach the stack's box.
        QVERIFY2(counts.value(SignalCount::normalized("signalError(QString)")) == 1, name);
    }
    QVERIFY(pages >= 1);
    QCOMPARE(SignalCount::receivers(stack.getProgramSettingsPage(), "signalInspectorMode(int)"), 1);
    // The about-program page: its two notices reach the stack, the stack's start-up search reaches it.
    QWidget* about = stack.widget(MainStackedWidget::AboutProgrammPage);
    QCOMPARE(SignalCount::receivers(about, "signalNotificationUpdateApp()"), 1);
    QCOMPARE(SignalCount::receivers(about, "signalNotificationNotUpdateApp()"), 1);
    QCOMPARE(SignalCount::receivers(&stack, "signalFindAppUpdate()"), 1);
}

void TestConnectionAudit::servicePagesGetTheirRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QStringList>("requests");
    using M = MainStackedWidget;
    QTest::newRow("cash drawer") << int(M::CashDrawerPage) << QByteArray("FormCashDrawer")
                                 << QStringList{"signalCashDrawer(quint8,quint8,quint8,quint8)"};
    QTest::newRow("cutter") << int(M::CutterPage) << QByteArray("FormCutter")
                            << QStringList{"signalFeedAndCutPaper(quint8,quint8)"};
    QTest::newRow("customer display") << int(M::CustomerDisplayPage) << QByteArray("FormCustomerDisplay")
                                      << QStringList{"signalDisplayText(quint16,quint16,QByteArray&)"};
    QTest::newRow("logo") << int(M::SetGraphicClichePage) << QByteArray("FormSetGraphicCliche")
                          << QStringList{"signalGetLogo(quint16,QQueue<quint16>&)",
                                         "signalSetLogo(quint16,QQueue<quint16>&,QQueue<QByteArray>&)"};
    const QString read = QStringLiteral("signalGetSettings(quint16,QQueue<quint16>&)");
    const QString write = QStringLiteral("signalSettings(quint16,QQueue<quint16>&,QQueue<QByteArray>&)");
    QTest::newRow("parameters") << int(M::SetParametersPage) << QByteArray("FormSetParameters")
                                << QStringList{read, write, "signalGetTypeInterface(quint16)",
                                               "signalSetNewBaudRate(int)"};
    QTest::newRow("date and time") << int(M::SetDateTimePage) << QByteArray("FormSetDateTime")
                                   << QStringList{read, write};
    QTest::newRow("ОФД address") << int(M::SetAddressOFDPage) << QByteArray("FormSetAddressOFD")
                                 << QStringList{read, write, "signalUpdateSettingsOFD()"};
    QTest::newRow("e-mail") << int(M::EmailPage) << QByteArray("FormEmail")
                            << QStringList{read, write, "signalUpdateSettingsEmail()", "signalOSD(QString&)"};
    QTest::newRow("factory number") << int(M::SetCRNumberPage) << QByteArray("FormSetCRNumber")
                                    << QStringList{read, write};
    QTest::newRow("KPP") << int(M::SetKPPPage) << QByteArray("FormSetKPP") << QStringList{read, write};
    QTest::newRow("update server") << int(M::UpdateParametersPage) << QByteArray("FormUpdateParameters")
                                   << QStringList{read, write};
    QTest::newRow("device information")
        << int(M::AboutPage) << QByteArray("FormAbout")
        << QStringList{read, "signalAbout(quint16)", "signalGetTypeInterface(quint16)"};
    QTest::newRow("state") << int(M::InfoAndResourcePage) << QByteArray("FormInfoAndResource")
                           << QStringList{"signalAbout(quint16)",
                                          "signalGetSettings(quint16,QQueue<quint16>&)",
                                          "signalGetSettings(quint16,QQueue<quint16>&,QQueue<QByteArray>&)"};
}

void TestConnectionAudit::servicePagesGetTheirRows()
{
    // Each request of the page goes to one command object, once.
    QFETCH(int, index);
    QFETCH(QByteArray, className);
    QFETCH(QStringList, requests);
    MainStackedWidget stack;
    QWidget* page = stack.widget(index);
    QCOMPARE(QByteArray(page->metaObject()->className()), className);
    const QMap<QString, int> counts = SignalCount::receivers(page);
    for (const QString& request : requests)
        QVERIFY2(counts.value(SignalCount::normalized(request)) == 1, qPrintable(request));
}

void TestConnectionAudit::configurationPagesHearTheirAnswers()
{
    // Each answer the configuration pages wait for reaches exactly one of them; the interface
    // type reaches the two pages that ask for it; their entry items are enabled.
    MainStackedWidget stack;
    TGetSettings* get = commandOf<TGetSettings>(stack);
    const QMap<QString, int> answers = SignalCount::receivers(get);
    for (const char* signal : {"signalBaudRateCOM1(quint16,quint16)",
                               "signalBaudRateCOM2(quint16,quint16)",
                               "signalGetReceiptWidth(quint16,quint16)",
                               "signalGetContrast(quint16,quint16)",
                               "signalGetDelayPrinterReady(quint16,quint16)",
                               "signalGetDelayDisplayReady(quint16,quint16)",
                               "signalModeCutter(quint16,quint16)",
                               "signalGetAutocutDocument(quint16,quint16)",
                               "signalProtocol(quint16,quint16)",
                               "signalGetDatePeriodCRFM(quint16,quint16)",
                               "signalModelCutter(quint16,quint16)",
                               "signalShiftReportSettings(quint16,quint16)",
                               "signalModePrintCancelDocument(quint16,quint16)",
                               "signalModePrinter(quint16,quint16)",
                               "signalModePrintLogo(quint16,quint16)",
                               "signalStatusClearCash(quint16,quint16)",
                               "signalPrintProductFlag(quint16,quint16)",
                               "signalDateTime(quint16,time_t)",
                               "signalGetCRNumber(quint16,QString&)",
                               "signalGetKPP(quint16,QString&)",
                               "signalIPReceiptOFD(quint16,QString&)",
                               "signalUpdateFile(quint16,QString&)",
                               "signalBootloaderVersion(quint16,quint16)"})
        QVERIFY2(answers.value(SignalCount::normalized(signal)) == 1, signal);
    // The e-mail account reaches its page and the stack's own copy.
    for (const char* signal : {"signalIPSMTP(quint16,QString&)", "signalPortSMTP(quint16,quint16)",
                               "signalSSLSMTP(quint16,quint16)", "signalUserSMTP(quint16,QString&)",
                               "signalPasswordSMTP(quint16,QString&)", "signalAddressEmail(quint16,QString&)",
                               "signalSubjectEmail(quint16,QString&)"})
        QVERIFY2(answers.value(SignalCount::normalized(signal)) == 2, signal);
    // The update server's values reach its page and the firmware update page.
    for (const char* signal : {"signalUpdateServer(quint16,QString&)", "signalUpdatePort(quint16,quint16)",
                               "signalUpdateMode(quint16,quint16)"})
        QVERIFY2(answers.value(SignalCount::normalized(signal)) == 2, signal);
    // The ОФД address and timers also reach the background exchange.
    for (const char* signal : {"signalIPOFD(quint16,QString&)", "signalPortOFD(quint16,quint16)",
                               "signalTimerFN(quint16,quint16)", "signalTimerServer(quint16,quint16)"})
        QVERIFY2(answers.value(SignalCount::normalized(signal)) == 2, signal);
    QCOMPARE(SignalCount::receivers(&stack, "signalGetTypeInterface(quint16,quint8)"), 2);
    for (const char* text : {"Дата, время", "Параметры", "Заводской номер", "КПП", "ОФД",
                             "Параметры обновления ПО ККТ", "О ККТ", "Обновление ПО ККТ", "Email"})
    {
        int enabled = 0;
        for (TActionLabel* item : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (item->text() == QString::fromUtf8(text) && item->isEnabled())
                ++enabled;
        QVERIFY2(enabled == 1, text);
    }
}

void TestConnectionAudit::statusRelaysReachTheStatePage()
{
    MainStackedWidget stack;
    QCOMPARE(SignalCount::receivers(&stack, "signalECRStatus(quint16)"), 1);
    QCOMPARE(SignalCount::receivers(&stack, "signalPrinterStatus(quint8)"), 1);
    // The answers of the reads reach the pages that asked.
    QCOMPARE(SignalCount::receivers(commandOf<TGetSettings>(stack), "signalLogo(quint16,LS::TLogo&)"), 1);
    QCOMPARE(SignalCount::receivers(commandOf<TCashDrawer>(stack), "signalCompleted()"), 1);
    QCOMPARE(SignalCount::receivers(commandOf<TFeedAndCutReceipt>(stack), "signalCompleted()"), 1);
    // Of the three 0xA2 objects, only the display's own session ends close the display page's dialog.
    auto* display = qobject_cast<FormCustomerDisplay*>(stack.widget(MainStackedWidget::CustomerDisplayPage));
    QVERIFY(display);
    QSignalSpy completed(display, &TBaseWidget::signalCompleted);
    int writers = 0;
    for (TProtocol* object : stack.commandObjects())
        if (qobject_cast<TWriteTicketFromOFD*>(object))
        {
            ++writers;
            emit object->signalSessionCompleted(FormCustomerDisplay::Session);
        }
    QCOMPARE(writers, 3);
    QCOMPARE(completed.count(), 1);
}

void TestConnectionAudit::everyCommandReachesTheRouteWhileUnconnected()
{
    // Each command object's request reaches the layer: unconnected, each object reports one
    // 0x1000, shown in a box but for the background ОФД exchange, whose errors are not shown.
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    ErrorBoxes errors;
    int shown = 0;
    for (TProtocol* object : stack.commandObjects())
    {
        QSignalSpy reported(object, qOverload<quint16>(&TProtocol::signalError));
        QByteArray data("\x0A\x00", 2);
        emit object->signalCommand(0x5C, data, 0);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(0).value<quint16>(), quint16(0x1000));
        // The background ОФД exchange tells its own failures quietly: its reading object, and the
        // ticket writer whose detailed refusals go to the task.
        const bool background = qobject_cast<TReadMessageForOFD*>(object) ||
                                (qobject_cast<TWriteTicketFromOFD*>(object) &&
                                 SignalCount::receivers(object, "signalError(quint16,QByteArray&)") > 0);
        if (!background)
            ++shown;
        QCOMPARE(errors.count(), shown);
        QVERIFY(!stack.protocolLayer()->isBusy());
    }
}

void TestConnectionAudit::reportPagesReachTheirCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("commandClass");

    using M = MainStackedWidget;
    QTest::newRow("open shift") << int(M::OpenShiftPage) << "signalOperatorRegistration(QString&,QString&)"
                                << "TOpenShift";
    QTest::newRow("close shift") << int(M::CloseShiftPage) << "signalZReport(QString&,QString&)"
                                 << "TCloseShift";
    QTest::newRow("cash in") << int(M::InputCashPage) << "signalInputCash(QString&,double)"
                             << "TInputCash";
    QTest::newRow("cash out") << int(M::OutputCashPage) << "signalOutputCash(QString&,double)"
                              << "TOutputCash";
    QTest::newRow("counters") << int(M::CountersPage) << QString() << "TGetSettings";
}

void TestConnectionAudit::reportPagesReachTheirCommands()
{
    // Each request reaches its command object once, and the object's completion comes back to
    // the page (the reading object's completion to every page that reads).
    QFETCH(int, index);
    QFETCH(QString, request);
    QFETCH(QString, commandClass);

    MainStackedWidget stack;
    auto* page = qobject_cast<TBaseWidget*>(stack.widget(index));
    QVERIFY(page);
    const QMap<QString, int> counts = SignalCount::receivers(page);
    if (!request.isEmpty())
        QCOMPARE(counts.value(SignalCount::normalized(request)), 1);
    QCOMPARE(counts.value(SignalCount::normalized("signalGetSettings(quint16,QQueue<quint16>&)")), 1);

    TProtocol* command = nullptr;
    for (TProtocol* object : stack.commandObjects())
        if (commandClass == QLatin1String(object->metaObject()->className()))
            command = object;
    QVERIFY(command);
    if (commandClass != QLatin1String("TGetSettings"))
    {
        QCOMPARE(SignalCount::receivers(command, "signalCompleted()"), 1);
        return;
    }
    // The counters page hears every counter the reading object decodes, and its sessions' ends;
    // the two cash pages also hear the operation counters, by which they number their documents.
    const QMap<QString, int> reads = SignalCount::receivers(command);
    for (const char* signal :
         {"signalSumCounter(quint16,quint16,double)", "signalTotalCountersFN(quint16,QByteArray&)",
          "signalUncommitedCountersFN(quint16,QByteArray&)", "signalShiftCountersFN(quint16,QByteArray&)"})
        QVERIFY2(reads.value(SignalCount::normalized(signal)) == 1, signal);
    QCOMPARE(reads.value(SignalCount::normalized("signalOperationCounter(quint16,quint16,quint32)")), 3);
    // The ФФД version also reaches the three correction pages with goods.
    QCOMPARE(reads.value(SignalCount::normalized("signalVersionFFDCR(quint16,quint8)")), 4);
    QVERIFY(reads.value(SignalCount::normalized("signalSessionCompleted(quint16)")) >= 1);
    // "Счётчики" reads before it shows the page.
    QList<TActionLabel*> items;
    for (TActionLabel* item : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
        if (item->text() == QStringLiteral("Счётчики"))
            items << item;
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0]->isEnabled());
    ErrorBoxes errors;
    QVERIFY(startInterface(stack));
    items[0]->click();
    // Unconnected, the first read fails at once and the page stays where it was.
    QCOMPARE(errors.countOf(0x1000), 1);
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::MainPage));
}

void TestConnectionAudit::backupPageMeetsItsCommandObjects()
{
    MainStackedWidget stack;
    auto* page = qobject_cast<FormBackup*>(stack.widget(MainStackedWidget::BackupPage));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("backupPage"));
    // Each request reaches its one command object.
    const QMap<QString, int> requests = SignalCount::receivers(page);
    for (const char* request : {"signalAbout(quint16)", "signalGetSettings(quint16,QQueue<quint16>&)",
                                "signalSettings(quint16,QQueue<quint16>&,QQueue<QByteArray>&)",
                                "signalTest(quint16,QQueue<quint16>&)", "signalError(QString)"})
        QVERIFY2(requests.value(SignalCount::normalized(request)) == 1, request);
    // The settings block has no other reader.
    QCOMPARE(
        SignalCount::receivers(commandOf<TGetSettings>(stack), "signalSettingsBackup(quint16,QByteArray&)"),
        1);

    // The answers come back: an identification answer of the page's backup session goes on
    // to the settings read, which (unconnected) ends in error 0x1000.
    QVERIFY(startInterface(stack));
    ErrorBoxes errors;
    QString number = QStringLiteral("00314159"), name = QStringLiteral("Тальвир-77Ф"), maker, version("19"),
            build("1207");
    emit commandOf<TAbout>(stack)->signalAbout(FormBackup::SessionAboutBackup, number, name, maker, version,
                                               build);
    QCOMPARE(errors.countOf(0x1000), 1);
    // The page's text errors reach the stack's box.
    emit page->signalError(QStringLiteral("проверка"));
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.boxes.last().text, QStringLiteral("<h3>проверка</h3>"));

    // Its task-panel item opens it.
    TActionLabel* item = nullptr;
    for (TActionLabel* label : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
        if (label->text() == QStringLiteral("Резервное копирование настроек ККТ"))
            item = label;
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    item->click();
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::BackupPage));
}

void TestConnectionAudit::receiptMessagesReachTheMail()
{
    // The buyer's message of each receipt and correction page's document reaches the stack's
    // e-mailing once; the stack's own document (cancelling only) sends none.
    MainStackedWidget stack;
    for (int owner : {5, 6, 7, 8, 9, 10, 11})
    {
        TDocumentFN* document = commandOfOwner(stack, owner);
        QVERIFY(document);
        QVERIFY2(SignalCount::receivers(document, "signalSendMessage(QString&,QString&)") ==
                     (owner == 5 ? 0 : 1),
                 qPrintable(QStringLiteral("owner %1").arg(owner)));
    }
}

QTEST_MAIN(TestConnectionAudit)
#include "tst_connectionaudit.moc"

void TestConnectionAudit::receiptPageMeetsItsObjects()
{
    MainStackedWidget stack;
    auto* page = qobject_cast<FormReceipt*>(stack.widget(MainStackedWidget::ReceiptPage));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("receiptPage"));
    // Its requests reach the receipt document object (owner 9) and the reading object, once each.
    const QMap<QString, int> requests = SignalCount::receivers(page);
    for (const char* request : {"signalReceipt(LS::TCheck&)", "signalPartionReceipt(LS::TCheck&)",
                                "signalCancelReceipt()", "signalGetSettings(quint16,QQueue<quint16>&)"})
        QVERIFY2(requests.value(SignalCount::normalized(request)) == 1, request);
    TDocumentFN* document = commandOfOwner(stack, OwnerId::Receipt);
    QVERIFY(document);
    const QMap<QString, int> answers = SignalCount::receivers(document);
    QCOMPARE(answers.value(SignalCount::normalized("signalCompletedReceipt()")), 1);
    QCOMPARE(answers.value(SignalCount::normalized("signalCancelReceipt()")), 1);
    // The three receipt pages and the three correction pages with goods clear their sent marks
    // on a user break.
    QCOMPARE(SignalCount::receivers(stack.errorTable(), "userBreak()"), 6);

    // Its reads come back to it: the ФН status of its own session, and no other.
    QSignalSpy asked(page, &FormReceipt::signalGetSettings);
    TGetSettings* get = commandOf<TGetSettings>(stack);
    LS::TStatusFN status{};
    status.quint8Phase = 1;
    ErrorBoxes boxes;
    emit get->signalGetStatusFN(FormReceipt::SessionStatus, status);
    emit get->signalSessionCompleted(999);
    QCOMPARE(boxes.count(), 0);
    emit get->signalSessionCompleted(FormReceipt::SessionStatus);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("произведите замену ФН")));
    QCOMPARE(asked.count(), 0);
}

void TestConnectionAudit::agentPageMeetsItsObjects()
{
    MainStackedWidget stack;
    auto* page = qobject_cast<FormAgent*>(stack.widget(MainStackedWidget::AgentPage));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("agentPage"));
    // Its six document signals and the cancellation reach the agent document object (owner 8).
    const QMap<QString, int> requests = SignalCount::receivers(page);
    for (const char* request : {"signalAgent(LS::TCheck&)", "signalBankAgent(LS::TCheck&)",
                                "signalOtherAgent(LS::TCheck&)", "signalPartionAgent(LS::TCheck&)",
                                "signalPartionBankAgent(LS::TCheck&)", "signalPartionOtherAgent(LS::TCheck&)",
                                "signalCancelReceipt()", "signalGetSettings(quint16,QQueue<quint16>&)"})
        QVERIFY2(requests.value(SignalCount::normalized(request)) == 1, request);
    TDocumentFN* document = commandOfOwner(stack, OwnerId::AgentReceipt);
    QVERIFY(qobject_cast<TDocumentAllAgent*>(document));
    const QMap<QString, int> answers = SignalCount::receivers(document);
    QCOMPARE(answers.value(SignalCount::normalized("signalCompletedReceipt()")), 1);
    QCOMPARE(answers.value(SignalCount::normalized("signalCancelReceipt()")), 1);

    // Its reads come back to it under its own session, and no other.
    QSignalSpy asked(page, &FormAgent::signalGetSettings);
    TGetSettings* get = commandOf<TGetSettings>(stack);
    LS::TStatusFN status{};
    status.quint8Phase = 1;
    ErrorBoxes boxes;
    emit get->signalGetStatusFN(FormAgent::SessionStatus, status);
    emit get->signalSessionCompleted(999);
    QCOMPARE(boxes.count(), 0);
    emit get->signalSessionCompleted(FormAgent::SessionStatus);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("произведите замену ФН")));
    QCOMPARE(asked.count(), 0);
}

void TestConnectionAudit::multiAgentsPageMeetsItsObjects()
{
    MainStackedWidget stack;
    auto* page = qobject_cast<FormMultiAgents*>(stack.widget(MainStackedWidget::MultiAgentsPage));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("multiAgentsPage"));
    // Its requests reach the multi-agent document object (owner 10) and the reading object, once each.
    const QMap<QString, int> requests = SignalCount::receivers(page);
    for (const char* request :
         {"signalMultiAgentsReceipt(LS::TCheck&)", "signalPartionMultiAgentsReceipt(LS::TCheck&)",
          "signalCancelReceipt()", "signalGetSettings(quint16,QQueue<quint16>&)"})
        QVERIFY2(requests.value(SignalCount::normalized(request)) == 1, request);
    TDocumentFN* document = commandOfOwner(stack, OwnerId::MultiAgentsReceipt);
    QVERIFY(document);
    const QMap<QString, int> answers = SignalCount::receivers(document);
    QCOMPARE(answers.value(SignalCount::normalized("signalCompletedReceipt()")), 1);
    QCOMPARE(answers.value(SignalCount::normalized("signalCancelReceipt()")), 1);

    // Its reads come back to it under its own session, and no other.
    QSignalSpy asked(page, &FormMultiAgents::signalGetSettings);
    TGetSettings* get = commandOf<TGetSettings>(stack);
    LS::TStatusFN status{};
    status.quint8Phase = 1;
    ErrorBoxes boxes;
    emit get->signalGetStatusFN(FormMultiAgents::SessionStatus, status);
    emit get->signalSessionCompleted(999);
    QCOMPARE(boxes.count(), 0);
    emit get->signalSessionCompleted(FormMultiAgents::SessionStatus);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("произведите замену ФН")));
    QCOMPARE(asked.count(), 0);
}

void TestConnectionAudit::correctionPagesMeetTheirObjects_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("requests");
    // The page's document object by its owner id; 0 for the short correction's own object.
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("statusSession");
    using M = MainStackedWidget;
    const QString settings = QStringLiteral("signalGetSettings(quint16,QQueue<quint16>&)");
    QTest::newRow("goods") << int(M::ExtCorrectionPage) << QStringLiteral("extCorrectionPage")
                           << QStringList{"signalCorrection(LS::TCheck&)",
                                          "signalPartionCorrection(LS::TCheck&)", "signalCancelReceipt()",
                                          settings}
                           << OwnerId::Correction << int(FormExtCorrection::SessionStatus);
    QTest::newRow("agent") << int(M::AgentCorrectionPage) << QStringLiteral("agentCorrectionPage")
                           << QStringList{"signalAgent(LS::TCheck&)",
                                          "signalBankAgent(LS::TCheck&)",
                                          "signalOtherAgent(LS::TCheck&)",
                                          "signalPartionCorrectionAgent(LS::TCheck&)",
                                          "signalPartionCorrectionBankAgent(LS::TCheck&)",
                                          "signalPartionCorrectionOtherAgent(LS::TCheck&)",
                                          "signalCancelReceipt()",
                                          settings}
                           << OwnerId::AgentCorrection << int(FormAgentCorrection::SessionStatus);
    QTest::newRow("agents") << int(M::MultiAgentsCorrectionPage)
                            << QStringLiteral("multiAgentsCorrectionPage")
                            << QStringList{"signalCorrection(LS::TCheck&)",
                                           "signalPartionCorrection(LS::TCheck&)", "signalCancelReceipt()",
                                           settings}
                            << OwnerId::MultiAgentsCorrection
                            << int(FormMultiAgentsCorrection::SessionStatus);
    QTest::newRow("short") << int(M::ShortCorrectionPage) << QStringLiteral("shortCorrectionPage")
                           << QStringList{"signalCorrection(LS::TCorrectionCheck&)", settings} << 0
                           << int(FormShortCorrection::SessionStatus);
}

void TestConnectionAudit::correctionPagesMeetTheirObjects()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QStringList, requests);
    QFETCH(int, owner);
    QFETCH(int, statusSession);
    MainStackedWidget stack;
    auto* page = qobject_cast<TBaseWidget*>(stack.widget(index));
    QVERIFY(page);
    QCOMPARE(page->objectName(), name);
    const QMap<QString, int> counts = SignalCount::receivers(page);
    for (const QString& request : requests)
        QVERIFY2(counts.value(SignalCount::normalized(request.toLatin1())) == 1, qPrintable(request));
    if (owner)
    {
        TDocumentFN* document = commandOfOwner(stack, owner);
        QVERIFY(document);
        const QMap<QString, int> answers = SignalCount::receivers(document);
        QCOMPARE(answers.value(SignalCount::normalized("signalCompletedReceipt()")), 1);
        QCOMPARE(answers.value(SignalCount::normalized("signalCancelReceipt()")), 1);
    }
    else
    {
        // The short correction's completion closes the dialog through the page, and ends its outcome.
        QCOMPARE(SignalCount::receivers(commandOf<TShortCorrection>(stack), "signalCompleted()"), 2);
    }

    // Its reads come back to it under its own session, and no other.
    TGetSettings* get = commandOf<TGetSettings>(stack);
    LS::TStatusFN status{};
    status.quint8Phase = 7;
    ErrorBoxes boxes;
    emit get->signalGetStatusFN(quint16(statusSession), status);
    emit get->signalSessionCompleted(999);
    QCOMPARE(boxes.count(), 0);
    emit get->signalSessionCompleted(quint16(statusSession));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("произведите замену ФН")));
}

void TestConnectionAudit::archiveAndPrintPagesReachTheirCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("commandClass");
    using M = MainStackedWidget;
    const QStringList barCode{"signalPrintBarCode(quint16,QString&)"};
    QTest::newRow("archive") << int(M::ReadArchiveDocumentPage) << QByteArray("FormReadArchiveDocument")
                             << QStringList{"signalReadArchiveDocumentFN(quint32)"}
                             << "TReadArchiveDocumentFN";
    QTest::newRow("EAN-13") << int(M::PrintBarCodePageEAN13) << QByteArray("FormPrintBarCodeEAN13") << barCode
                            << "TPrintBarQRCode";
    QTest::newRow("EAN-8") << int(M::PrintBarCodePageEAN8) << QByteArray("FormPrintBarCodeEAN8") << barCode
                           << "TPrintBarQRCode";
    QTest::newRow("UPC-A") << int(M::PrintBarCodePageUPCA) << QByteArray("FormPrintBarCodeUPCA") << barCode
                           << "TPrintBarQRCode";
    QTest::newRow("Code 39") << int(M::PrintBarCode39Page) << QByteArray("FormPrintBarCode39") << barCode
                             << "TPrintBarQRCode";
    QTest::newRow("QR") << int(M::PrintQRCodePage) << QByteArray("FormPrintQRCode")
                        << QStringList{"signalPrintQRCode(quint16,QString&)"} << "TPrintBarQRCode";
    QTest::newRow("registration report")
        << int(M::PrintArchiveRegistrationPage) << QByteArray("FormPrintArchiveRegistration")
        << QStringList{"signalPrintReport(quint8)"} << "TPrintArchiveRegistration";
    QTest::newRow("archive print") << int(M::PrintShiftEKLZPage) << QByteArray("FormPrintArchiveDocumentFN")
                                   << QStringList{"signalPrintArchiveDocumentFN(quint32)"}
                                   << "TPrintArchiveDocumentFN";
    QTest::newRow("copy") << int(M::PrintBufferDocumentFNPage) << QByteArray("FormPrintBufferDocumentFN")
                          << QStringList{"signalPrintBufferDocumentFN(quint32)"} << "TPrintBufferDocumentFN";
    QTest::newRow("EGAIS")
        << int(M::ReportEGAISPage) << QByteArray("FormReportEGAIS")
        << QStringList{"signalReportEGAIS(QString&,QString&,QDate&,QTime&,QString&,QString&)",
                       "signalLastReportEGAIS(QString&,QString&)"}
        << "TReportEGAIS";
    QTest::newRow("text file") << int(M::PrintFilePage) << QByteArray("FormPrintFile")
                               << QStringList{"signalPrintNotFiscalDocument(quint16,quint16,QByteArray&)"}
                               << "TWriteTicketFromOFD";
}

void TestConnectionAudit::archiveAndPrintPagesReachTheirCommands()
{
    // Each request reaches one command object, once; the object's end of work comes back to the page.
    QFETCH(int, index);
    QFETCH(QByteArray, className);
    QFETCH(QStringList, requests);
    QFETCH(QString, commandClass);
    MainStackedWidget stack;
    auto* page = qobject_cast<TBaseWidget*>(stack.widget(index));
    QVERIFY(page);
    QCOMPARE(QByteArray(page->metaObject()->className()), className);
    const QMap<QString, int> counts = SignalCount::receivers(page);
    for (const QString& request : requests)
        QVERIFY2(counts.value(SignalCount::normalized(request)) == 1, qPrintable(request));

    // The end of work reaches the page: it relays it to the stack, which closes the busy dialog.
    QSignalSpy completed(page, &TBaseWidget::signalCompleted);
    for (TProtocol* object : stack.commandObjects())
    {
        if (commandClass != QLatin1String(object->metaObject()->className()))
            continue;
        emit object->signalCompleted();
        emit object->signalSessionCompleted(45);
    }
    QCOMPARE(completed.count(), 1);
    if (index == MainStackedWidget::ReportEGAISPage)
    {
        for (TProtocol* object : stack.commandObjects())
            if (qobject_cast<TLastReportEGAIS*>(object))
                emit object->signalCompleted();
        QCOMPARE(completed.count(), 2);
    }
    // The EGAIS item leads to the page's own entry, which sets its rows first.
    if (index == MainStackedWidget::ReportEGAISPage)
    {
        QList<TActionLabel*> items;
        for (TActionLabel* item : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (item->text() == QStringLiteral("Подотчёт чека ЕГАИС"))
                items << item;
        QCOMPARE(items.size(), 1);
        QVERIFY(items[0]->isEnabled());
        items[0]->click();
        QCOMPARE(stack.currentIndex(), index);
    }
}
