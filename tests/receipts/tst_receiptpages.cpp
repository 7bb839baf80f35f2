// What every receipt and correction page gets from its sheet, page by page: the opening chain's
// requests under the page's own session numbers (a correction asks for the ФФД version too),
// the button rules by the open document's kind, and the four buttons joined to the page's slots.

#include "dialogdriver.h"
#include "formagent.h"
#include "formagentcorrection.h"
#include "formextcorrection.h"
#include "formmultiagents.h"
#include "formmultiagentscorrection.h"
#include "formreceipt.h"
#include "programstore.h"
#include "ruleresponder.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "trequestlock.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A missing name ends the test program through qFatal, so callers use the result without a null
// check. A widget of the right name but another class counts as missing too.
template <class T> T* field(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// The rows carry these as int, which QFETCH reads without any meta-type registration for the enum.
enum PageKind
{
    Receipt,
    Agent,
    MultiAgents,
    ExtCorrection,
    AgentCorrection,
    MultiAgentsCorrection
};

using Request = QPair<quint16, QList<quint16>>;

// The page in a stack of its own; the checks read the test's row.
template <class Page> void checkPage(void (Page::*open)())
{
    // The values come from the row that sheetJoins is running. A failed QCOMPARE or QVERIFY
    // returns from this helper alone, so the caller must have nothing left to do after it.
    QFETCH(QString, total);
    QFETCH(bool, correction);
    QFETCH(QString, productDialog);

    // The stack takes ownership of both widgets. The empty one goes in first and becomes the
    // current one, so the page starts out behind it.
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    auto* page = new Page;
    stack.addWidget(page);
    RuleResponder fnSide(page->outcome(), &stack);
    QList<Request> asked;
    // The queue arrives by reference, so its contents are copied into the list at the moment of
    // the request.
    QObject::connect(page, &Page::signalGetSettings,
                     [&asked](quint16 session, QQueue<quint16>& parameters)
                     { asked << Request(session, parameters); });

    (page->*open)();
    // The register's answers are played by hand: the status, then the end of its session. The same
    // struct serves again below with nothing but quint8OpenDocument changed.
    LS::TStatusFN status{};
    status.quint8Phase = 3;
    page->slotGetGetStatusFN(Page::SessionStatus, status);
    page->slotSessionCompleted(Page::SessionStatus);
    const QList<quint16> registration = correction ? QList<quint16>{214, 201} : QList<quint16>{201};
    // Comparing the whole list fixes the order and rules out a third request. For a correction the
    // second entry must hold 214 and then 201.
    QCOMPARE(asked, (QList<Request>{Request(Page::SessionStatus, {200}),
                                    Request(Page::SessionRegistration, registration)}));

    auto* product = field<QPushButton>(page, "pushButtonProduct");
    auto* cancelGoods = field<QPushButton>(page, "pushButtonCancellationGoods");
    auto* payment = field<QPushButton>(page, "pushButtonPayment");
    auto* cancelCheck = field<QPushButton>(page, "pushButtonCancellationCheck");
    auto* totalLabel = field<QLabel>(page, total.toLatin1().constData());
    QCOMPARE(totalLabel->text(), QStringLiteral("Итог: 0.00"));
    // The stack is not shown in this test, so isVisible would be false for all of these widgets.
    // isHidden still tells which of them were hidden explicitly.
    QVERIFY(field<QLabel>(page, "labelCashPayment")->isHidden());
    QVERIFY(!cancelGoods->isHidden());
    QVERIFY(!cancelGoods->isEnabled());
    QVERIFY(!payment->isEnabled());
    QVERIFY(!cancelCheck->isEnabled());

    // An open document of the other kind can be cancelled but not paid on this page.
    const quint8 own = correction ? 20 : 4;
    // A receipt page gets 20 first and then its own 4; a correction page gets 4 and then 20.
    status.quint8OpenDocument = correction ? 4 : 20;
    page->slotGetGetStatusFN(Page::SessionAfterPortion, status);
    QVERIFY(!payment->isEnabled());
    QVERIFY(cancelCheck->isEnabled());
    status.quint8OpenDocument = own;
    page->slotGetGetStatusFN(Page::SessionAfterPortion, status);
    QVERIFY(payment->isEnabled());

    // The goods dialog of the page; the plain one takes a line, the agents' one is cancelled.
    QString shown;
    // Set up before the click, because the click returns only after the modal dialog has closed.
    whenModal<QDialog>(
        [&shown](QDialog* dialog)
        {
            // The meta object gives the real class behind the QDialog pointer. If no dialog opens,
            // the string stays empty and the comparison below fails.
            shown = QString::fromLatin1(dialog->metaObject()->className());
            if (auto* goods = qobject_cast<TDialogProduct*>(dialog))
            {
                typeInto(field<QLineEdit>(goods, "lineEditName"), QStringLiteral("Товар"));
                press(goods, QDialogButtonBox::Ok);
            }
            else
                dialog->reject();
        });
    product->click();
    QCOMPARE(shown, productDialog);
    auto* table = field<QTableWidget>(page, "tableWidgetGoods");
    // On the other pages the dialog was rejected, so there is no line to remove.
    if (productDialog == QLatin1String("TDialogProduct"))
    {
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(totalLabel->text() != QStringLiteral("Итог: 0.00"));
        QVERIFY(cancelGoods->isEnabled());
        table->selectRow(0);
        cancelGoods->click();
        QCOMPARE(table->rowCount(), 0);
        // The record behind the table has to lose the line as well, not just the table.
        QVERIFY(page->check().qvecGoods.isEmpty());
        QCOMPARE(totalLabel->text(), QStringLiteral("Итог: 0.00"));
    }

    bool paymentShown = false;
    whenModal<TDialogPayment>(
        [&paymentShown](TDialogPayment* dialog)
        {
            paymentShown = true;
            dialog->reject();
        });
    payment->click();
    QVERIFY(paymentShown);
    // Dismissing the payment dialog must leave the lock open: nothing was sent to the register.
    QVERIFY(!page->requestLock()->isLocked());

    QSignalSpy cancelled(page, &Page::signalCancelReceipt);
    cancelCheck->click();
    QCOMPARE(cancelled.count(), 1);
    // The register works: the buttons wait for it.
    QVERIFY(page->requestLock()->isLocked());
    QVERIFY(!product->isEnabled());
}
} // namespace

class TestReceiptPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void sheetJoins_data();
    void sheetJoins();

private:
    QTemporaryDir tmp;
};

void TestReceiptPages::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestReceiptPages::init()
{
    // Runs before each row, so settings stored by one page do not reach the next.
    store().clear();
}

void TestReceiptPages::sheetJoins_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("correction");
    QTest::addColumn<QString>("productDialog");
    // The cast matches the int column. QtTest stores the plain literals as QString, which fits the
    // label name and the class name that checkPage looks up.
    QTest::newRow("receipt") << int(Receipt) << "labelTotalSum" << false << "TDialogProduct";
    QTest::newRow("agent") << int(Agent) << "labelTotalSum" << false << "TDialogAgentProduct";
    QTest::newRow("agents") << int(MultiAgents) << "labelTotalReturnSum" << false << "TDialogAgentProduct";
    QTest::newRow("correction") << int(ExtCorrection) << "labelTotalReturnSum" << true << "TDialogProduct";
    QTest::newRow("agent correction")
        << int(AgentCorrection) << "labelTotalSum" << true << "TDialogAgentProduct";
    QTest::newRow("agents correction")
        << int(MultiAgentsCorrection) << "labelTotalReturnSum" << true << "TDialogAgentProduct";
}

void TestReceiptPages::sheetJoins()
{
    QFETCH(int, kind);
    // The page type is a template argument and must be known when compiling, so the row's number
    // is turned into a type here, deduced from the slot passed.
    switch (kind)
    {
    case Receipt:
        checkPage(&FormReceipt::slotReceipt);
        break;
    case Agent:
        checkPage(&FormAgent::slotAgent);
        break;
    case MultiAgents:
        checkPage(&FormMultiAgents::slotMultiAgents);
        break;
    case ExtCorrection:
        checkPage(&FormExtCorrection::slotExtCorrection);
        break;
    case AgentCorrection:
        checkPage(&FormAgentCorrection::slotGoToAgentCorrectionPage);
        break;
    case MultiAgentsCorrection:
        checkPage(&FormMultiAgentsCorrection::slotGoToMultiAgentsCorrectionPage);
        break;
    // A row whose kind has no case fails here instead of passing without a check.
    default:
        QFAIL("no such page");
    }
}

QTEST_MAIN(TestReceiptPages)
#include "tst_receiptpages.moc"
