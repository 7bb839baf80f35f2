// A cashier's day through the real page stack, offscreen, on the register simulator joined over
// loopback TCP (the Wi-Fi link): the shift is opened, cash put in, receipts and a correction
// sent through the stack's document objects, the counters read and rendered from the register's
// live values, cash taken out beyond the drawer, and the shift closed. And the fiscal documents
// whose answer is lost: the register never gets one twice, however often the person presses,
// whether the ФН can be read at once, later, or only after a restart.

#include "answerends.h"
#include "connection/stackregsim.h"
#include "errorboxes.h"
#include "programstore.h"
#include "settingskeys.h"

#include "formcloseshift.h"
#include "formcounters.h"
#include "forminputcash.h"
#include "formopenshift.h"
#include "formoutputcash.h"
#include "osdpretty.h"
#include "tactionlabel.h"
#include "tdialogcommandisexecuted.h"
#include "tdocument.h"
#include "toutcomewords.h"
#include "trequestlock.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include "pageprobe.h"

#include <algorithm>
#include <memory>

using namespace PageProbe;

namespace
{
LS::TGoods goods(const QString& name, double price, double quantity, quint8 vat)
{
    LS::TGoods g;
    g.qstrName = name;
    g.dPrice = price;
    g.dQuantity = quantity;
    g.dTotal = price * quantity;
    g.quint8VAT = vat;
    g.quint8Subject = 1;
    g.quint8PaymentMethod = 4;
    return g;
}

// The documents a press on a page or an item sends, and what the ФН's answer proves of each once
// its own answer was lost (%1: its ФД number).
struct PressedDocument
{
    const char* name;
    const char* item;
    quint16 type;
    const char* made;
};

const PressedDocument (&pressedDocuments())[5]
{
    static const PressedDocument documents[] = {
        {"open shift", "Открытие смены", 2, "Документ принят ФН (ФД № %1): смена открыта."},
        {"close shift", "Закрытие смены", 8, "Документ принят ФН (ФД № %1): смена закрыта."},
        {"cash in", "Внесение наличных", 93, "Внесение наличных № 3 принято ККТ: 1000.50."},
        {"cash out", "Изъятие наличных", 94, "Изъятие наличных № 1 принято ККТ: 1000.50."},
        {"report on settlements", "Отчёт о текущем состоянии расчетов", 23,
         "Документ принят ФН (ФД № %1). Повторно он не отправляется."}};
    return documents;
}
} // namespace

class TestReportsRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cashiersDay();
    void cashOutBeyondDrawer();
    void documentInPopup_data();
    void documentInPopup();
    void lostAnswerTold_data();
    void lostAnswerTold();
    void fiscalAnswerEnds_data();
    void fiscalAnswerEnds();
    void unknownFateNeverResent_data();
    void unknownFateNeverResent();
    void unknownFateOutlivesRestart_data();
    void unknownFateOutlivesRestart();
    void endedInFlight_data();
    void endedInFlight();
    void fnAskedBehindTheWait_data();
    void fnAskedBehindTheWait();
    void readBeforeCut_data();
    void readBeforeCut();

private:
    TDocument* documentOf(int owner);
    QByteArray lastDocument() const;
    // The text with the number of the ФН's last document where it names one.
    QString withLastNumber(const QString& text) const
    {
        return text.contains(QLatin1String("%1")) ? text.arg(sim->state().archive.last().number) : text;
    }
    // Opens the page of the task-panel item, fills it as a cashier would and presses OK.
    QPushButton* sendFrom(const QString& itemText, double amount);

    QTemporaryDir tmp;
    std::unique_ptr<StackRegsim> rig;
    MainStackedWidget* stack = nullptr;
    regsim::RegisterSimulator* sim = nullptr;
};

void TestReportsRegsim::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    store().setValue("Update", 1);
}

void TestReportsRegsim::init()
{
    // Each case starts with no document of unknown fate kept from the one before.
    store().remove(SettingsKeys::UnknownDocuments);
    rig = std::make_unique<StackRegsim>(Wire::WiFiTcp);
    QVERIFY(rig->join());
    stack = rig->stack.get();
    sim = rig->sim;
    stack->show();
}

void TestReportsRegsim::cleanup()
{
    stack = nullptr;
    sim = nullptr;
    rig.reset();
}

TDocument* TestReportsRegsim::documentOf(int owner)
{
    for (TProtocol* object : stack->commandObjects())
        if (auto* doc = qobject_cast<TDocument*>(object))
            if (doc->ownerId() == owner)
                return doc;
    return nullptr;
}

QByteArray TestReportsRegsim::lastDocument() const
{
    const auto log = sim->documentLog();
    return log.isEmpty() || log.last().result != 0 ? QByteArray() : log.last().data;
}

void TestReportsRegsim::cashiersDay()
{
    ErrorBoxes errors;
    const QString cashier = QStringLiteral("Иванова А.П.");

    // Opening the shift, with no INN.
    QVERIFY(rig->click(QStringLiteral("Открытие смены")));
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::OpenShiftPage));
    auto* open = qobject_cast<FormOpenShift*>(stack->currentWidget());
    QVERIFY(open);
    open->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    open->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorINN"))->clear();
    QPushButton* openOk = okButton(open, "buttonBox");
    openOk->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    QCOMPARE(lastDocument().toHex(' '), document(2, item(1021, ibm866(cashier))).toHex(' '));
    QTRY_VERIFY(openOk->isEnabled());
    QTRY_VERIFY(!stack->commandDialog()->isVisible());
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::OpenShiftPage));

    // Cash in.
    stack->slotGoToMainPage();
    QVERIFY(rig->click(QStringLiteral("Внесение наличных")));
    auto* cashIn = qobject_cast<FormInputCash*>(stack->currentWidget());
    QVERIFY(cashIn);
    cashIn->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    cashIn->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash"))->setValue(100.00);
    okButton(cashIn, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 2, 10000);
    QCOMPARE(lastDocument().toHex(' '),
             document(93, item(1021, ibm866(cashier)) + item(915, QByteArray::fromHex("1027"))).toHex(' '));
    QVERIFY(rig->waitIdle());

    // A sale with change, a refund paid back electronically, a correction, through the stack's
    // document objects on the same link.
    TDocument* receipts = documentOf(OwnerId::Receipt);
    TDocument* corrections = documentOf(OwnerId::Correction);
    QVERIFY(receipts && corrections);
    LS::TCheck sale;
    sale.qstrCashier = cashier;
    sale.iCalculationSign = 1;
    sale.quint8TaxSystem = 1;
    sale.qvecGoods << goods(QStringLiteral("Хлеб"), 150.00, 2, 0)
                   << goods(QStringLiteral("Молоко"), 55.00, 1, 1);
    sale.dCash = 400.00;
    receipts->slotReceipt(sale);
    QVERIFY(rig->waitIdle());
    LS::TCheck refund;
    refund.qstrCashier = cashier;
    refund.iCalculationSign = 2;
    refund.quint8TaxSystem = 1;
    refund.qvecGoods << goods(QStringLiteral("Услуга"), 100.00, 1, 3);
    refund.dElectronic = 100.00;
    receipts->slotReceipt(refund);
    QVERIFY(rig->waitIdle());
    LS::TCheck correction;
    correction.qstrCashier = cashier;
    correction.iCalculationSign = 1;
    correction.quint8TaxSystem = 1;
    correction.qstrCorrectionNumber = QStringLiteral("1");
    correction.qint64CorrectionDate = 1700000000;
    correction.qvecGoods << goods(QStringLiteral("Хлеб"), 10.00, 1, 2);
    correction.dCash = 10.00;
    corrections->slotCorrection(correction);
    QVERIFY(rig->waitIdle());
    QCOMPARE(sim->documentLog().size(), 5);
    for (const auto& entry : sim->documentLog())
        QCOMPARE(entry.result, quint16(0));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The counters, from the register's live values.
    stack->slotGoToMainPage();
    QVERIFY(rig->click(QStringLiteral("Счётчики")));
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), int(MainStackedWidget::CountersPage), 10000);
    const QStringList sets = {
        QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции) = 3"),
        QStringLiteral("Приход"),
        QStringLiteral("Количество чеков (БСО) = 1"),
        QStringLiteral("Общая итоговая сумма в чеках (БСО) = 355.00"),
        QStringLiteral("Итоговая сумма в чеках (БСО) наличными = 355.00"),
        QStringLiteral("Сумма НДС по ставке 20% = 50.00"),
        QStringLiteral("Сумма НДС по ставке 10% = 5.00"),
        QStringLiteral("Возврат прихода"),
        QStringLiteral("Количество чеков (БСО) = 1"),
        QStringLiteral("Общая итоговая сумма в чеках (БСО) = 100.00"),
        QStringLiteral("Итоговая сумма в чеках (БСО) безналичными = 100.00"),
        QStringLiteral("Сумма расчетов без НДС = 100.00"),
        QStringLiteral("Счётчики операций по чекам коррекции"),
        QStringLiteral("Количество чеков коррекции (БСО коррекции) = 1"),
        QStringLiteral("Приход"),
        QStringLiteral("Количество чеков (БСО) = 1"),
        QStringLiteral("Общая итоговая сумма в чеках(БСО) = 10.00"),
    };
    QStringList expected = {QStringLiteral("Наличные"),
                            QStringLiteral("Количество внесений наличных = 1"),
                            QStringLiteral("Сумма внесений наличных = 100.00"),
                            QStringLiteral("Наличных на начало смены = 0.00"),
                            QStringLiteral("Наличных в кассе = 465.00"),
                            QStringLiteral("Счётчики итогов смены"),
                            QStringLiteral("Номер смены = 1")};
    expected << sets
             << QStringList{QStringLiteral("Cчетчики итогов непереданных ФД"),
                            QStringLiteral(
                                "Количество непереданных чеков (БСО) и чеков коррекции (БСО коррекции) = 1"),
                            QStringLiteral("Приход"),
                            QStringLiteral("Количество чеков (БСО) = 1"),
                            QStringLiteral("Общая итоговая сумма в чеках(БСО) = 10.00"),
                            QStringLiteral("Счётчики итогов ФН"),
                            QStringLiteral("Количество смен = 1")}
             << sets;
    QCOMPARE(rows(stack->currentWidget()), expected);
    QVERIFY(!stack->commandDialog()->isVisible());

    // Closing the shift, with an INN.
    stack->slotGoToMainPage();
    QVERIFY(rig->click(QStringLiteral("Закрытие смены")));
    auto* close = qobject_cast<FormCloseShift*>(stack->currentWidget());
    QVERIFY(close);
    close->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    close->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorINN"))
        ->setText(QStringLiteral("500100732259"));
    okButton(close, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 6, 10000);
    QCOMPARE(lastDocument().toHex(' '),
             document(8, item(1021, ibm866(cashier)) + item(1203, "500100732259")).toHex(' '));
    QVERIFY(rig->waitIdle());
    QVERIFY(!sim->state().shiftOpen);
    QCOMPARE(errors.count(), 0);
}

void TestReportsRegsim::cashOutBeyondDrawer()
{
    sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 1;
            s.drawerCash = 2000;
        });
    ErrorBoxes errors;
    // The box is modal: it runs its own loop while the layer is still handing the answer round.
    TError::setPresenter(
        [&errors](const TError::Box& box)
        {
            errors.boxes << box;
            QEventLoop reading;
            QTimer::singleShot(200, &reading, &QEventLoop::quit);
            reading.exec();
        });
    QVERIFY(rig->click(QStringLiteral("Изъятие наличных")));
    auto* cashOut = qobject_cast<FormOutputCash*>(stack->currentWidget());
    QVERIFY(cashOut);
    auto* name = cashOut->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"));
    auto* amount = cashOut->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash"));
    name->setText(QStringLiteral("Петров"));
    amount->setValue(20.01);
    QPushButton* ok = okButton(cashOut, "buttonBox");
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors.countOf(0x55), 1);
    // OK comes back once the box is closed.
    QTRY_VERIFY(ok->isEnabled());
    QVERIFY(!stack->commandDialog()->isVisible());
    QCOMPARE(stack->currentWidget(), cashOut);
    QCOMPARE(name->text(), QStringLiteral("Петров"));
    QCOMPARE(amount->value(), 20.01);
    QCOMPARE(sim->state().drawerCash, qint64(2000));
}

QPushButton* TestReportsRegsim::sendFrom(const QString& itemText, double amount)
{
    if (!rig->click(itemText))
        return nullptr;
    // A report of the task panel goes at the click, with no page to fill.
    if (stack->currentIndex() == int(MainStackedWidget::MainPage))
        return nullptr;
    QWidget* page = stack->currentWidget();
    page->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(QStringLiteral("Петров"));
    if (auto* sum = page->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash")))
        sum->setValue(amount);
    QPushButton* ok = okButton(page, "buttonBox");
    ok->click();
    return ok;
}

void TestReportsRegsim::documentInPopup_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<QString>("popup");
    // What the register printed for it: the same numbers as the popup's.
    QTest::addColumn<QStringList>("tape");
    // The ФН's archive holds the registration (1) before; the shift documents take the next
    // number as their ФД, and the shift its own.
    QTest::newRow("open shift") << QStringLiteral("Открытие смены") << false
                                << QStringLiteral("Отчёт об открытии смены № 1 принят ФН, ФД № 2")
                                << QStringList{QStringLiteral("ОТЧЁТ ОБ ОТКРЫТИИ СМЕНЫ"),
                                               QStringLiteral("Смена\\s+1\\n"), QStringLiteral("ФД 2 ")};
    QTest::newRow("close shift") << QStringLiteral("Закрытие смены") << true
                                 << QStringLiteral("Отчёт о закрытии смены № 1 принят ФН, ФД № 2")
                                 << QStringList{QStringLiteral("ОТЧЁТ О ЗАКРЫТИИ СМЕНЫ"),
                                                QStringLiteral("Смена\\s+1\\n"), QStringLiteral("ФД 2 ")};
    // The ФН does not number cash documents: the register counts them.
    QTest::newRow("cash in") << QStringLiteral("Внесение наличных") << true
                             << QStringLiteral("Внесение наличных № 3 принято ККТ: 1000.50")
                             << QStringList{QStringLiteral("ВНЕСЕНИЕ"), QStringLiteral("1000\\.50")};
    QTest::newRow("cash out") << QStringLiteral("Изъятие наличных") << true
                              << QStringLiteral("Изъятие наличных № 1 принято ККТ: 1000.50")
                              << QStringList{QStringLiteral("ВЫПЛАТА"), QStringLiteral("1000\\.50")};
    // The reports of the task panel: the shift report is no fiscal document and names its shift;
    // the report on settlements is, and takes the next ФД number.
    QTest::newRow("shift report") << QStringLiteral("Cменный отчёт") << true
                                  << QStringLiteral("Сменный отчёт (смена № 1) напечатан")
                                  << QStringList{QStringLiteral("СМЕННЫЙ ОТЧЁТ"),
                                                 QStringLiteral("Смена\\s+1\\n")};
    QTest::newRow("calculation report")
        << QStringLiteral("Отчёт о текущем состоянии расчетов") << true
        << QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН, ФД № 2")
        << QStringList{QStringLiteral("ОТЧЁТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЁТОВ"), QStringLiteral("ФД 2 ")};
}

void TestReportsRegsim::documentInPopup()
{
    QFETCH(QString, itemText);
    QFETCH(bool, shiftOpen);
    QFETCH(QString, popup);
    QFETCH(QStringList, tape);
    const QString tapeFile = tmp.filePath(QStringLiteral("tape-%1.txt").arg(QTest::currentDataTag()));
    QFile::remove(tapeFile);
    sim->setTapeFile(tapeFile);
    sim->modifyState(
        [shiftOpen](regsim::RegisterState& s)
        {
            s.shiftOpen = shiftOpen;
            s.shiftNumber = shiftOpen ? 1 : 0;
            s.drawerCash = 500000;
            s.depositCount = 2;
        });
    ErrorBoxes errors;
    QPushButton* ok = sendFrom(itemText, 1000.50);
    QVERIFY(ok || stack->currentIndex() == int(MainStackedWidget::MainPage));
    QTRY_VERIFY_WITH_TIMEOUT(stack->popup()->isVisible(), 10000);
    if (ok)
        QTRY_VERIFY(ok->isEnabled());
    QVERIFY(rig->waitIdle());
    QCOMPARE(sim->documentLog().size(), 1);
    QCOMPARE(sim->documentLog().first().result, quint16(0));
    QCOMPARE(stack->popup()->messageText(), popup);
    QFile printed(tapeFile);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString paper = QString::fromUtf8(printed.readAll());
    for (const QString& line : tape)
        QVERIFY2(paper.contains(QRegularExpression(line)),
                 qPrintable(line + QStringLiteral(" not in:\n") + paper));
    QVERIFY(!stack->commandDialog()->isVisible());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestReportsRegsim::lostAnswerTold_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("told");
    QTest::newRow("open shift, made") << QStringLiteral("Открытие смены") << true
                                      << QStringLiteral("Документ принят ФН (ФД № %1): смена открыта.");
    QTest::newRow("open shift, not made")
        << QStringLiteral("Открытие смены") << false
        << QStringLiteral("Документ не принят ФН: смена не открыта, последний "
                          "документ № %1. Его можно отправить снова.");
    QTest::newRow("cash in, made") << QStringLiteral("Внесение наличных") << true
                                   << QStringLiteral("Внесение наличных № 1 принято ККТ: 1000.50.");
    QTest::newRow("cash in, not made")
        << QStringLiteral("Внесение наличных") << false
        << QStringLiteral("Документ не оформлен: счётчик ККТ не изменился (0).");
}

void TestReportsRegsim::lostAnswerTold()
{
    // The register made the document (or not) but its answer never came back: the page asks the
    // register and says which, before anything goes again.
    QFETCH(QString, itemText);
    QFETCH(bool, made);
    QFETCH(QString, told);
    const bool cash = itemText.startsWith(QStringLiteral("Внесение"));
    sim->modifyState([cash](regsim::RegisterState& s) { s.shiftOpen = cash; });
    stack->protocolLayer()->setAnswerTimeout(400);
    regsim::FaultSpec fault;
    fault.command = 0x53;
    fault.lostAnswer = made;
    fault.silent = !made;
    sim->armFault(fault);
    ErrorBoxes errors;

    QPushButton* ok = sendFrom(itemText, 1000.50);
    QVERIFY(ok);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
    QVERIFY(errors.boxes.at(0).text.contains(TError::codeLine(0x1011)));
    QVERIFY2(errors.boxes.at(1).text.contains(withLastNumber(told)), qPrintable(errors.boxes.at(1).text));
    QVERIFY(rig->waitIdle());
    // Nothing went again by itself.
    QCOMPARE(sim->documentLog().size(), made ? 1 : 0);
    QCOMPARE(stack->popup()->isVisible(), made);

    // A shift the ФН opened already is not opened again from this visit: OK stays greyed and
    // says why. A cash-in the register made: OK says so again and offers a new one, which goes
    // only when asked for. One not made: OK sends it again.
    QWidget* box = stack->currentWidget()->findChild<QWidget*>(QStringLiteral("buttonBox"));
    QTRY_VERIFY(box->isEnabled());
    if (made && !cash)
    {
        QVERIFY(!ok->isEnabled());
        QVERIFY(ok->toolTip().contains(QStringLiteral("повторно он не отправляется")));
        return;
    }
    QTRY_VERIFY(ok->isEnabled());
    ok->click();
    if (made)
    {
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 3, 10000);
        QVERIFY2(errors.boxes.at(2).text.contains(withLastNumber(told)), qPrintable(errors.boxes.at(2).text));
        QCOMPARE(sim->documentLog().size(), 1);
        QVERIFY(errors.boxes.at(2).action);
        errors.boxes.at(2).action();
    }
    QTRY_VERIFY(ok->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), made ? 2 : 1, 10000);
    QVERIFY(rig->waitIdle());
}

void TestReportsRegsim::fiscalAnswerEnds_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<AnswerEnd>("end");
    // Made: what the information box says once the ФН was asked; not made: the same; the
    // popup of an answer taken as it came. %1: the ФН's last document.
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("notMade");
    QTest::addColumn<QString>("popup");
    const struct
    {
        const char* name;
        const char* item;
        bool shiftOpen;
        const char* made;
        const char* notMade;
        const char* popup;
    } documents[] = {
        {"open shift", "Открытие смены", false, "Документ принят ФН (ФД № %1): смена открыта.",
         "Документ не принят ФН: смена не открыта, последний документ № %1. Его можно отправить снова.",
         "Отчёт об открытии смены № 1 принят ФН, ФД № %1"},
        {"close shift", "Закрытие смены", true, "Документ принят ФН (ФД № %1): смена закрыта.",
         "Документ не принят ФН: смена не закрыта, последний документ № %1. Его можно отправить снова.",
         "Отчёт о закрытии смены № 1 принят ФН, ФД № %1"},
        {"report on settlements", "Отчёт о текущем состоянии расчетов", true,
         "Документ принят ФН (ФД № %1). Повторно он не отправляется.",
         "Документ не принят ФН: последний документ № %1. Его можно отправить снова.",
         "Отчёт о текущем состоянии расчетов принят ФН, ФД № %1"}};
    for (const auto& document : documents)
        for (const auto& end : answerEndRows())
            QTest::addRow("%s, %s", document.name, end.first)
                << QString::fromUtf8(document.item) << document.shiftOpen << end.second
                << QString::fromUtf8(document.made) << QString::fromUtf8(document.notMade)
                << QString::fromUtf8(document.popup);
}

void TestReportsRegsim::fiscalAnswerEnds()
{
    // Only the register's refusal means "not made"; every other end of the fiscal command has the
    // ФН asked before anything goes again, and the person is told what it holds.
    QFETCH(QString, itemText);
    QFETCH(bool, shiftOpen);
    QFETCH(AnswerEnd, end);
    QFETCH(QString, made);
    QFETCH(QString, notMade);
    QFETCH(QString, popup);
    sim->modifyState(
        [shiftOpen](regsim::RegisterState& s)
        {
            s.shiftOpen = shiftOpen;
            s.shiftNumber = shiftOpen ? 1 : 0;
        });
    const int archiveBefore = sim->state().archive.size();
    stack->protocolLayer()->setAnswerTimeout(400);
    sim->armFault(answerEndFault(end));
    ErrorBoxes errors;

    rig->click(itemText);
    if (QWidget* page =
            stack->currentIndex() == int(MainStackedWidget::MainPage) ? nullptr : stack->currentWidget())
    {
        page->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))
            ->setText(QStringLiteral("Петров"));
        okButton(page, "buttonBox")->click();
    }
    const bool done = carriedOut(end);
    const quint16 code = end == AnswerEnd::Lost || end == AnswerEnd::Silent ? 0x1011 : 0x101F;
    if (end == AnswerEnd::DamagedThenGood)
    {
        QTRY_VERIFY_WITH_TIMEOUT(stack->popup()->isVisible(), 10000);
        QVERIFY(rig->waitIdle());
        QCOMPARE(stack->popup()->messageText(), withLastNumber(popup));
        QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    }
    else if (end == AnswerEnd::Refused)
    {
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QVERIFY(rig->waitIdle());
        QVERIFY(errors.boxes.at(0).text.contains(TError::codeLine(0x11)));
    }
    else
    {
        // The register's end as it came, then what the ФН holds.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
        QVERIFY(rig->waitIdle());
        QVERIFY2(errors.boxes.at(0).text.contains(TError::codeLine(code)), qPrintable(errors.texts()));
        const QString told = withLastNumber(done ? made : notMade);
        QVERIFY2(errors.boxes.at(1).text.contains(told), qPrintable(errors.boxes.at(1).text));
    }
    // The document went once, or not at all; nothing went again by itself.
    QCOMPARE(sim->state().archive.size() - archiveBefore, done ? 1 : 0);
    QCOMPARE(sim->documentLog().size(), done ? 1 : 0);
    QCOMPARE(errors.count(), end == AnswerEnd::DamagedThenGood ? 0 : end == AnswerEnd::Refused ? 1 : 2);
}

void TestReportsRegsim::unknownFateNeverResent_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<Again>("again");
    // What the person is told once the ФН has said the document is there. %1: its ФД number.
    QTest::addColumn<QString>("made");
    for (const auto& document : pressedDocuments())
        for (const auto& loss : lossRows())
            for (const auto& again : againRows())
                QTest::addRow("%s, %s, %s", document.name, loss.first, again.first)
                    << QString::fromUtf8(document.item) << document.type << loss.second << again.second
                    << QString::fromUtf8(document.made);
}

void TestReportsRegsim::unknownFateNeverResent()
{
    // The register makes the document but its answer is lost; the reads that would tell what the
    // ФН holds may fail too. Whatever the person presses afterwards, the register never gets the
    // document twice: while its fate is unknown every press asks the ФН first and says again what
    // is known.
    QFETCH(QString, itemText);
    QFETCH(quint16, type);
    QFETCH(Loss, loss);
    QFETCH(Again, again);
    QFETCH(QString, made);
    const bool openShift = type == 2;
    const bool shift = type == 2 || type == 8;
    sim->modifyState(
        [openShift](regsim::RegisterState& s)
        {
            s.shiftOpen = !openShift;
            s.shiftNumber = openShift ? 0 : 1;
            s.drawerCash = 500000;
            s.depositCount = 2;
        });
    const int archiveBefore = sim->state().archive.size();
    stack->protocolLayer()->setAnswerTimeout(400);
    armLoss(*sim, loss);
    ErrorBoxes errors;
    // One document made, and none after it; the register got the command once.
    auto madeOnce = [&]()
    {
        return rig->documents(type).size() == 1 && sim->commandLog().size() > 0 &&
               std::count_if(sim->commandLog().cbegin(), sim->commandLog().cend(),
                             [](const regsim::RegisterSimulator::CommandLogEntry& e)
                             { return e.command == 0x53; }) == 1 &&
               (type == 93 || type == 94 || sim->state().archive.size() - archiveBefore == 1);
    };
    // A press has ended: the person told what was expected (%1: the ФН's last document now), the
    // register idle, the page or item free again.
    auto told = [&](int boxesBefore, const QStringList& expected)
    {
        return QTest::qWaitFor(
            [&]()
            {
                if (errors.count() <= boxesBefore)
                    return false;
                for (const QString& part : expected)
                    if (!errors.boxes.last().text.contains(withLastNumber(part)))
                        return false;
                return rig->idle() && !stack->commandDialog()->isVisible() &&
                       !stack->targetCalculationReport()->requestLock()->isLocked();
            },
            15000);
    };
    const QString unknown = QStringLiteral("узнать, оформлен ли документ, не удалось");
    const QString notResent = QStringLiteral("повторно не отправлен");

    const QStringList unknownText{unknown, notResent};
    QPushButton* ok = sendFrom(itemText, 1000.50);
    QVERIFY2(told(0, loss == Loss::LostThenGoodRead ? QStringList{made} : unknownText),
             qPrintable(errors.texts()));
    QVERIFY2(madeOnce(), qPrintable(errors.texts()));
    // The boxes say it once: the lost answer, then what is known; not a box for every read.
    QVERIFY2(errors.count() == 2, qPrintable(errors.texts()));

    if (again == Again::AfterFnAnswers)
        sim->clearFaults();
    const int boxesBefore = errors.count();
    if (ok && shift && loss == Loss::LostThenGoodRead)
    {
        // The shift is where the person wanted it: OK stays greyed and says why.
        QVERIFY(!ok->isEnabled());
        QVERIFY(ok->toolTip().contains(QStringLiteral("повторно он не отправляется")));
        return;
    }
    if (ok)
        QTRY_VERIFY(ok->isEnabled());
    stack->slotGoToMainPage();
    QVERIFY(sendFrom(itemText, 1000.50) == ok);
    if (loss == Loss::LostThenGoodRead || again == Again::AfterFnAnswers)
    {
        // Known to be made: said again with its number, and a new document only on request.
        QVERIFY2(told(boxesBefore, QStringList{made}), qPrintable(errors.texts()));
        if (loss == Loss::LostThenGoodRead)
            QVERIFY(!errors.boxes.last().actionText.isEmpty());
    }
    else
    {
        QVERIFY2(told(boxesBefore, unknownText), qPrintable(errors.texts()));
    }
    QVERIFY2(madeOnce(), qPrintable(errors.texts()));
    QVERIFY2(errors.count() - boxesBefore == 1, qPrintable(errors.texts()));

    if (loss == Loss::LostThenGoodRead && again == Again::Once)
    {
        // The person asks for a new one in that box: it goes, once.
        const TError::Box held = errors.boxes.last();
        QVERIFY(held.action);
        held.action();
        QTRY_VERIFY_WITH_TIMEOUT(rig->documents(type).size() == 2 && rig->idle(), 15000);
        QTRY_VERIFY(!stack->commandDialog()->isVisible());
        QCOMPARE(rig->documents(type).size(), 2);
    }
}

void TestReportsRegsim::unknownFateOutlivesRestart_data()
{
    QTest::addColumn<QString>("itemText");
    // Whether the ФН answers once the program is started again.
    QTest::addColumn<bool>("answers");
    // What the press after the restart says (%1: the ФН's last document).
    QTest::addColumn<QString>("told");
    const QString unknown = QStringLiteral("узнать, оформлен ли документ, не удалось");
    QTest::newRow("report on settlements, the ФН answers")
        << QStringLiteral("Отчёт о текущем состоянии расчетов") << true
        << QStringLiteral("Документ принят ФН (ФД № %1). Повторно он не отправляется.");
    QTest::newRow("report on settlements, the ФН still silent")
        << QStringLiteral("Отчёт о текущем состоянии расчетов") << false << unknown;
    QTest::newRow("cash in, the ФН answers") << QStringLiteral("Внесение наличных") << true
                                             << QStringLiteral("Внесение наличных № 3 принято ККТ: 1000.50.");
    QTest::newRow("cash in, the ФН still silent") << QStringLiteral("Внесение наличных") << false << unknown;
}

void TestReportsRegsim::unknownFateOutlivesRestart()
{
    // A document whose answer was lost and whose fate the ФН could not tell; the program is closed
    // and started again. Its first press asks the ФН about that document before anything goes.
    QFETCH(QString, itemText);
    QFETCH(bool, answers);
    QFETCH(QString, told);
    sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 1;
            s.depositCount = 2;
        });
    const regsim::RegisterState before = sim->state();
    stack->protocolLayer()->setAnswerTimeout(400);
    // The ФН's state and the cash counter go unanswered from the document on; the rest of the
    // register answers, so that it is joined again after the restart.
    armLoss(*sim, Loss::LostThenSilentRead, {200, 301});
    {
        ErrorBoxes errors;
        sendFrom(itemText, 1000.50);
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() == 2 && rig->idle(), 15000);
        QVERIFY2(
            errors.boxes.last().text.contains(QStringLiteral("узнать, оформлен ли документ, не удалось")),
            qPrintable(errors.texts()));
    }

    // Closed and started again on the same register.
    stack = nullptr;
    rig->stack.reset();
    if (answers)
        sim->clearFaults();
    QVERIFY(rig->join());
    stack = rig->stack.get();
    stack->show();
    stack->protocolLayer()->setAnswerTimeout(400);
    ErrorBoxes errors;
    sendFrom(itemText, 1000.50);
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() == 1 && rig->idle(), 15000);
    QVERIFY2(errors.boxes.last().text.contains(withLastNumber(told)), qPrintable(errors.texts()));
    // The register never got the document again.
    const regsim::RegisterState after = sim->state();
    QVERIFY(rig->documents(23).isEmpty() && rig->documents(93).isEmpty());
    QCOMPARE(
        after.archive.size() + int(after.depositCount) - before.archive.size() - int(before.depositCount), 1);
}

void TestReportsRegsim::endedInFlight_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<quint16>("type");
    // Whether the ФН is silent at first after the restart, and answers only at a later press.
    QTest::addColumn<bool>("silentFirst");
    // What the ФН's answer tells (%1: the ФН's last document), after the document's name: its
    // first letter lower-cased there, so compared without case.
    QTest::addColumn<QString>("made");
    for (const auto& document : pressedDocuments())
        for (bool silent : {false, true})
            QTest::addRow("%s, %s", document.name, silent ? "the ФН silent, then answers" : "the ФН answers")
                << QString::fromUtf8(document.item) << document.type << silent
                << QString::fromUtf8(document.made);
}

void TestReportsRegsim::endedInFlight()
{
    // The program ends (a crash, a kill, a power cut) after the document's frame reached the
    // register and before its answer. Its record was on disk before the frame went: started again,
    // the program asks the ФН before anything goes, says what became of the document and that the
    // program ended while it was under way, and the register never gets it twice.
    QFETCH(QString, itemText);
    QFETCH(quint16, type);
    QFETCH(bool, silentFirst);
    QFETCH(QString, made);
    const bool openShift = type == 2;
    sim->modifyState(
        [openShift](regsim::RegisterState& s)
        {
            s.shiftOpen = !openShift;
            s.shiftNumber = openShift ? 0 : 1;
            s.drawerCash = 500000;
            s.depositCount = 2;
        });
    const regsim::RegisterState before = sim->state();
    regsim::FaultSpec held;
    held.command = 0x53;
    held.lostAnswer = true;
    sim->armFault(held);
    const QString file = store().fileName();
    QByteArray onDisk;
    {
        ErrorBoxes errors;
        sendFrom(itemText, 1000.50);
        // The moment the register has the frame, another process reads the settings file.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->reg.sent(0x53).isEmpty(), 10000);
        QProcess cat;
        cat.start(QStringLiteral("cat"), {file});
        QVERIFY(cat.waitForFinished(5000));
        onDisk = cat.readAllStandardOutput();
        QCOMPARE(errors.count(), 0);
        // Ended with the document under way: nothing of the program's close path runs.
        stack = nullptr;
        rig->stack.reset();
    }
    QVERIFY2(onDisk.contains("unknownDocuments") && onDisk.contains("underWay"), onDisk.constData());

    QVERIFY(rig->join());
    stack = rig->stack.get();
    stack->show();
    stack->protocolLayer()->setAnswerTimeout(400);
    sim->clearFaults();
    ErrorBoxes errors;
    auto told = [&](int boxesBefore, const QString& part)
    {
        return QTest::qWaitFor(
            [&]()
            {
                return errors.count() > boxesBefore &&
                       errors.boxes.last().text.contains(withLastNumber(part), Qt::CaseInsensitive) &&
                       rig->idle() && !stack->commandDialog()->isVisible();
            },
            15000);
    };
    const QString ended = QStringLiteral("программа завершилась до ответа ККТ на него");
    // Opening the page is enough: the ФН is asked before anything is pressed (the report, which has
    // no page, asks at its click).
    auto open = [&]() -> QPushButton*
    {
        stack->slotGoToMainPage();
        if (!rig->click(itemText) || stack->currentIndex() == int(MainStackedWidget::MainPage))
            return nullptr;
        return okButton(stack->currentWidget(), "buttonBox");
    };
    if (silentFirst)
    {
        armSilentReads(*sim, {200, 206, 301, 303});
        QPushButton* ok = open();
        QVERIFY2(told(0, QStringLiteral("узнать, оформлен ли документ, не удалось")),
                 qPrintable(errors.texts()));
        QVERIFY2(errors.boxes.last().text.contains(ended), qPrintable(errors.texts()));
        sim->clearFaults();
        if (ok)
            QTRY_VERIFY(ok->isEnabled());
        QTRY_VERIFY(!stack->targetCalculationReport()->requestLock()->isLocked());
    }
    const int boxes = errors.count();
    open();
    QVERIFY2(told(boxes, made), qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.last().text.contains(ended), qPrintable(errors.texts()));
    QVERIFY(rig->waitIdle());
    // Made once, and nothing went after the restart.
    const regsim::RegisterState after = sim->state();
    QVERIFY(rig->reg.sent(0x53).isEmpty());
    QCOMPARE(after.archive.size() + int(after.depositCount) + int(after.withdrawalCount) -
                 before.archive.size() - int(before.depositCount) - int(before.withdrawalCount),
             1);
    QVERIFY(!store().contains(SettingsKeys::UnknownDocuments));
}

void TestReportsRegsim::fnAskedBehindTheWait_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::newRow("cash in") << QStringLiteral("Внесение наличных");
    QTest::newRow("open shift") << QStringLiteral("Открытие смены");
    QTest::newRow("report on settlements") << QStringLiteral("Отчёт о текущем состоянии расчетов");
}

void TestReportsRegsim::fnAskedBehindTheWait()
{
    // The document's answer is lost and the ФН does not answer either. While the ФН is asked the
    // wait says so, and no box stands under it (its button would do nothing until the reads end):
    // the box comes once, when the fate is known, with the error and the fate in it.
    QFETCH(QString, itemText);
    const bool openShift = itemText == QStringLiteral("Открытие смены");
    sim->modifyState(
        [openShift](regsim::RegisterState& s)
        {
            s.shiftOpen = !openShift;
            s.shiftNumber = openShift ? 0 : 1;
        });
    stack->protocolLayer()->setAnswerTimeout(400);
    armLoss(*sim, Loss::LostThenSilentRead, {200, 206, 301});
    ErrorBoxes errors;
    bool waitOverBox = false;
    // Held open as a person who does not click yet would: the fate joins it.
    errors.holdOpen(
        [&]()
        {
            if (stack->commandDialog()->isVisible())
                waitOverBox = true;
            return errors.boxes.last().text.contains(
                QStringLiteral("узнать, оформлен ли документ, не удалось"));
        });
    QStringList notes;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this,
            [&]()
            {
                if (errors.count() == 0 && stack->commandDialog()->isVisible() &&
                    !notes.contains(stack->commandDialog()->note()))
                    notes << stack->commandDialog()->note();
            });
    probe.start(5);
    sendFrom(itemText, 1000.50);
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1 && !errors.isOpen() && rig->idle(), 20000);
    QVERIFY2(notes.contains(TOutcomeWords::checking()), qPrintable(notes.join(QStringLiteral(" | "))));
    QVERIFY(!waitOverBox);
    QCOMPARE(errors.count(), 1);
    const QString box = errors.boxes.first().text;
    QVERIFY2(box.contains(TError::codeLine(0x1011)) &&
                 box.contains(QStringLiteral("узнать, оформлен ли документ, не удалось")),
             qPrintable(box));
}

void TestReportsRegsim::readBeforeCut_data()
{
    // Whether the register is gone for good or only its connection is cut (it is joined again).
    QTest::addColumn<bool>("killed");
    // Whether a report of an earlier run is kept with its fate unknown: the press asks about it.
    QTest::addColumn<bool>("earlier");
    QTest::newRow("register killed") << true << false;
    QTest::newRow("connection cut") << false << false;
    QTest::newRow("register killed, an earlier report unknown") << true << true;
}

void TestReportsRegsim::readBeforeCut()
{
    // The read the report is measured from (or the question about an earlier one) loses its
    // answer, and the register goes while the program waits for it: this press sent nothing, and
    // no word says that its report lost its answer, now or at the next press. An earlier report
    // still unknown is told as that one, named.
    QFETCH(bool, killed);
    QFETCH(bool, earlier);
    const QString report = QStringLiteral("Отчёт о текущем состоянии расчетов");
    const QString unknown = QStringLiteral("узнать, оформлен ли документ, не удалось");
    if (earlier)
    {
        armLoss(*sim, Loss::LostThenSilentRead, {200});
        stack->protocolLayer()->setAnswerTimeout(400);
        {
            ErrorBoxes errors;
            QVERIFY(rig->click(report));
            QTRY_VERIFY_WITH_TIMEOUT(errors.count() == 2 && rig->idle(), 15000);
            QVERIFY2(errors.boxes.last().text.contains(unknown), qPrintable(errors.texts()));
        }
        // Closed and started again on the same register.
        stack = nullptr;
        rig->stack.reset();
        sim->clearFaults();
        QVERIFY(rig->join());
        stack = rig->stack.get();
        stack->show();
    }
    const int reportsBefore = rig->reg.sent(0x53).size();
    regsim::FaultSpec read;
    read.command = 0x5C;
    read.parameter = 200;
    read.lostAnswer = true;
    sim->armFault(read);
    const int readsBefore = rig->reg.sent(0x5C).size();
    ErrorBoxes errors;
    QVERIFY(rig->click(report));
    QTRY_VERIFY_WITH_TIMEOUT(rig->reg.sent(0x5C).size() > readsBefore, 10000);
    if (killed)
        rig->reg.tcp.reset();
    else
        rig->reg.tcp->dropConnections();
    TRequestLock* lock = stack->targetCalculationReport()->requestLock();
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 && !lock->isLocked(), 15000);
    QCOMPARE(rig->reg.sent(0x53).size(), reportsBefore);
    QCOMPARE(store().contains(SettingsKeys::UnknownDocuments), earlier);
    if (earlier)
    {
        const QString told = errors.boxes.last().text;
        QVERIFY2(told.contains(report + QStringLiteral(", отправленный")) && told.contains(unknown) &&
                     !told.startsWith(QStringLiteral("Ответ ККТ")),
                 qPrintable(errors.texts()));
        return;
    }
    QVERIFY2(!errors.texts().contains(unknown), qPrintable(errors.texts()));
    if (killed)
        return;
    // Joined again, the next press sends the report at once, asking nothing first.
    QTRY_VERIFY_WITH_TIMEOUT(stack->getTypeInterface() == interfaceType(Wire::WiFiTcp) && rig->idle(), 15000);
    const int boxes = errors.count();
    QVERIFY(rig->click(report));
    QTRY_COMPARE_WITH_TIMEOUT(rig->reg.sent(0x53).size(), 1, 15000);
    QTRY_VERIFY(!lock->isLocked());
    QVERIFY2(!errors.texts().contains(unknown), qPrintable(errors.texts()));
    QCOMPARE(errors.count(), boxes);
}

QTEST_MAIN(TestReportsRegsim)
#include "tst_reportsregsim.moc"
