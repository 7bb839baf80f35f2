// The three panels with which a working page shows the register's work, an error and a pause.
#include "errorcrwidget.h"
#include "errorwidget.h"
#include "hidepanel.h"
#include "waitwidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// statusText() checks the wording alone through a static call. The other tests build their panel
// with new as a child of a page on the stack, so the page deletes it on return. The page has to be
// shown before visibility is checked, since isVisible() is false for a child whose parent is
// hidden.
class TestStatusWidgets : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. Resources linked in from a static library are not
    // registered by themselves, so the explicit call makes them available before a panel is built.
    void initTestCase();

    void statusText_data();
    void statusText();
    void answers_data();
    void answers();
    void pausePanelShowsStatus();
    void errorPanel();
    void waitWidget();
    void longWaitTextWraps();
};

void TestStatusWidgets::initTestCase()
{
    Q_INIT_RESOURCE(nakopa);
}

void TestStatusWidgets::statusText_data()
{
    // The column is an int because the rows stream plain integer literals, and QTest demands the
    // exact column type. statusText() narrows the value to quint8 at the call.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("equipment");
    QTest::addColumn<QString>("text");
    QTest::newRow("all clear, model with display") << 0x00 << QString::fromUtf8("Тальвир-77Ф")
                                                   << QString::fromUtf8("Готовность дисплея - нет\n"
                                                                        "Датчик денежного ящика - замкнут\n"
                                                                        "Режим работы - технологический\n"
                                                                        "Ошибка принтера - да\n"
                                                                        "Отрезной нож - включен\n"
                                                                        "Конец бумаги - нет\n");
    // With another model the display line is absent altogether, even though bit 0 is set in 0x3F.
    // The other five lines each take the opposite value from the row above.
    QTest::newRow("all set, another model") << 0x3F << QString::fromUtf8("Тальвир-01Ф")
                                            << QString::fromUtf8("Датчик денежного ящика - разомкнут\n"
                                                                 "Режим работы - основной\n"
                                                                 "Ошибка принтера - нет\n"
                                                                 "Отрезной нож - выключен\n"
                                                                 "Конец бумаги - да\n");
    // Bits 6 and 7 are not shown.
    QTest::newRow("high bits only, model with display")
        << 0xC1 << QString::fromUtf8("Тальвир-77Ф")
        << QString::fromUtf8("Готовность дисплея - да\n"
                             "Датчик денежного ящика - замкнут\n"
                             "Режим работы - технологический\n"
                             "Ошибка принтера - да\n"
                             "Отрезной нож - включен\n"
                             "Конец бумаги - нет\n");
}

// The whole text is compared, so the order of the lines and the newline after the last one are
// part of what is expected.
void TestStatusWidgets::statusText()
{
    QFETCH(int, status);
    QFETCH(QString, equipment);
    QFETCH(QString, text);
    QCOMPARE(ErrorCRWidget::statusText(quint8(status), equipment), text);
}

void TestStatusWidgets::answers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("confirmation");
    QTest::newRow("retry") << QStringLiteral("pushButtonRetry") << 4;
    QTest::newRow("abort") << QStringLiteral("pushButtonAbort") << 1;
}

// Each button must hide the panel and send its own confirmation number, with 2 as the second
// argument in both cases.
void TestStatusWidgets::answers()
{
    QFETCH(QString, button);
    QFETCH(int, confirmation);
    QWidget page;
    auto* panel = new ErrorCRWidget(&page);
    page.show();
    panel->viewStatus(0, QString::fromUtf8("Тальвир-77Ф"));
    QVERIFY(panel->isVisible());
    bool hiddenFirst = false;
    // The lambda runs during the emission and records whether the panel was already hidden at that
    // moment. A check after the click could not tell hiding before the signal from hiding after
    // it.
    connect(panel, &ErrorCRWidget::sendSetConfirmation, this, [&]() { hiddenFirst = !panel->isVisible(); });
    QSignalSpy sent(panel, &ErrorCRWidget::sendSetConfirmation);
    QTest::mouseClick(panel->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().at(0).value<quint8>(), quint8(confirmation));
    QCOMPARE(sent.first().at(1).toInt(), 2);
    QVERIFY(hiddenFirst);
}

// Qt shows children along with their parent unless they were hidden explicitly. The panel is
// therefore hidden before page.show(), so that its later visibility can only come from
// viewStatus().
void TestStatusWidgets::pausePanelShowsStatus()
{
    QWidget page;
    auto* panel = new ErrorCRWidget(&page);
    hidePanel(panel);
    page.show();
    QVERIFY(!panel->isVisible());
    panel->viewStatus(0x3F, QStringLiteral("X"));
    QVERIFY(panel->isVisible());
    // The panel must show exactly what the static function returns for the same arguments, so the
    // wording itself is pinned down only in the rows of statusText_data().
    QCOMPARE(panel->statusLines(), ErrorCRWidget::statusText(0x3F, QStringLiteral("X")));
    QCOMPARE(panel->findChild<QPushButton*>("pushButtonRetry")->text(), QString::fromUtf8("Продолжить"));
    QCOMPARE(panel->findChild<QPushButton*>("pushButtonAbort")->text(), QString::fromUtf8("Прервать"));
}

void TestStatusWidgets::errorPanel()
{
    QWidget page;
    auto* panel = new errorWidget(&page);
    hidePanel(panel);
    page.show();
    const QString text = QString::fromUtf8("Неизвестная ошибка\nКод ошибки 0020H");
    panel->viewError(text);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->errorText(), text);
    auto* title = panel->findChild<QLabel*>("labelTitle");
    QCOMPARE(title->text(), QString::fromUtf8("Ошибка"));
    // Style sheets are compared as plain text, so an equivalent colour written with other spacing
    // or notation would fail here.
    QCOMPARE(title->styleSheet(), QStringLiteral("color: rgb(255, 0, 0)"));
    QCOMPARE(panel->findChild<QLabel*>("labelError")->styleSheet(), QStringLiteral("color: rgb(255, 0, 0)"));
}

void TestStatusWidgets::waitWidget()
{
    QWidget page;
    auto* wait = new WaitWidget(&page);
    hidePanel(wait);
    page.show();
    // The text is set while the widget is still hidden and must be readable before start() is
    // called.
    wait->setText(QString::fromUtf8("Чтение"));
    QCOMPARE(wait->text(), QString::fromUtf8("Чтение"));
    // start() has to show the widget and run its animation, and stop() has to undo both.
    wait->start();
    QVERIFY(wait->isVisible());
    QVERIFY(wait->isAnimating());
    wait->stop();
    QVERIFY(!wait->isVisible());
    QVERIFY(!wait->isAnimating());
}

void TestStatusWidgets::longWaitTextWraps()
{
    // A wizard page's width: a long text of what is happening is wrapped, never cut or widening it.
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* wait = new WaitWidget(&page);
    layout->addWidget(wait);
    // The fixed width keeps the page from growing to fit the label, so the text has to fit within
    // 480 pixels.
    page.setFixedWidth(480);
    page.show();
    wait->setText(QString::fromUtf8(
        "Ответ ККТ на отчёт, отправленный ранее, не был получен. Проверка состояния ФН..."));
    wait->start();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* label = wait->findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label->wordWrap());
    QVERIFY(wait->width() <= page.width());
    // The size hint is checked as well as the actual width, because a label squeezed by the layout
    // could be narrow and still ask for more room. On failure the message gives the hinted width.
    QVERIFY2(label->width() <= page.width() && label->sizeHint().width() <= page.width(),
             qPrintable(QString::number(label->sizeHint().width())));
    wait->stop();
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestStatusWidgets)
#include "tst_statuswidgets.moc"
