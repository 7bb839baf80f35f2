/*
 * Checks how a page brings itself to the front: slotGoToPage() shows the main toolbar, looks up
 * the page's index in its stack and emits it with signalShowMe, which the stack takes as its new
 * current index. The method order and the separation of the error signals are checked as well.
 * init() puts a fresh window and a hidden toolbar behind the global pMainToolBar before each test
 * and data row, and cleanup() takes them away again.
 */
#include "maintoolbar.h"
#include "tbasewidget.h"

#include <QMainWindow>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBar>
#include <QtTest>

class tst_TBaseWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void methodOrder_data();
    void methodOrder();
    void goToPage_data();
    void goToPage();
    void goToPageOutsideStack();
    void goToPageAfterRemoval();
    void errorOverloadsStaySeparate();

private:
    QMainWindow* window = nullptr;
    QToolBar* toolBar = nullptr;
};

void tst_TBaseWidget::init()
{
    window = new QMainWindow;
    toolBar = window->addToolBar(QStringLiteral("main"));
    // Hidden explicitly, so that a later show is noticeable. The window itself is never shown,
    // which is why the tests ask isHidden(), the toolbar's own flag, and not isVisible(), which
    // would stay false.
    toolBar->setVisible(false);
    pMainToolBar = toolBar;
}

void tst_TBaseWidget::cleanup()
{
    // Cleared before the window goes, as the window deletes the toolbar and the global would be
    // left dangling.
    pMainToolBar = nullptr;
    delete window;
    window = nullptr;
    toolBar = nullptr;
}

// The stack and older wiring address the page's methods by index; the order is a contract.
void tst_TBaseWidget::methodOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("type");
    const int sig = int(QMetaMethod::Signal);
    const int slot = int(QMetaMethod::Slot);
    QTest::newRow("0") << 0 << QByteArray("signalShowMe(int)") << sig;
    QTest::newRow("1") << 1 << QByteArray("signalGoHome()") << sig;
    QTest::newRow("2") << 2 << QByteArray("signalInformation(QString&)") << sig;
    QTest::newRow("3") << 3 << QByteArray("signalError(ushort)") << sig;
    QTest::newRow("4") << 4 << QByteArray("signalError(QString)") << sig;
    QTest::newRow("5") << 5 << QByteArray("signalExError(QString,ushort)") << sig;
    QTest::newRow("6") << 6 << QByteArray("signalCompleted()") << sig;
    QTest::newRow("7") << 7 << QByteArray("slotGoToPage()") << slot;
}

void tst_TBaseWidget::methodOrder()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(int, type);
    const QMetaObject& mo = TBaseWidget::staticMetaObject;
    // The count closes the list: a ninth method put after the last would leave the eight rows
    // right and still fail here.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 8);
    const QMetaMethod method = mo.method(mo.methodOffset() + index);
    QCOMPARE(method.methodSignature(), QMetaObject::normalizedSignature(signature.constData()));
    QCOMPARE(int(method.methodType()), type);
}

void tst_TBaseWidget::goToPage_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    QTest::newRow("first page") << 3 << 2 << 0;
    QTest::newRow("middle page") << 3 << 0 << 1;
    QTest::newRow("last page") << 4 << 1 << 3;
    // The stack has nothing to change here, yet the page must still emit once and show the
    // toolbar.
    QTest::newRow("already current") << 3 << 2 << 2;
}

void tst_TBaseWidget::goToPage()
{
    QFETCH(int, pageCount);
    QFETCH(int, current);
    QFETCH(int, target);

    // The window owns the stack and the stack its pages, so cleanup() deletes them all.
    auto* stack = new QStackedWidget;
    window->setCentralWidget(stack);
    QList<TBaseWidget*> pages;
    for (int i = 0; i < pageCount; ++i)
    {
        auto* page = new TBaseWidget;
        stack->addWidget(page);
        connect(page, &TBaseWidget::signalShowMe, stack, &QStackedWidget::setCurrentIndex);
        pages << page;
    }
    stack->setCurrentIndex(current);

    QSignalSpy spy(pages[target], &TBaseWidget::signalShowMe);
    // With three pages, page 2 in front and page 0 as target, this emits signalShowMe(0) and the
    // stack switches before the call returns.
    pages[target]->slotGoToPage();

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), target);
    QCOMPARE(stack->currentWidget(), pages[target]);
    QVERIFY(!toolBar->isHidden());
}

void tst_TBaseWidget::goToPageOutsideStack()
{
    // A page without a stack (a test, or wiring not done yet) must not guess an index.
    TBaseWidget loose;
    QSignalSpy spy(&loose, &TBaseWidget::signalShowMe);
    loose.slotGoToPage();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!toolBar->isHidden());

    // A parent that is no stack has no index to give either.
    QWidget plainParent;
    auto* child = new TBaseWidget(&plainParent);
    QSignalSpy childSpy(child, &TBaseWidget::signalShowMe);
    child->slotGoToPage();
    QCOMPARE(childSpy.count(), 0);
}

void tst_TBaseWidget::goToPageAfterRemoval()
{
    QStackedWidget stack;
    auto* page = new TBaseWidget;
    stack.addWidget(page);
    // removeWidget() takes the page out of the stack but leaves the stack as its parent. The page
    // therefore still finds a stack above it, but no index in it, and must not send -1.
    stack.removeWidget(page);
    QSignalSpy spy(page, &TBaseWidget::signalShowMe);
    page->slotGoToPage();
    QCOMPARE(spy.count(), 0);
    delete page;
}

void tst_TBaseWidget::errorOverloadsStaySeparate()
{
    // The stack joins only the code form; a text error must not arrive as a code or vice versa.
    TBaseWidget page;
    // The spies tell the two signalError forms apart by argument type, so each of the counts below
    // must be exactly one; a text that also arrived as a code would make two.
    QSignalSpy codes(&page, qOverload<quint16>(&TBaseWidget::signalError));
    QSignalSpy texts(&page, qOverload<QString>(&TBaseWidget::signalError));
    QSignalSpy extended(&page, &TBaseWidget::signalExError);
    QSignalSpy completed(&page, &TBaseWidget::signalCompleted);

    emit page.signalError(quint16(0x1011));
    emit page.signalError(QStringLiteral("Нет ответа"));
    emit page.signalExError(QStringLiteral("Параметр 208"), quint16(0x101F));
    emit page.signalCompleted();

    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.at(0).at(0).value<quint16>(), quint16(0x1011));
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Нет ответа"));
    QCOMPARE(extended.count(), 1);
    QCOMPARE(extended.at(0).at(0).toString(), QStringLiteral("Параметр 208"));
    QCOMPARE(extended.at(0).at(1).value<quint16>(), quint16(0x101F));
    QCOMPARE(completed.count(), 1);
}

QTEST_MAIN(tst_TBaseWidget)
#include "tst_tbasewidget.moc"
