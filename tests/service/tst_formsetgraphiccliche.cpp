// The logo page and the logo format: bitmaps made at test time and loaded through the page,
// and the register's parameter 17 read and written through the real reader and writer over a
// pseudo-terminal to the register simulator.

#include "serviceregsim.h"

#include "formsetgraphiccliche.h"
#include "logoformat.h"
#include "servicepages.h"
#include "tgetsettings.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tsettings.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A 1-bit bitmap whose black pixels are those `black` says, with black at palette index
// `blackIndex`.
QImage bitmap(int width, int height, const std::function<bool(int, int)>& black, int blackIndex = 1)
{
    // QImage leaves a new image's pixels uninitialised, so the loops below have to set every one.
    // In a 1-bit image setPixel() takes a palette index and not a colour.
    QImage image(width, height, QImage::Format_Mono);
    const QRgb ink = qRgb(0, 0, 0);
    const QRgb paper = qRgb(255, 255, 255);
    // The same picture can be stored with black as index 0 or as index 1. The tests use this to
    // show that the page goes by colour and not by raw bit.
    image.setColorTable(blackIndex == 1 ? QVector<QRgb>{paper, ink} : QVector<QRgb>{ink, paper});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, black(x, y) ? uint(blackIndex) : uint(1 - blackIndex));
    return image;
}

// An all-white picture, for rows where only the size decides the outcome.
bool none(int, int)
{
    return false;
}
} // namespace

// Each test gets a new register simulator, page stack, reader and writer from init(), while the
// folder and the file chooser last for the whole run. Reading and writing are asynchronous, so
// readLogo() and writeLogo() wait for the page to announce itself once more. Loading a file ends
// within the button's click, so its result is checked at once.
class TestFormSetGraphicCliche : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loadedBitmap_data();
    void loadedBitmap();
    void unreadableFileKeepsRow();
    void readModeAndWriteBack_data();
    void readModeAndWriteBack();
    void loadedLogoRoundTrip();
    void shortValueReportedOnce();
    void refusedReadShowsEmptyPage();

private:
    // Returns the full path of the written file, or an empty string when the image could not be
    // saved.
    QString save(const QImage& image, const QString& name);
    void wire();
    QTableWidget* table() { return page->findChild<QTableWidget*>(QStringLiteral("tableWidget")); }
    void readLogo();
    void writeLogo();

    QTemporaryDir dir;
    // The path the file chooser answers with. It is read at the moment of the click, so a test
    // sets it just before pressing the button.
    QString chosen;
    std::unique_ptr<ServiceRegsim> rig;
    // Pages come forward only from inside a page stack.
    std::unique_ptr<TPageStack> stack;
    // The stack deletes the page, so this pointer is valid only between init() and cleanup().
    FormSetGraphicCliche* page = nullptr;
    std::unique_ptr<TGetSettings> reader;
    std::unique_ptr<TSettings> writer;
    // Codes signalled by the page itself. Errors of the exchange with the register are collected
    // apart, in rig->errors.
    QList<quint16> pageErrors;
    // Counts signalShowMe. A read or a write is over when the count has grown by one.
    int shown = 0;
};

void TestFormSetGraphicCliche::initTestCase()
{
    QVERIFY(dir.isValid());
    // The chooser is set once for all tests and replaces the file dialog. With another title or
    // filter it answers as if nothing had been chosen, so a changed dialog text fails the tests
    // that load a file.
    FormSetGraphicCliche::setFileChooser(
        [this](QWidget*, const QString& title, const QString& filter)
        {
            if (title != QStringLiteral("Открыть файл") ||
                filter != QStringLiteral("Изображения BMP (*.bmp)"))
                return QString();
            return chosen;
        });
}

void TestFormSetGraphicCliche::cleanupTestCase()
{
    // The chooser captures this object, so it must not outlive it.
    FormSetGraphicCliche::setFileChooser(nullptr);
}

void TestFormSetGraphicCliche::init()
{
    rig.reset(new ServiceRegsim);
    // start() returns an empty string on success and otherwise the text of the failure.
    const QString failure = rig->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    stack.reset(new TPageStack);
    page = new FormSetGraphicCliche;
    stack->addWidget(new QWidget);
    stack->addWidget(page);
    reader.reset(new TGetSettings);
    writer.reset(new TSettings);
    rig->join(reader.get());
    rig->join(writer.get());
    wire();
    pageErrors.clear();
    shown = 0;
    chosen.clear();
}

void TestFormSetGraphicCliche::cleanup()
{
    // The stack holds plain pointers to the reader and the writer, so it goes before them. The
    // simulator they are joined to goes last.
    stack.reset();
    page = nullptr;
    reader.reset();
    writer.reset();
    rig.reset();
}

void TestFormSetGraphicCliche::wire()
{
    // The stack's rows for the page: its registry join.
    stack->commands().getSettings = reader.get();
    // Both commands must be in place before join() below is handed the stack.
    stack->commands().settings = writer.get();
    TPageRegistry pages;
    addServicePages(pages);
    pages.entry(TPageStack::SetGraphicClichePage)->join(page, *stack);
    connect(page, qOverload<quint16>(&TBaseWidget::signalError), this,
            [this](quint16 code) { pageErrors << code; });
    connect(page, &TBaseWidget::signalShowMe, this, [this] { ++shown; });
}

QString TestFormSetGraphicCliche::save(const QImage& image, const QString& name)
{
    const QString path = dir.filePath(name);
    if (!image.save(path, "BMP"))
        return QString();
    return path;
}

void TestFormSetGraphicCliche::readLogo()
{
    // The count is taken before the request, so the wait cannot be satisfied by an earlier signal.
    const int before = shown;
    page->slotGetLogo();
    QTRY_COMPARE_WITH_TIMEOUT(shown, before + 1, ServiceRegsim::WaitMs);
}

void TestFormSetGraphicCliche::writeLogo()
{
    const int before = shown;
    page->findChild<QPushButton*>(QStringLiteral("pushButtonWrite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown, before + 1, ServiceRegsim::WaitMs);
}

void TestFormSetGraphicCliche::loadedBitmap_data()
{
    // An error of 0 means the bitmap must be accepted. For the refused rows the last two columns
    // are not looked at.
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<QByteArray>("firstRow");

    // The limits are 560 pixels, which is 70 bytes a row, and 120 rows. Each is tried at the limit
    // and one past it.
    QTest::newRow("561 px wide") << bitmap(561, 1, none) << 0x1006 << 0 << QByteArray();
    // Both sizes are wrong here, and only the width's code may come.
    QTest::newRow("561 px wide and too high: width first")
        << bitmap(561, 121, none) << 0x1006 << 0 << QByteArray();
    QTest::newRow("121 rows") << bitmap(8, 121, none) << 0x1007 << 0 << QByteArray();
    // Pixel 559 is the last one: 559 / 8 gives byte 69 and the remainder 7 gives the lowest bit,
    // hence 69 zero bytes and then 01.
    QTest::newRow("560 x 1") << bitmap(560, 1, [](int x, int) { return x == 559; }) << 0 << 70
                             << QByteArray(69, '\0') + QByteArray::fromHex("01");
    QTest::newRow("9 px: ninth pixel in bit 7")
        << bitmap(9, 2, [](int x, int) { return x == 8; }) << 0 << 2 << QByteArray::fromHex("0080");
    // Nine black pixels fill the first byte and only the top bit of the second. The seven padding
    // bits stay 0, so they print as white.
    QTest::newRow("9 px: bits past the width 0")
        << bitmap(9, 1, [](int, int) { return true; }) << 0 << 2 << QByteArray::fromHex("ff80");
    QTest::newRow("black, white, white")
        << bitmap(16, 1, [](int x, int) { return x == 0; }) << 0 << 2 << QByteArray::fromHex("8000");
    // Pixel 0 is bit 7 of the first byte (80) and pixel 9 is bit 6 of the second (40). The next
    // row expects the same bytes from the opposite palette.
    QTest::newRow("black at palette index 0") << bitmap(
                                                     16, 1, [](int x, int) { return x == 0 || x == 9; }, 0)
                                              << 0 << 2 << QByteArray::fromHex("8040");
    QTest::newRow("black at palette index 1") << bitmap(
                                                     16, 1, [](int x, int) { return x == 0 || x == 9; }, 1)
                                              << 0 << 2 << QByteArray::fromHex("8040");
    QTest::newRow("120 rows") << bitmap(8, 120, [](int, int y) { return y == 0; }) << 0 << 1
                              << QByteArray::fromHex("ff");
}

void TestFormSetGraphicCliche::loadedBitmap()
{
    QFETCH(QImage, picture);
    QFETCH(int, error);
    QFETCH(int, rowBytes);
    QFETCH(QByteArray, firstRow);

    chosen = save(picture, QStringLiteral("logo.bmp"));
    QVERIFY(!chosen.isEmpty());
    page->findChild<QPushButton*>(QStringLiteral("pushButtonOpenFile"))->click();
    if (error)
    {
        // The whole list is compared, so a second error for the same file would fail too.
        QCOMPARE(pageErrors, QList<quint16>{quint16(error)});
        QCOMPARE(table()->rowCount(), 0);
        QVERIFY(page->logos().isEmpty());
        return;
    }
    QVERIFY(pageErrors.isEmpty());
    QCOMPARE(page->logos().size(), 1);
    const TLogoImage& logo = page->logos().first();
    // The logo's width is in bytes, while the table shows the picture's own pixels: a 9-pixel
    // bitmap has width 2 here and the text 9 in the table.
    QCOMPARE(int(logo.width), rowBytes);
    QCOMPARE(int(logo.height), picture.height());
    QCOMPARE(logo.data.size(), rowBytes * picture.height());
    QCOMPARE(logo.data.left(rowBytes), firstRow);
    QCOMPARE(logo.file, chosen);
    QCOMPARE(table()->item(0, 1)->text(), QString::number(picture.width()));
    QCOMPARE(table()->item(0, 2)->text(), QString::number(picture.height()));
    QCOMPARE(table()->item(0, 3)->text(), chosen);
    QCOMPARE(table()->item(0, 4)->checkState(), Qt::Unchecked);
    auto* label = qobject_cast<QLabel*>(table()->cellWidget(0, 5));
    QVERIFY(label);
    // The picture shown is the rows as the register will print them.
    const QImage shownPicture = label->pixmap(Qt::ReturnByValue).toImage();
    // The preview covers whole bytes, so a 9-pixel picture is shown 16 pixels wide.
    QCOMPARE(shownPicture.size(), QSize(rowBytes * 8, picture.height()));
    // Only the picture's own columns are compared, and as dark or light, because the pixmap need
    // not keep the 1-bit format.
    for (int x = 0; x < picture.width(); ++x)
        QCOMPARE(qGray(shownPicture.pixel(x, 0)) < 128, qGray(picture.pixel(x, 0)) < 128);
}

void TestFormSetGraphicCliche::unreadableFileKeepsRow()
{
    // The row read from the register is what the failed load must leave alone.
    readLogo();
    const QByteArray before = page->logos().first().data;
    chosen = dir.filePath(QStringLiteral("not-a-picture.bmp"));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();
    page->findChild<QPushButton*>(QStringLiteral("pushButtonOpenFile"))->click();
    QCOMPARE(pageErrors, QList<quint16>{0x1004});
    QCOMPARE(page->logos().first().data, before);
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("Из памяти ККТ"));
}

void TestFormSetGraphicCliche::readModeAndWriteBack_data()
{
    // A stored value starts with the width in bytes, the number of rows and a mode byte, followed
    // by the rows. Bit 7 of the mode byte set means switched off: 02 02 80 is a logo 16 pixels
    // wide with 2 rows, not ticked.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<Qt::CheckState>("ticked");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("switched off") << QByteArray::fromHex("020280f00f0ff0") << Qt::Unchecked
                                  << QByteArray::fromHex("020280f00f0ff0");
    // Mode 01 comes back as 00: the page keeps only the on or off state and not the other bits of
    // that byte.
    QTest::newRow("bit 7 clear") << QByteArray::fromHex("01030181422a") << Qt::Checked
                                 << QByteArray::fromHex("01030081422a");
}

void TestFormSetGraphicCliche::readModeAndWriteBack()
{
    QFETCH(QByteArray, stored);
    QFETCH(Qt::CheckState, ticked);
    QFETCH(QByteArray, written);
    // The value is put straight into the simulator, so no write command is involved. The result 0
    // means it was taken.
    QCOMPARE(rig->sim->setParameter(17, stored), quint16(0));

    readLogo();
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("Логотип"));
    QCOMPARE(table()->item(0, 1)->text(), QString::number(quint8(stored.at(0)) * 8));
    QCOMPARE(table()->item(0, 3)->text(), QStringLiteral("Из памяти ККТ"));
    QCOMPARE(table()->item(0, 4)->text(), QStringLiteral("Включить"));
    QCOMPARE(table()->item(0, 4)->checkState(), ticked);
    QCOMPARE(table()->currentRow(), 0);

    // The log is emptied so that the check below sees nothing but this write.
    rig->sim->clearCommandLog();
    writeLogo();
    // The command carries the number 17 and the value's length, both low byte first, and then the
    // value. For the 7-byte row that is 11 00 07 00 and the 7 bytes.
    QCOMPARE(rig->sent(0x57), QList<QByteArray>{QByteArray::fromHex("1100") + char(written.size()) +
                                                char(written.size() >> 8) + written});
    QCOMPARE(rig->sim->parameter(17), written);
    QVERIFY(rig->errors.isEmpty());
}

void TestFormSetGraphicCliche::loadedLogoRoundTrip()
{
    readLogo();
    // Twenty pixels need 3 bytes a row, so with 5 rows the header written below is 03 05 and the
    // rows take 15 bytes.
    const QImage picture = bitmap(20, 5, [](int x, int y) { return (x + y) % 3 == 0; });
    chosen = save(picture, QStringLiteral("round.bmp"));
    page->findChild<QPushButton*>(QStringLiteral("pushButtonOpenFile"))->click();
    QVERIFY(pageErrors.isEmpty());
    // A loaded bitmap starts unticked. Without this the mode byte would be 80 and not 00.
    table()->item(0, 4)->setCheckState(Qt::Checked);
    const QByteArray rows = page->logos().first().data;
    writeLogo();
    QCOMPARE(rig->sim->parameter(17), QByteArray::fromHex("030500") + rows);

    readLogo();
    QCOMPARE(page->logos().size(), 1);
    QCOMPARE(page->logos().first().data, rows);
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("5"));
    QCOMPARE(table()->item(0, 4)->checkState(), Qt::Checked);
}

void TestFormSetGraphicCliche::shortValueReportedOnce()
{
    // A register answering a value shorter than its header: 2 x 2 stated, 3 row bytes.
    regsim::FaultSpec fault;
    fault.command = 0x5C;
    fault.parameter = 17;
    fault.result = 0;
    // The answer is the number 17, the length 6, the header 02 02 00 and the bytes 11 ff 00, where
    // two rows of two bytes would need four.
    fault.resultData = QByteArray::fromHex("1100060002020011ff00");
    fault.times = 1;
    rig->sim->armFault(fault);

    readLogo();
    QCOMPARE(rig->errors, QList<quint16>{0x100C});
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(page->logos().isEmpty());
    // OK with no row sends nothing.
    rig->sim->clearCommandLog();
    page->findChild<QPushButton*>(QStringLiteral("pushButtonWrite"))->click();
    // Time for a write to reach the simulator, if one were sent by mistake.
    QTest::qWait(50);
    QVERIFY(rig->sent(0x57).isEmpty());
}

void TestFormSetGraphicCliche::refusedReadShowsEmptyPage()
{
    regsim::FaultSpec fault;
    fault.command = 0x5C;
    fault.parameter = 17;
    // A register that refuses the read, unlike one that sends a damaged value, brings no error:
    // the page just opens empty.
    fault.result = 20;
    fault.times = 1;
    rig->sim->armFault(fault);
    readLogo();
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(rig->errors.isEmpty());

    // A bitmap loaded now becomes the first row.
    chosen = save(bitmap(8, 2, [](int x, int) { return x < 4; }), QStringLiteral("first.bmp"));
    page->findChild<QPushButton*>(QStringLiteral("pushButtonOpenFile"))->click();
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(page->logos().first().data, QByteArray::fromHex("f0f0"));
    writeLogo();
    // The mode byte is 80 because the loaded row was never ticked.
    QCOMPARE(rig->sim->parameter(17), QByteArray::fromHex("010280f0f0"));
}

// The test class is declared in this source file, so its generated moc code has to be included at
// the end.
QTEST_MAIN(TestFormSetGraphicCliche)
#include "tst_formsetgraphiccliche.moc"
