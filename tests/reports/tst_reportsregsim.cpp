// A cashier's day through the real page stack, offscreen, on the register simulator joined over
// loopback TCP (the Wi-Fi link): the shift is opened, cash put in, receipts and a correction
// sent through the stack's document objects, the counters read and rendered from the register's
// live values, cash taken out beyond the drawer, and the shift closed.

#include "connection/connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"

#include "formcloseshift.h"
#include "formcounters.h"
#include "forminputcash.h"
#include "formopenshift.h"
#include "formoutputcash.h"
#include "tactionlabel.h"
#include "tdialogcommandisexecuted.h"
#include "tdocument.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include "pageprobe.h"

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

private:
    // Clicks the task-panel item with the text; false when there is none or it is disabled.
    bool clickItem(const QString& text);
    TDocument* documentOf(int owner);
    bool waitIdle();
    QByteArray lastDocument() const;

    QTemporaryDir tmp;
    std::unique_ptr<SimulatedRegister> reg;
    std::unique_ptr<MainStackedWidget> stack;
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
    reg = std::make_unique<SimulatedRegister>(Wire::WiFiTcp);
    QVERIFY(reg->ok);
    sim = reg->registerCore();
    store().setValue("interface", 4);
    store().setValue("ID", sim->factoryNumber());
    stack = std::make_unique<MainStackedWidget>();
    reg->aim(*stack);
    stack->initInterface();
    QCOMPARE(stack->getTypeInterface(), quint8(4));
    stack->show();
    sim->clearDocumentLog();
}

void TestReportsRegsim::cleanup()
{
    stack.reset();
    reg.reset();
}

bool TestReportsRegsim::clickItem(const QString& text)
{
    for (TActionLabel* label : stack->widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
        if (label->text() == text && label->isEnabled())
        {
            label->click();
            return true;
        }
    return false;
}

TDocument* TestReportsRegsim::documentOf(int owner)
{
    for (TProtocol* object : stack->commandObjects())
        if (auto* doc = qobject_cast<TDocument*>(object))
            if (doc->ownerId() == owner)
                return doc;
    return nullptr;
}

bool TestReportsRegsim::waitIdle()
{
    auto idle = [this]()
    { return !stack->protocolLayer()->isBusy() && stack->protocolLayer()->queuedFrames() == 0; };
    QElapsedTimer timer;
    timer.start();
    while (!idle() && timer.elapsed() < 10000)
        QTest::qWait(10);
    return idle();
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
    QVERIFY(clickItem(QStringLiteral("Открытие смены")));
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::OpenShiftPage));
    auto* open = qobject_cast<FormOpenShift*>(stack->currentWidget());
    QVERIFY(open);
    open->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    open->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorINN"))->clear();
    QPushButton* openOk = okButton(open, "buttonBoxOperatorRegistration");
    openOk->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 1, 10000);
    QCOMPARE(lastDocument().toHex(' '), document(2, item(1021, ibm866(cashier))).toHex(' '));
    QTRY_VERIFY(openOk->isEnabled());
    QTRY_VERIFY(!stack->commandDialog()->isVisible());
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::OpenShiftPage));

    // Cash in.
    stack->slotGoToMainPage();
    QVERIFY(clickItem(QStringLiteral("Внесение наличных")));
    auto* cashIn = qobject_cast<FormInputCash*>(stack->currentWidget());
    QVERIFY(cashIn);
    cashIn->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    cashIn->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash"))->setValue(100.00);
    okButton(cashIn, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 2, 10000);
    QCOMPARE(lastDocument().toHex(' '),
             document(93, item(1021, ibm866(cashier)) + item(915, QByteArray::fromHex("1027"))).toHex(' '));
    QVERIFY(waitIdle());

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
    QVERIFY(waitIdle());
    LS::TCheck refund;
    refund.qstrCashier = cashier;
    refund.iCalculationSign = 2;
    refund.quint8TaxSystem = 1;
    refund.qvecGoods << goods(QStringLiteral("Услуга"), 100.00, 1, 3);
    refund.dElectronic = 100.00;
    receipts->slotReceipt(refund);
    QVERIFY(waitIdle());
    LS::TCheck correction;
    correction.qstrCashier = cashier;
    correction.iCalculationSign = 1;
    correction.quint8TaxSystem = 1;
    correction.qstrCorrectionNumber = QStringLiteral("1");
    correction.qint64CorrectionDate = 1700000000;
    correction.qvecGoods << goods(QStringLiteral("Хлеб"), 10.00, 1, 2);
    correction.dCash = 10.00;
    corrections->slotCorrection(correction);
    QVERIFY(waitIdle());
    QCOMPARE(sim->documentLog().size(), 5);
    for (const auto& entry : sim->documentLog())
        QCOMPARE(entry.result, quint16(0));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The counters, from the register's live values.
    stack->slotGoToMainPage();
    QVERIFY(clickItem(QStringLiteral("Счётчики")));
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
    QVERIFY(clickItem(QStringLiteral("Закрытие смены")));
    auto* close = qobject_cast<FormCloseShift*>(stack->currentWidget());
    QVERIFY(close);
    close->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(cashier);
    close->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorINN"))
        ->setText(QStringLiteral("500100732259"));
    okButton(close, "buttonBox")->click();
    QTRY_COMPARE_WITH_TIMEOUT(sim->documentLog().size(), 6, 10000);
    QCOMPARE(lastDocument().toHex(' '),
             document(8, item(1021, ibm866(cashier)) + item(1203, "500100732259")).toHex(' '));
    QVERIFY(waitIdle());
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
    QVERIFY(clickItem(QStringLiteral("Изъятие наличных")));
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

QTEST_MAIN(TestReportsRegsim)
#include "tst_reportsregsim.moc"
