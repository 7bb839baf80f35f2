// Both programs in Russian whatever the system's locale (the suite runs under C): once the Russian
// interface is installed, Qt's own widgets write dates and numbers the Russian way, and so do the
// file dialogs, whose list Qt would otherwise date by the system's locale («15 Dec 2026 21:26»).

#include "trussianui.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

class TestRussianUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void qtWidgetsWriteRussian_data();
    void qtWidgetsWriteRussian();
    void fileDialogListsRussianDates_data();
    void fileDialogListsRussianDates();

private:
    QTemporaryDir tmp;
};

namespace
{
const QDateTime Modified(QDate(2026, 12, 15), QTime(21, 26));

// The text of a column of the file's row in the dialog's detail view, once the folder is read.
QString listed(QFileDialog& dialog, const QString& file, int column)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return QStringLiteral("no detail view");
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        if (model->index(row, 0, root).data().toString() == file)
            return model->index(row, column, root).data().toString();
    return QString();
}
} // namespace

void TestRussianUi::initTestCase()
{
    // The system says C: nothing Russian comes from it.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    QVERIFY(tmp.isValid());
    TRussianUi::install(*qApp);
}

void TestRussianUi::qtWidgetsWriteRussian_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the default locale") << "locale"
                                        << "ru_RU";
    QTest::newRow("a date and time edit") << "datetime"
                                          << "15.12.2026 21:26";
    QTest::newRow("a calendar's month") << "calendar"
                                        << "декабрь";
    QTest::newRow("a number box") << "spin" << QStringLiteral("1\u00A0234\u00A0567");
}

// Widgets made after the installation, as every page is.
void TestRussianUi::qtWidgetsWriteRussian()
{
    QFETCH(QString, widget);
    QFETCH(QString, expected);
    QString shown;
    if (widget == QLatin1String("locale"))
    {
        shown = QLocale().name();
    }
    else if (widget == QLatin1String("datetime"))
    {
        QDateTimeEdit edit(Modified);
        shown = edit.text();
    }
    else if (widget == QLatin1String("calendar"))
    {
        QCalendarWidget calendar;
        calendar.setSelectedDate(Modified.date());
        calendar.show();
        auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        shown = month->text();
    }
    else
    {
        QSpinBox spin;
        spin.setRange(0, 9999999);
        spin.setGroupSeparatorShown(true);
        spin.setValue(1234567);
        shown = spin.text();
    }
    QCOMPARE(shown, expected);
}

void TestRussianUi::fileDialogListsRussianDates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("small") << "чек.txt" << 804 << "804 байт";
    QTest::newRow("kilobytes") << "лого.bmp" << 1536 << "1,5 КБ";
    QTest::newRow("megabytes") << "архив.bin" << 3 * 1048576 + 1 << "3,0 МБ";
}

void TestRussianUi::fileDialogListsRussianDates()
{
    QFETCH(QString, file);
    QFETCH(int, bytes);
    QFETCH(QString, size);
    QFile f(tmp.filePath(file));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(bytes));
    QVERIFY(f.setFileTime(Modified, QFileDevice::FileModificationTime));
    f.close();

    // The dialog as the pages make it, shown with its list in detail.
    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), tmp.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QTRY_COMPARE(listed(dialog, file, 3), QStringLiteral("15.12.2026 21:26"));
    QCOMPARE(listed(dialog, file, 1), size);
    // Both columns wide enough for their texts, which the view would otherwise cut short.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int column : {1, 3})
        QVERIFY2(view->header()->sectionSize(column) >=
                     view->fontMetrics().horizontalAdvance(listed(dialog, file, column)) + margins,
                 qPrintable(listed(dialog, file, column)));
    // Folders have no size, as before.
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("папка")));
    QTRY_VERIFY(!listed(dialog, QStringLiteral("папка"), 3).isEmpty());
    QCOMPARE(listed(dialog, QStringLiteral("папка"), 1), QString());
}

QTEST_MAIN(TestRussianUi)
#include "tst_trussianui.moc"
