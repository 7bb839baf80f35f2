// The loading animation painted under the items of a table or text view.
#include "qanimatedplaintextedit.h"
#include "qanimatedtablewidget.h"
#include "tsbackgroundanimation.h"
#include "tsmovie.h"

#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

// Compares pictures of the animated views to see where the loading frame is drawn. Most slots grab
// the viewport off screen and count strongly coloured pixels, which come from the frame because
// the other content is white, black or grey. The last slot shows a real window, lets the movie run
// through a scroll, and compares the screen with a fresh full painting. TsBackgroundAnimation and
// TsMovie are also tried directly, with a missing file, with no movie and for their signals.
class TestAnimatedViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void freshViewPaintsLikeItsBase();
    void startedFrameIsCentred_data();
    void startedFrameIsCentred();
    void itemsArePaintedOverTheFrame();
    void textViewShowsFrame();
    void unreadableMovieDrawsNothing();
    void stopWithoutMovieDoesNothing();
    void movieAnnouncesFrames();
    void windowShowsTheCurrentFrame_data();
    void windowShowsTheCurrentFrame();

private:
    static QImage grabViewport(QAbstractScrollArea& view)
    {
        // grab paints the viewport into a pixmap even when the view is not shown. The fixed format
        // lets images from different sources be compared pixel by pixel.
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static void fillTable(QTableWidget& table)
    {
        table.setRowCount(2);
        table.setColumnCount(2);
        // The table takes ownership of its items, so nothing here deletes them.
        table.setItem(0, 0, new QTableWidgetItem("Поставщик"));
        table.setItem(1, 1, new QTableWidgetItem("7700000000"));
    }
    // The spinner's frames are white with coloured bars; the viewport background is the base colour.
    static int colouredPixels(const QImage& image, const QRect& area)
    {
        int n = 0;
        // QRect's bottom and right are the last row and column inside it, hence <= and not <.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                // Saturation runs from 0 to 255 and is 0 for white, grey and black, so plain text,
                // grid and background do not count.
                if (c.saturation() > 60)
                    ++n;
            }
        return n;
    }
};

void TestAnimatedViews::initTestCase()
{
    // Resources linked from a static library have to be registered by hand before a ":/nakopa/"
    // path can be opened.
    Q_INIT_RESOURCE(nakopa);
}

void TestAnimatedViews::freshViewPaintsLikeItsBase()
{
    QAnimatedTableWidget animated;
    QTableWidget plain;
    // Both tables get the same cells and size, so a difference in the pictures can come only from
    // the animated class.
    for (QTableWidget* t : {static_cast<QTableWidget*>(&animated), &plain})
    {
        fillTable(*t);
        t->resize(300, 200);
    }
    // The movie is there from construction but stays unseen until start, so a new view has to look
    // exactly like a plain table.
    QVERIFY(animated.movie());
    QVERIFY(!animated.isAnimationVisible());
    QCOMPARE(grabViewport(animated), grabViewport(plain));
}

void TestAnimatedViews::startedFrameIsCentred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("300x200") << QSize(300, 200);
    QTest::newRow("resized 500x400") << QSize(500, 400);
}

void TestAnimatedViews::startedFrameIsCentred()
{
    QFETCH(QSize, size);
    QAnimatedTableWidget view;
    view.resize(300, 200);
    view.start();
    // Resizing after start shows that the place of the frame follows the viewport and is not fixed
    // when the animation starts.
    view.resize(size);
    QVERIFY(view.isAnimationVisible());
    const QImage image = grabViewport(view);
    // The frame's size is read from the movie, so another picture size needs no change here. An
    // empty size would make the pixel counts meaningless.
    const QSize frame = view.movie()->currentPixmap().size();
    QVERIFY(!frame.isEmpty());
    QRect expected(QPoint(), frame);
    expected.moveCenter(view.viewport()->rect().center());
    QVERIFY(colouredPixels(image, expected) > 20);
    // Nothing outside the frame.
    const QRect all = image.rect();
    // The expected square lies within the image, so equal counts mean that no coloured pixel falls
    // outside it.
    QCOMPARE(colouredPixels(image, all), colouredPixels(image, expected));
}

void TestAnimatedViews::itemsArePaintedOverTheFrame()
{
    QAnimatedTableWidget view;
    view.resize(300, 200);
    view.setRowCount(20);
    view.setColumnCount(3);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 3; ++c)
        {
            auto* item = new QTableWidgetItem;
            // A background brush makes the cell opaque. Black has saturation 0, so the cells add
            // nothing to the count themselves.
            item->setBackground(Qt::black);
            view.setItem(r, c, item);
        }
    view.start();
    // Black cells cover the viewport, so no coloured pixel of the frame shows through.
    const QImage image = grabViewport(view);
    QCOMPARE(colouredPixels(image, image.rect()), 0);
}

void TestAnimatedViews::textViewShowsFrame()
{
    QAnimatedPlainTextEdit view;
    view.resize(300, 200);
    QImage image = grabViewport(view);
    QCOMPARE(colouredPixels(image, image.rect()), 0);
    // The qualified name picks the animation's own show. QWidget has a show and a hide too, and
    // those act on the whole widget.
    view.TsBackgroundAnimation::show();
    image = grabViewport(view);
    QVERIFY(colouredPixels(image, image.rect()) > 20);
    view.TsBackgroundAnimation::hide();
    image = grabViewport(view);
    QCOMPARE(colouredPixels(image, image.rect()), 0);
}

void TestAnimatedViews::unreadableMovieDrawsNothing()
{
    QWidget target;
    target.resize(100, 100);
    TsBackgroundAnimation animation(&target);
    animation.setMovie(":/nakopa/no-such.gif");
    animation.start();
    // The animation counts as visible although its file cannot be read, so paint is reached with a
    // null pixmap and has to cope with it.
    QVERIFY(animation.isAnimationVisible());
    QPaintEvent event(target.rect());
    animation.paint(&event); // nothing to draw, nothing fails
    QVERIFY(animation.movie()->currentPixmap().isNull());
}

void TestAnimatedViews::stopWithoutMovieDoesNothing()
{
    QWidget target;
    TsBackgroundAnimation animation(&target);
    // Both orders are tried without a movie: stop before any start, then start, which must leave
    // the animation invisible.
    animation.stop();
    animation.start();
    QVERIFY(!animation.movie());
    QVERIFY(!animation.isAnimationVisible());
}

void TestAnimatedViews::movieAnnouncesFrames()
{
    TsMovie movie(":/nakopa/loading.gif");
    // The empty qOverload picks the frameChanged that takes no arguments.
    QSignalSpy frames(&movie, qOverload<>(&TsMovie::frameChanged));
    movie.start();
    // A second signal shows that the movie goes on by itself after its first frame.
    QTRY_VERIFY(frames.count() >= 2);
    QCOMPARE(movie.frameCount(), 12);
}

void TestAnimatedViews::windowShowsTheCurrentFrame_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<int>("scroll");
    QTest::newRow("text view") << false << 0;
    QTest::newRow("text view, scrolled") << false << 3;
    QTest::newRow("table") << true << 0;
    QTest::newRow("table, scrolled") << true << 3;
}

// A new frame paints only the frame's square again, and a scroll moves what the window holds, the
// frame with it: what the window shows is still the view as it paints itself whole, the current
// frame in the middle and no other.
void TestAnimatedViews::windowShowsTheCurrentFrame()
{
    // The scroll value counts text lines in the text view and, in Qt's default mode, rows in the
    // table.
    QFETCH(bool, table);
    QFETCH(int, scroll);
    std::unique_ptr<QAbstractScrollArea> view;
    // A second pointer to the same object through its other base class. Only the unique_ptr owns
    // it.
    TsBackgroundAnimation* animation = nullptr;
    if (table)
    {
        auto* t = new QAnimatedTableWidget;
        // With 200 rows, as with 200 text lines, the content is far taller than the view, so the
        // scroll bar can reach 3.
        t->setRowCount(200);
        t->setColumnCount(2);
        animation = t;
        view.reset(t);
    }
    else
    {
        auto* t = new QAnimatedPlainTextEdit;
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("строка %1").arg(i);
        t->setPlainText(lines.join(QLatin1Char('\n')));
        // No blinking cursor to tell the window from the fresh picture.
        t->setReadOnly(true);
        animation = t;
        view.reset(t);
    }
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    animation->start();
    QSignalSpy frames(animation->movie(), qOverload<>(&TsMovie::frameChanged));
    // The window must already hold a painted frame before the scroll, otherwise there would be no
    // old frame for the scroll to carry along.
    QVERIFY(frames.wait());
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(scroll);
    // Two frames more, then the movie held so that the window is painted with the last of them.
    QVERIFY(frames.wait());
    QVERIFY(frames.wait());
    // With the movie held, the window and the fresh grab below show the same frame. processEvents
    // then carries out the repaint still pending for it.
    animation->movie()->setPaused(true);
    QCoreApplication::processEvents();
    const QImage window =
        view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    // The screen grab covers the whole view with its border and headers, so the viewport's place
    // is mapped into it before the two are compared.
    const QRect area(view->viewport()->mapTo(view.get(), QPoint()), view->viewport()->size());
    const QImage fresh = grabViewport(*view);
    // Two empty pictures would be equal as well, so the frame is first proved to be there.
    QVERIFY(colouredPixels(fresh, fresh.rect()) > 20);
    QCOMPARE(window.copy(area), fresh);
}

QTEST_MAIN(TestAnimatedViews)
#include "tst_animatedviews.moc"
