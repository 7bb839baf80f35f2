// The flow layout: items in their preferred sizes, wrapping at the right edge.
#include "flowlayout.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace
{
// A fixed-size item that counts its deletions.
class CountedItem : public QSpacerItem
{
public:
    // A null counter turns the counting off, for tests that only look at geometry.
    CountedItem(int w, int h, int* deleted)
        : QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed), pDeleted(deleted)
    {
    }
    ~CountedItem() override
    {
        if (pDeleted)
            ++*pDeleted;
    }
    // Last rectangle the layout handed over; a null QRect until then.
    QRect placed;
    void setGeometry(const QRect& r) override
    {
        placed = r;
        QSpacerItem::setGeometry(r);
    }

private:
    // Not owned; it has to outlive the item, which writes to it when destroyed.
    int* pDeleted;
};
} // namespace

// Geometry is checked on bare spacer items, so no window is shown until wrapsWidgets(), which uses
// real widgets and resize events. FlowLayout takes its margin, item spacing and line spacing in
// that order.
class TestFlowLayout : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void emptyLayout();
    void sizes();
    void outOfRangeIndexes();
    void deletingDeletesItems();
    void spacingFromSurroundings();
    void wrapsWidgets();
};

using Sizes = QList<QSize>;
using Points = QList<QPoint>;

// A line is as tall as its tallest item, and the height is both margins, the lines and the line
// spacing between them. In "one line" x runs 5, 5 + 20 + 4 = 29, 29 + 20 + 4 = 53.
void TestFlowLayout::placement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<Points>("positions");
    QTest::addColumn<int>("height");
    // Margin 5, item spacing 4, line spacing 3 throughout. Usable x range 5..width-6.
    QTest::newRow("one line") << 100 << Sizes{{20, 10}, {20, 12}, {20, 10}}
                              << Points{{5, 5}, {29, 5}, {53, 5}} << 5 + 12 + 5;
    // The right edge is x = 94; an item wraps when x + its width passes it.
    QTest::newRow("second line") << 100 << Sizes{{20, 10}, {20, 12}, {42, 10}}
                                 << Points{{5, 5}, {29, 5}, {5, 5 + 12 + 3}} << 5 + 12 + 3 + 10 + 5;
    // The second item starts at 5 + 45 + 4 = 54, and 54 + 40 = 94 does not pass the edge, so it
    // stays.
    QTest::newRow("exactly to the edge") << 100 << Sizes{{45, 10}, {40, 10}} << Points{{5, 5}, {54, 5}} << 20;
    // Here 54 + 41 = 95 passes 94, so the item drops to y = 5 + 10 + 3 = 18.
    QTest::newRow("one pixel over") << 100 << Sizes{{45, 10}, {41, 10}} << Points{{5, 5}, {5, 18}} << 33;
    // An item too wide for the layout stays at the start of its line, with no empty line before
    // it.
    QTest::newRow("wide item alone") << 100 << Sizes{{300, 10}, {10, 10}} << Points{{5, 5}, {5, 18}} << 33;
    QTest::newRow("wide item after another")
        << 100 << Sizes{{10, 10}, {300, 20}, {10, 10}} << Points{{5, 5}, {5, 18}, {5, 41}} << 56;
}

void TestFlowLayout::placement()
{
    QFETCH(int, width);
    QFETCH(Sizes, sizes);
    QFETCH(Points, positions);
    QFETCH(int, height);

    FlowLayout layout(5, 4, 3);
    QList<CountedItem*> items;
    for (const QSize& s : sizes)
    {
        items << new CountedItem(s.width(), s.height(), nullptr);
        layout.addItem(items.last());
    }
    // Asked before any geometry is set, so the height has to come from the width given.
    QCOMPARE(layout.heightForWidth(width), height);
    layout.setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < items.size(); ++i)
    {
        QCOMPARE(items[i]->placed.topLeft(), positions[i]);
        QCOMPARE(items[i]->placed.size(), sizes[i]); // never shrunk
    }
}

// With no items only the margins count: 7 + 7 = 14 both ways, with no spacing added.
void TestFlowLayout::emptyLayout()
{
    FlowLayout layout(7, 2, 2);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(layout.heightForWidth(200), 14);
    QCOMPARE(layout.minimumSize(), QSize(14, 14));
    QCOMPARE(layout.sizeHint(), QSize(14, 14));
    QVERIFY(layout.hasHeightForWidth());
    QCOMPARE(layout.expandingDirections(), Qt::Orientations());
}

void TestFlowLayout::sizes()
{
    FlowLayout layout(2, 1, 1);
    layout.addItem(new CountedItem(30, 5, nullptr));
    layout.addItem(new CountedItem(10, 25, nullptr));
    // The widest and the tallest item are different ones: 30 + 2 * 2 = 34 wide, 25 + 2 * 2 = 29
    // high.
    QCOMPARE(layout.minimumSize(), QSize(34, 29));
    QCOMPARE(layout.sizeHint(), layout.minimumSize());
}

// Code that walks a QLayout stops when itemAt() returns null, so an index out of range must give
// null and change nothing.
void TestFlowLayout::outOfRangeIndexes()
{
    FlowLayout layout(0, 0, 0);
    auto* a = new CountedItem(1, 1, nullptr);
    layout.addItem(a);
    QCOMPARE(layout.itemAt(-1), nullptr);
    QCOMPARE(layout.itemAt(1), nullptr);
    QCOMPARE(layout.takeAt(-1), nullptr);
    QCOMPARE(layout.takeAt(1), nullptr);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(layout.itemAt(0), a);
    // takeAt() hands the item over to the caller, who then has to delete it.
    QLayoutItem* taken = layout.takeAt(0);
    QCOMPARE(taken, a);
    QCOMPARE(layout.count(), 0);
    delete taken;
}

void TestFlowLayout::deletingDeletesItems()
{
    int deleted = 0;
    auto* layout = new FlowLayout(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        layout->addItem(new CountedItem(1, 1, &deleted));
    delete layout;
    QCOMPARE(deleted, 3);
}

// A spacing of -1 asks the surroundings: the style of the parent widget or the spacing of the
// parent layout. With neither it stays -1, and explicit values are kept as given.
void TestFlowLayout::spacingFromSurroundings()
{
    FlowLayout orphan(-1, -1, -1);
    QCOMPARE(orphan.itemSpacing(), -1);
    QCOMPARE(orphan.lineSpacing(), -1);

    QWidget box;
    auto* onWidget = new FlowLayout(&box, -1, -1, -1);
    QCOMPARE(onWidget->itemSpacing(),
             box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box));
    QCOMPARE(onWidget->lineSpacing(),
             box.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &box));

    QWidget outer;
    auto* parentLayout = new QVBoxLayout(&outer);
    parentLayout->setSpacing(11);
    auto* inner = new FlowLayout(-1, -1, -1);
    parentLayout->addLayout(inner);
    QCOMPARE(inner->itemSpacing(), 11);
    QCOMPARE(inner->lineSpacing(), 11);
    FlowLayout fixed(-1, 3, 4);
    QCOMPARE(fixed.itemSpacing(), 3);
    QCOMPARE(fixed.lineSpacing(), 4);
}

void TestFlowLayout::wrapsWidgets()
{
    // As in the task panel: labels of one box, wrapping when the box narrows.
    QWidget box;
    auto* layout = new FlowLayout(&box, 0, 6, 6);
    QList<QWidget*> labels;
    for (int i = 0; i < 4; ++i)
    {
        auto* w = new QWidget;
        w->setFixedSize(50, 20);
        layout->addWidget(w);
        labels << w;
    }
    // Four labels need 4 * 50 + 3 * 6 = 218 pixels and fit in 400. In 120 only two fit (106), so
    // the third starts a second line at y = 20 + 6 = 26, and the height is 26 + 20 = 46.
    box.resize(400, 100);
    box.show();
    QTRY_COMPARE(labels[3]->y(), 0);
    box.resize(120, 100);
    // The resize reaches the layout through events, so the test waits for the last label to move
    // before reading the others.
    QTRY_VERIFY(labels[3]->y() > 0);
    QCOMPARE(labels[2]->pos(), QPoint(0, 26));
    QCOMPARE(layout->heightForWidth(120), 46);
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
