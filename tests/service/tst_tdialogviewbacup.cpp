// The backup list dialog: its rows, deletion that keeps rows and entries paired, OK that
// writes the list and Cancel that writes nothing, and a damaged file that it never replaces.

#include "errorboxes.h"
#include "programstore.h"
#include "tbackupstore.h"
#include "tdialogviewbacup.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
// A file that cannot be opened and an empty one both give an empty array here. A case that
// compares contents therefore needs the file to have been written first, as saveThree() checks.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dates fall by 100000 seconds from one entry to the next, so the list is already newest first
// and a row's number equals the entry's index here. Number, build, settings, notes and date differ
// in all three, so a row paired with the wrong entry shows up in the comparisons.
const QList<TBackupEntry> ThreeEntries{
    TBackupEntry(QStringLiteral("Тальвир-77Ф"), "00000001", "19", "1207", "AQID", QStringLiteral("первая"),
                 1765700000),
    TBackupEntry(QStringLiteral("Тальвир-77Ф"), "00000002", "19", "1100", "BAUG", QStringLiteral("вторая"),
                 1765600000),
    TBackupEntry(QStringLiteral("Тальвир-55Ф"), "00000003", "2.1", "7", "BwgJ", QStringLiteral("третья"),
                 1765500000),
};
} // namespace

// Qt Test runs the private slots in the order of declaration, with init() before each case.
// Helpers such as saveThree() stay outside that section, or they would run as cases themselves.
class TestDialogViewBacup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void noFileShowsNoRows();
    void rowsShowTheEntriesNewestFirst();
    void deleteSecondOfThreeThenOk();
    void cancelLeavesTheFileAsItWas();
    void deleteWithoutSelectionRemovesNothing();
    void damagedFileToldAndNeverReplaced();
    void failedSaveToldAndDialogStays();

private:
    // Worked out anew at each call, because init() replaces dataDir. The name has to match the one
    // the backup store uses: the checks that no file exists would pass with a wrong name.
    QString path() const { return dataDir->path() + QStringLiteral("/Backup.dat"); }
    void saveThree();
    // This lookup and the two below go by object name. If a widget is renamed in the dialog,
    // findChild returns null and the cases crash instead of failing a comparison.
    QTableWidget* table(TDialogViewBacup& dialog) const
    {
        return dialog.findChild<QTableWidget*>("tableWidgetSelectBackup");
    }
    QToolButton* deleteButton(TDialogViewBacup& dialog) const
    {
        return dialog.findChild<QToolButton*>("toolButtonDelete");
    }
    // Picks the button by its standard role, so the label and its language do not matter.
    QPushButton* box(TDialogViewBacup& dialog, QDialogButtonBox::StandardButton which) const
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(which);
    }

    QTemporaryDir storeDir;
    // Held by pointer so that init() can swap it: reset() deletes the previous folder with
    // whatever the last case left in it.
    std::unique_ptr<QTemporaryDir> dataDir;
};

void TestDialogViewBacup::initTestCase()
{
    QVERIFY(storeDir.isValid());
    // Has to come before the first init(), which writes dFolder into the store set up here.
    useTemporaryProgramStore(storeDir.path());
}

void TestDialogViewBacup::init()
{
    dataDir.reset(new QTemporaryDir);
    QVERIFY(dataDir->isValid());
    // Set before a case builds a dialog or a TBackupStore, since both are expected to work on the
    // file in this folder.
    store().setValue(QStringLiteral("dFolder"), dataDir->path());
}

void TestDialogViewBacup::saveThree()
{
    TBackupStore backups;
    backups.setEntries(ThreeEntries);
    // A failed QVERIFY leaves this helper and marks the running case as failed, but the case
    // itself goes on after the call.
    QVERIFY(backups.save(true));
}

void TestDialogViewBacup::noFileShowsNoRows()
{
    ErrorBoxes boxes;
    TDialogViewBacup dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Просмотр"));
    QCOMPARE(dialog.size(), QSize(1027, 611));
    QCOMPARE(table(dialog)->rowCount(), 0);
    QCOMPARE(table(dialog)->columnCount(), 5);
    QVERIFY(!deleteButton(dialog)->isEnabled());
    box(dialog, QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Nothing to keep, so no file is made.
    QVERIFY(!QFile::exists(path()));
    // Counted at the end, so it covers both the opening without a file and the OK.
    QCOMPARE(boxes.count(), 0);
}

void TestDialogViewBacup::rowsShowTheEntriesNewestFirst()
{
    saveThree();
    TDialogViewBacup dialog;
    QTableWidget* rows = table(dialog);
    QCOMPARE(rows->rowCount(), 3);
    QStringList headers;
    for (int column = 0; column < 5; ++column)
        headers << rows->horizontalHeaderItem(column)->text();
    // The extra parentheses keep the commas inside the braces from being read as further arguments
    // of the macro.
    QCOMPARE(headers, (QStringList{"Дата и время РК", "Модель ККТ", "Заводской номер ККТ", "Версия ПО ККТ",
                                   "Описание РК"}));
    // In Russian whatever the system's language (the tests run under C).
    QCOMPARE(rows->item(0, 0)->text(),
             QLocale(QLocale::Russian)
                 .toString(QDateTime::fromSecsSinceEpoch(1765700000).toLocalTime(), QLocale::LongFormat));
    // The comparison above builds its expected text with QLocale too, so this one pins a literal
    // word. 1765700000 is 14 December 2025, 08:13 UTC, which is in December in every time zone.
    QVERIFY2(rows->item(0, 0)->text().contains(QStringLiteral("декабря")),
             qPrintable(rows->item(0, 0)->text()));
    QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("Тальвир-77Ф"));
    QCOMPARE(rows->item(0, 2)->text(), QStringLiteral("00000001"));
    // Version and build are joined with a dot: "19" and "1207" give "19.1207", and a version that
    // has a dot itself, "2.1" with "7", gives "2.1.7" in the last row.
    QCOMPARE(rows->item(0, 3)->text(), QStringLiteral("19.1207"));
    QCOMPARE(rows->item(0, 4)->text(), QStringLiteral("первая"));
    QCOMPARE(rows->item(2, 3)->text(), QStringLiteral("2.1.7"));
    // The dialog opens with its first row selected, which is why the Cancel case can delete
    // without selecting anything.
    QCOMPARE(rows->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(rows->selectionModel()->selectedRows().first().row(), 0);
    QVERIFY(deleteButton(dialog)->isEnabled());
    // Text typed into a cell would make the row differ from its entry.
    QVERIFY(!(rows->editTriggers() & QAbstractItemView::DoubleClicked));
}

void TestDialogViewBacup::deleteSecondOfThreeThenOk()
{
    saveThree();
    TDialogViewBacup dialog;
    // The middle row is the telling one: its removal must leave the first and the last entry, so a
    // row and an entry removed at different indexes cannot go unnoticed.
    table(dialog)->selectRow(1);
    deleteButton(dialog)->click();
    QCOMPARE(table(dialog)->rowCount(), 2);
    box(dialog, QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // A new store reads the file back, so the comparison is with what was written and not with
    // what the dialog held in memory.
    TBackupStore backups;
    QCOMPARE(backups.load(true), TBackupStore::LoadResult::Loaded);
    QCOMPARE(backups.count(), 2);
    for (int i = 0; i < 2; ++i)
    {
        // With the second entry gone, index 0 matches entry 0 of the original list and index 1
        // matches entry 2.
        const TBackupEntry& expected = ThreeEntries.at(i == 0 ? 0 : 2);
        const TBackupEntry& got = backups.entry(i);
        QCOMPARE(got.getNumber(), expected.getNumber());
        QCOMPARE(got.getName(), expected.getName());
        QCOMPARE(got.getVersion(), expected.getVersion());
        QCOMPARE(got.getBuild(), expected.getBuild());
        QCOMPARE(got.getSettings(), expected.getSettings());
        QCOMPARE(got.getNotes(), expected.getNotes());
        QCOMPARE(got.getDate(), expected.getDate());
    }
}

void TestDialogViewBacup::cancelLeavesTheFileAsItWas()
{
    saveThree();
    const QByteArray before = readFile(path());
    TDialogViewBacup dialog;
    deleteButton(dialog)->click();
    // Nothing is selected between the two clicks, so the dialog must select a row again after a
    // deletion. Otherwise this click would remove nothing and two rows would remain.
    deleteButton(dialog)->click();
    QCOMPARE(table(dialog)->rowCount(), 1);
    box(dialog, QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Rejected is 0, which is also the result of a dialog that has not been closed yet, so this
    // comparison of bytes is the stronger proof.
    QCOMPARE(readFile(path()), before);
}

void TestDialogViewBacup::deleteWithoutSelectionRemovesNothing()
{
    saveThree();
    TDialogViewBacup dialog;
    // Clearing the selection does not move the view's current cell, so deletion has to follow the
    // selection and not the current cell.
    table(dialog)->clearSelection();
    deleteButton(dialog)->click();
    QCOMPARE(table(dialog)->rowCount(), 3);
    // The button depends on whether there are rows, not on whether one is selected.
    QVERIFY(deleteButton(dialog)->isEnabled());
    box(dialog, QDialogButtonBox::Ok)->click();
    TBackupStore backups;
    QCOMPARE(backups.load(true), TBackupStore::LoadResult::Loaded);
    QCOMPARE(backups.count(), 3);
}

void TestDialogViewBacup::damagedFileToldAndNeverReplaced()
{
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The leading letters are the tag of Qt's binary JSON and what follows is no such document, so
    // the load ends as Damaged.
    file.write("qbjs and then nothing useful");
    file.close();
    // Must exist before the dialog does: the file is loaded in the dialog's constructor, and the
    // message is already counted right after it.
    ErrorBoxes boxes;
    TDialogViewBacup dialog;
    QCOMPARE(dialog.loadResult(), TBackupStore::LoadResult::Damaged);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Ошибка"));
    QVERIFY(boxes.boxes.first().text.contains(
        QStringLiteral("Файл резервных копий повреждён и сохранён под именем ") +
        QDir::toNativeSeparators(path() + ".bak")));
    QCOMPARE(table(dialog)->rowCount(), 0);
    QVERIFY(!deleteButton(dialog)->isEnabled());
    box(dialog, QDialogButtonBox::Ok)->click();
    // By now the damaged file has been moved to the .bak name, and OK with an empty list must not
    // put a new file in its place.
    QVERIFY(!QFile::exists(path()));
    QCOMPARE(readFile(path() + ".bak"), QByteArray("qbjs and then nothing useful"));
}

void TestDialogViewBacup::failedSaveToldAndDialogStays()
{
    saveThree();
    ErrorBoxes boxes;
    TDialogViewBacup dialog;
    // The other cases work on a hidden dialog. This one has to be shown, or the visibility check
    // at the end could not tell a dialog that stayed from one that closed.
    dialog.show();
    // The folder goes away while the dialog is open.
    QVERIFY(QFile::remove(path()));
    QVERIFY(dataDir->remove());
    deleteButton(dialog)->click();
    box(dialog, QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.count(), 1);
    // Only the text up to the colon and the path are compared; the reason that follows is left
    // open.
    QVERIFY2(
        boxes.boxes.first().text.contains(QStringLiteral("Не удалось сохранить файл резервных копий «%1»: ")
                                              .arg(QDir::toNativeSeparators(path()))),
        qPrintable(boxes.texts()));
    // The dialog stays after a failed save, so the user's changes to the list are not lost with
    // it.
    QVERIFY(dialog.isVisible());
}

// Makes the QApplication that the widgets need. The moc file is included below because the class
// with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestDialogViewBacup)
#include "tst_tdialogviewbacup.moc"
