// The README's example page, added by the build as the README says, from the README's text: through
// its entry in its library's page list alone, it gets its item in the task panel and that item
// brings it to the front.

#include "formexample.h"
#include "mainstackedwidget.h"
#include "programstore.h"
#include "tactionbox.h"
#include "tactionlabel.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class TestExamplePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void itemOpensThePage();

private:
    QTemporaryDir tmp;
};

void TestExamplePage::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    // No update check at start.
    store().setValue("Update", 1);
}

void TestExamplePage::itemOpensThePage()
{
    MainStackedWidget stack;
    auto* tools = stack.widget(0)->findChild<TActionBox*>(QStringLiteral("objActionBoxTools"));
    QVERIFY(tools);
    TActionLabel* item = nullptr;
    QStringList texts;
    for (TActionLabel* each : tools->findChildren<TActionLabel*>())
    {
        if (each == tools->header())
            continue;
        texts << each->text();
        if (each->text() == QStringLiteral("Пример"))
            item = each;
    }
    QVERIFY2(item, qPrintable(texts.join(QStringLiteral(", "))));
    QVERIFY(item->isEnabled());
    // After the box's own items, by its place.
    QCOMPARE(texts.last(), QStringLiteral("Пример"));

    QCOMPARE(stack.currentIndex(), 0);
    item->click();
    QTRY_COMPARE(stack.currentWidget()->objectName(), QStringLiteral("examplePage"));
    QVERIFY(qobject_cast<FormExample*>(stack.currentWidget()));
    auto* label = stack.currentWidget()->findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Пример страницы"));
}

QTEST_MAIN(TestExamplePage)
#include "tst_examplepage.moc"
