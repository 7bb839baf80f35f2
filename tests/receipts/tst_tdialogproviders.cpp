/*
 * Tests the supplier list editor against a real file in a temporary folder. Before each run init()
 * points the program store at a new folder and saves two suppliers there, so the tests start from
 * the same list. They then edit rows through keys, buttons and cell editors, and compare the table
 * with what a fresh store reads back, since edits must stay in the table until OK. The later tests
 * make the file damaged, unreadable or impossible to write, and check the message shown and that
 * the typed rows or the damaged bytes are kept.
 */
#include "damagedfilebox.h"
#include "dialogdriver.h"
#include "errorboxes.h"
#include "fulldisk.h"
#include "programstore.h"
#include "tdialogoperator.h"
#include "tdialogproviders.h"
#include "tproviderstore.h"
#include "unreadablefilebox.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Lets these types be used as test data columns: addColumn() and QFETCH() pass values through
// QVariant, which needs them declared.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(SpecialFiles::Kind)

namespace
{
// The second supplier has no INN on purpose, so comparing a saved list with this one also covers
// an empty field.
const QList<TProvider> kSuppliers = {{"ООО Поставка", "7707083893", "+74951234567"},
                                     {"ИП Сидоров", "", "+79001112233"}};

QTableWidget* tableOf(TDialogProviders& dialog)
{
    // Gives null if no child has this name and type. Callers use the pointer at once, so the name
    // must match the one set in the dialog.
    return dialog.findChild<QTableWidget*>(QStringLiteral("tableWidgetSelectOFD"));
}

QToolButton* deleteButtonOf(TDialogProviders& dialog)
{
    return dialog.findChild<QToolButton*>(QStringLiteral("toolButtonDelete"));
}

// Types into a cell through its own editor, as the user does, and commits with Enter.
void typeIntoCell(QTableWidget* table, int row, int column, const QString& text)
{
    // The cell must already hold an item, because item() gives null for an empty position and
    // there would be nothing to edit.
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    // The open editor is a child of the table's viewport, not of the table itself. With no other
    // editor open, the first line edit found is the right one.
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    // In a helper, a failed QVERIFY() returns only from the helper; the test is marked as failed
    // but its caller runs on.
    QVERIFY(editor);
    typeInto(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor from the event loop.
    QTRY_VERIFY(table->viewport()->findChildren<QLineEdit*>().isEmpty());
}

QList<TProvider> saved()
{
    // A new store is read from disk each time, so the result shows what was saved and not what an
    // open dialog holds.
    TProviderStore store;
    store.load(true);
    return store.list();
}
} // namespace

class TestDialogProviders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTheList();
    void keys_data();
    void keys();
    void deleteNeedsASelection();
    void cellEditors_data();
    void cellEditors();
    void okSavesForTheNextCashierDialog();
    void cancelLeavesTheFile();
    void unwritableTargetKeepsTheRows();
    void damagedListSetAsideIsTold();
    void damagedAfterReadingIsTold_data();
    void damagedAfterReadingIsTold();
    void unreadableListIsShown_data();
    void unreadableListIsShown();

private:
    // Holds the folder for one run: init() creates it and cleanup() deletes it with everything
    // inside.
    std::unique_ptr<QTemporaryDir> tmp;
};

// Qt Test calls this before each test function and again before each row of a table-driven one, so
// a row that saves or removes the file does not affect the next.
void TestDialogProviders::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    // Must come before the save below, which would otherwise go to wherever the store pointed
    // until now.
    useTemporaryProgramStore(tmp->path());
    TProviderStore store;
    store = kSuppliers;
    QVERIFY(store.save(true));
}

void TestDialogProviders::cleanup()
{
    // Destroying the QTemporaryDir removes the folder from disk. The store still points there
    // until the next init() moves it.
    tmp.reset();
}

void TestDialogProviders::opensWithTheList()
{
    // The dialog is never shown here, so the rows must already be in place once it is constructed.
    TDialogProviders dialog;
    QTableWidget* table = tableOf(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Поставщики"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("ИП Сидоров"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("7707083893"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("+79001112233"));
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(deleteButtonOf(dialog)->isEnabled());

    // Without a file: no rows, nothing to delete.
    QVERIFY(QFile::remove(TProviderStore::fileName(true)));
    // A second dialog is needed because the first one read the list before the file was removed.
    TDialogProviders empty;
    QCOMPARE(tableOf(empty)->rowCount(), 0);
    QVERIFY(!deleteButtonOf(empty)->isEnabled());
}

void TestDialogProviders::keys_data()
{
    // The rows column is the count expected after the key, starting from two: 3 means a row was
    // added, 1 that one was removed, 2 that nothing changed.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("rows");
    QTest::newRow("Ctrl+N adds") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier) << 3;
    // Adding needs Ctrl alone, so an extra Shift must block it, whereas Delete further down works
    // with or without Shift.
    QTest::newRow("Ctrl+Shift+N does not")
        << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 2;
    QTest::newRow("Alt+N does not") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::AltModifier) << 2;
    QTest::newRow("Delete removes") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Shift+Delete removes")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1;
    // A plain QDialog is rejected by Escape, and Enter can press its default button. Both would
    // end the editing here, so they have to be swallowed.
    QTest::newRow("Escape does not close") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Enter does not press OK") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 2;
}

void TestDialogProviders::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, rows);
    TDialogProviders dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    // Keys act on the table, so it needs the focus as it would have in use.
    table->setFocus();
    QTest::keyClick(table, Qt::Key(key), modifiers);
    QCOMPARE(table->rowCount(), rows);
    QVERIFY(dialog.isVisible());
    // Holds for every key, including those that add or remove a row: nothing reaches the file
    // before OK.
    QCOMPARE(saved(), kSuppliers);
    if (rows == 3)
    {
        // The new row is empty, selected, and can be deleted.
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->item(2, 0)->text(), QString());
        QVERIFY(deleteButtonOf(dialog)->isEnabled());
    }
}

void TestDialogProviders::deleteNeedsASelection()
{
    TDialogProviders dialog;
    dialog.show();
    QTableWidget* table = tableOf(dialog);
    // Clears the selection but not the current cell, so this tells the two apart: Delete must act
    // on a selected row, not merely on the current one.
    table->clearSelection();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(table->rowCount(), 2);
    // The button follows whether there are rows, not whether one is selected.
    QVERIFY(deleteButtonOf(dialog)->isEnabled());

    // Removing the last rows disables the button; a new row enables it again.
    for (int i = 0; i < 2; ++i)
    {
        // Selected anew on every pass, as the first removal makes the former row 1 the new row 0.
        table->selectRow(0);
        deleteButtonOf(dialog)->click();
    }
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!deleteButtonOf(dialog)->isEnabled());
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    QCOMPARE(table->rowCount(), 1);
    QVERIFY(deleteButtonOf(dialog)->isEnabled());
}

void TestDialogProviders::cellEditors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("name as typed") << 0 << "ООО «Ромашка» 1"
                                   << "ООО «Ромашка» 1";
    // Unwanted characters are dropped one by one and the rest is kept: "77a07-083" leaves 7707083,
    // so the typing as a whole is not refused.
    QTest::newRow("INN: digits only") << 1 << "77a07-083"
                                      << "7707083";
    QTest::newRow("INN: twelve at most") << 1 << "1234567890123"
                                         << "123456789012";
    QTest::newRow("phones: digits and plus") << 2 << "+7 (495) 1-2"
                                             << "+749512";
    // Forty digits are typed and the last two are lost.
    QTest::newRow("phones: 38 at most")
        << 2 << QString(40, QLatin1Char('1')) << QString(38, QLatin1Char('1'));
}

void TestDialogProviders::cellEditors()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TDialogProviders dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    // Emptied first, so that the result depends only on the typed text and not on the supplier
    // already in the cell.
    table->item(0, column)->setText(QString());
    typeIntoCell(table, 0, column, typed);
    QCOMPARE(table->item(0, column)->text(), kept);
}

void TestDialogProviders::okSavesForTheNextCashierDialog()
{
    {
        TDialogProviders dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget* table = tableOf(dialog);
        QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
        // The two saved suppliers are rows 0 and 1, so Ctrl+N has made row 2.
        typeIntoCell(table, 2, 0, QStringLiteral("АО Третий"));
        typeIntoCell(table, 2, 1, QStringLiteral("7700000003"));
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QList<TProvider> expected = kSuppliers;
    // The phone cell was never edited, so it has to come back as an empty string.
    expected << TProvider(QStringLiteral("АО Третий"), QStringLiteral("7700000003"), QString());
    QCOMPARE(saved(), expected);

    // Built after the editor above has gone out of scope, so the new supplier has to come from
    // what was saved. Row 2 of the editor becomes entry 2 of the list.
    TDialogOperator cashier(0x01, false, 0x04);
    auto* suppliers = cashier.findChild<QComboBox*>(QStringLiteral("comboBoxProvider"));
    QCOMPARE(suppliers->count(), 3);
    QCOMPARE(suppliers->itemText(2), QStringLiteral("АО Третий"));
}

void TestDialogProviders::cancelLeavesTheFile()
{
    // The bytes themselves are kept for comparison, so even rewriting the same list in another
    // form would be noticed. The lambda closes the file before the dialog opens.
    const QByteArray before = []
    {
        QFile file(TProviderStore::fileName(true));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    TDialogProviders dialog;
    dialog.show();
    QTableWidget* table = tableOf(dialog);
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_Delete);
    press(&dialog, QDialogButtonBox::Cancel);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QFile file(TProviderStore::fileName(true));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    TDialogProviders again;
    QCOMPARE(tableOf(again)->rowCount(), 2);
}

void TestDialogProviders::unwritableTargetKeepsTheRows()
{
    // Opened and edited while the store is still usable; only the save must meet the blocked path.
    TDialogProviders dialog;
    dialog.show();
    QTableWidget* table = tableOf(dialog);
    QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
    typeIntoCell(table, 2, 0, QStringLiteral("Не пропадёт"));
    // The store now lies under a regular file: no folder can be made there.
    QFile blocker(tmp->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file, not a folder");
    blocker.close();
    // From here fileName() gives a path under the blocker, and the expected message below is built
    // from that same path.
    useTemporaryProgramStore(tmp->filePath("blocker"));

    ErrorBoxes boxes;
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Ошибка"));
    // Which file and why, as every saver says it.
    QCOMPARE(
        boxes.boxes.first().text,
        QStringLiteral("Не удалось сохранить файл списка поставщиков «%1»: часть пути не является папкой")
            .arg(QDir::toNativeSeparators(TProviderStore::fileName(true))));
    QVERIFY(dialog.isVisible());
    // Rejected is also what a dialog reports before it has been closed at all; together with the
    // visible window it means that OK did not accept.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Не пропадёт"));
}

// A file that is no supplier list is told as the editor opens, even when it is then cancelled,
// and kept under another name; a second one does not replace the first.
void TestDialogProviders::damagedListSetAsideIsTold()
{
    // The editor is passed as a function that creates it, because it reads the list when
    // constructed and the damaged file has to be in place by then.
    checkDamagedFileKeptAside(TProviderStore::fileName(true), QStringLiteral("Файл списка поставщиков"),
                              []() { return new TDialogProviders; });
}

void TestDialogProviders::damagedAfterReadingIsTold_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("saved") << false;
    QTest::newRow("the disk is full") << true;
}

// The editor opened on a sound list, the file then replaced by bytes that are no list: OK keeps
// it aside and says so, naming the file and its new name, whether the new list is then saved or
// the disk is full.
void TestDialogProviders::damagedAfterReadingIsTold()
{
    QFETCH(bool, fullDisk);
    // Declared first so that it is destroyed last, after the dialog and the file still open on
    // that disk.
    FullDisk disk;
    if (fullDisk)
        MOUNT_FULL_DISK_OR_SKIP(disk, QFileInfo(TProviderStore::fileName(true)).absolutePath());
    // Saved again because a disk mounted on the store's folder hides what init() wrote there.
    // Without the mount this only repeats the same list.
    TProviderStore sound;
    sound = kSuppliers;
    QVERIFY(sound.save(true));
    TDialogProviders dialog;
    dialog.show();
    QCOMPARE(tableOf(dialog)->rowCount(), 2);
    const QString path = TProviderStore::fileName(true);
    // A fixed pattern instead of random bytes, so each run damages the file alike: the values stay
    // within 0 to 250 and begin 13, 151, 38.
    QByteArray garbage(512, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    {
        // The block closes the file, so all 512 bytes are written out before the disk is filled
        // and OK is pressed.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(garbage), garbage.size());
    }
    // Filled only now, since the garbage needed room of its own. What is left must be too little
    // for the new list.
    if (fullDisk)
        QVERIFY(disk.fill());

    ErrorBoxes boxes;
    press(&dialog, QDialogButtonBox::Ok);
    const QString aside = path + QStringLiteral(".bak");
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Checked on the full disk as well: setting the file aside must not lose a byte even when
    // nothing new can be written.
    QCOMPARE(kept.readAll(), garbage);
    const QString told =
        QStringLiteral("Прежний файл списка поставщиков «%1» повреждён и сохранён под именем %2")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
    QVERIFY2(boxes.texts().contains(told), qPrintable(boxes.texts()));
    if (!fullDisk)
    {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The damaged content is gone from the main name, and the list the editor held stands
        // there again.
        QCOMPARE(saved(), kSuppliers);
        return;
    }
    // One box says both: the list was not saved, and where the damaged file went.
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.boxes.first().text.contains(QStringLiteral("Недостаточно места на диске")),
             qPrintable(boxes.texts()));
    QVERIFY(dialog.isVisible());
    // After the failed save nothing may stand under the main name, neither the damaged file, now
    // moved aside, nor a partly written list.
    QVERIFY(!QFile::exists(path));
}

void TestDialogProviders::unreadableListIsShown_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    // Reading from a pipe can wait for ever and an endless device has no end of file, so the
    // editor must refuse these without trying to read them to the end.
    for (SpecialFiles::Kind kind :
         {SpecialFiles::Kind::Pipe, SpecialFiles::Kind::Folder, SpecialFiles::Kind::EndlessDevice})
        QTest::addRow("%s", SpecialFiles::name(kind)) << kind;
}

// A supplier list that is there but cannot be read is said once, naming the file and why.
void TestDialogProviders::unreadableListIsShown()
{
    QFETCH(SpecialFiles::Kind, kind);
    // The editor is again built by a function, so it is opened only once the path holds the
    // special file.
    checkUnreadableFileBox(kind, TProviderStore::fileName(true), []() { return new TDialogProviders; });
}

QTEST_MAIN(TestDialogProviders)
#include "tst_tdialogproviders.moc"
