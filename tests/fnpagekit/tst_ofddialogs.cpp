/*
 * Drives the dialogs that list ОФД operators, both the ones that choose a row and the settings
 * dialog that edits them, and compares what they show and return with what ends up on disk. Before
 * each test the data folder and the QSettings store are pointed at a fresh temporary folder, and a
 * directory of three operators is saved there. Tests find widgets by object name, act through
 * keys, clicks or cell texts, and read the result back from the file and the store rather than
 * from the dialog. The later tests put obstacles in the way, such as a full disk, a folder in a
 * file's place or a damaged file, and check the message and that earlier data survives. An
 * ErrorBoxes object must exist before the dialog has anything to report, and the question hook of
 * SetupDialog is shared by all its instances.
 */
#include "damagedfilebox.h"
#include "dialogdriver.h"
#include "errorboxes.h"
#include "fulldisk.h"
#include "nakopawizard.h"
#include "ofddialog.h"
#include "ofddialogregistration.h"
#include "ofddialogsend.h"
#include "setupdialog.h"
#include "tofdlist.h"
#include "twindowmenu.h"
#include "unreadablefilebox.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Lets these types travel through the data tables as QVariant. The declarations must come before
// the addColumn and QFETCH calls that use the types.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(SpecialFiles::Kind)

namespace
{
// Builds an entry in one expression, for the constant list below and for the expected results.
TOfdEntry entry(const QString& name, const QString& id, const QString& address, quint16 port)
{
    TOfdEntry e;
    e.setName(name);
    e.setId(id);
    e.setAddress(address);
    e.setPort(port);
    return e;
}

// Rows 0 and 2 are equal, so a load or save that dropped duplicates or changed the order would be
// noticed. Row 1 differs in every field, which lets a test tell a picked row from row 0, the one
// selected by default.
const QList<TOfdEntry> kOperators = {entry("ОФД Север", "7700000017", "ofd-north.example.test", 7777),
                                     entry("ОФД Юг", "7700000024", "ofd-south.example.test", 7001),
                                     entry("ОФД Север", "7700000017", "ofd-north.example.test", 7777)};

// The lookup goes by object name, the same in the choice and settings dialogs. findChild returns
// null when nothing matches, so renaming the widget means changing this helper too.
QTableWidget* tableOf(QDialog& dialog)
{
    return dialog.findChild<QTableWidget*>(QStringLiteral("tableWidgetSelectOFD"));
}

QToolButton* deleteButtonOf(QDialog& dialog)
{
    return dialog.findChild<QToolButton*>(QStringLiteral("toolButtonDelete"));
}

QPushButton* okOf(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Columns are hidden, not removed. Their indexes therefore stay the same in every dialog: 0 name,
// 1 ИНН, 2 address, 3 port.
QStringList visibleHeaders(QTableWidget* table)
{
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        if (!table->isColumnHidden(column))
            headers << table->horizontalHeaderItem(column)->text();
    return headers;
}

// Reads the file again into a list of its own, so the result is what is on disk and not what a
// dialog holds in memory.
QList<TOfdEntry> saved()
{
    TOfdList list;
    list.load();
    return list.entries();
}

// Opens the store under the path set in init. QSettings cannot be copied, so returning it by value
// relies on C++17 constructing it directly in the caller.
QSettings nakopaStore()
{
    return QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
}

// Opens the cell's own editor, types into it as the user does and commits with Enter.
QString typeIntoCell(QTableWidget* table, int row, int column, const QString& text)
{
    // editItem opens the editor directly, whatever the table's edit triggers are. The editor is
    // then found as a QLineEdit child of the viewport. Failures come back as a text, so the
    // caller's QCOMPARE prints the reason next to the expected value.
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    if (!editor)
        return QStringLiteral("no editor");
    typeInto(editor, text);
    // Read before Enter, because the editor is gone once the delegate has committed. This is the
    // text that was let through, which may be shorter than what was typed.
    const QString shown = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor from the event loop.
    if (!QTest::qWaitFor([table] { return table->viewport()->findChildren<QLineEdit*>().isEmpty(); }))
        return QStringLiteral("editor still open");
    return shown;
}
} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every row starts
// with the same three operators and an empty settings store.
class TestOfdDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void choiceColumns_data();
    void choiceColumns();
    void doubleClickReturnsItsRow();
    void okNeedsASelectedRow();
    void setupShowsTheDirectory();
    void setupKeys_data();
    void setupKeys();
    void deleteNeedsARow();
    void portEditor_data();
    void portEditor();
    void okSavesRowsAndDateSync();
    void blankRowIsRefused_data();
    void blankRowIsRefused();
    void partlyFilledRowIsSaved_data();
    void partlyFilledRowIsSaved();
    void cancelWritesNothing();
    void unwritableFolderKeepsTheDialogOpen();
    void dateSyncOnAFullDisk_data();
    void dateSyncOnAFullDisk();
    void settingsFileIsAFolder();
    void unloadableFileReplacedOnlyWhenAgreed();
    void damagedFileToldAndKeptAside_data();
    void damagedFileToldAndKeptAside();
    void windowMenuOpensTheSettings();
    void unreadableFileIsShown_data();
    void unreadableFileIsShown();

private:
    // Holds the data and config folders of the current test. Resetting it deletes them with
    // everything the test wrote.
    std::unique_ptr<QTemporaryDir> tmp;
};

void TestOfdDialogs::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    // Must be set before the directory's file name is first asked for in a test, because that name
    // has to lie under this folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->filePath("data")));
    // Affects only QSettings objects created afterwards, so it has to come before any dialog or
    // nakopaStore call.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp->filePath("config"));
    TOfdList list;
    for (const TOfdEntry& e : kOperators)
        list.append(e);
    // Writes the starting file through the same class the dialogs use, which also creates the data
    // folder.
    QVERIFY(list.save());
    SetupDialog::setQuestion(nullptr);
}

void TestOfdDialogs::cleanup()
{
    // A question installed by a test captures that test's local variables by reference, so it must
    // not stay installed after the test has returned.
    SetupDialog::setQuestion(nullptr);
    tmp.reset();
}

// Each row names a dialog class by number, 0 for the base class, 1 for registration and 2 for
// sending, with the headers it leaves visible.
void TestOfdDialogs::choiceColumns_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("all") << 0 << QStringList{"ОФД", "ИНН", "Адрес", "Порт"};
    QTest::newRow("registration") << 1 << QStringList{"ОФД", "ИНН"};
    QTest::newRow("send") << 2 << QStringList{"ОФД", "Адрес", "Порт"};
}

void TestOfdDialogs::choiceColumns()
{
    QFETCH(int, variant);
    QFETCH(QStringList, headers);
    std::unique_ptr<OFDDialog> dialog;
    if (variant == 0)
        dialog.reset(new OFDDialog);
    else if (variant == 1)
        dialog.reset(new OFDDialogRegistration);
    else
        dialog.reset(new OFDDialogSend);
    QTableWidget* table = tableOf(*dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("ОФД"));
    QCOMPARE(visibleHeaders(table), headers);
    QCOMPARE(table->rowCount(), 3);
    // Address and port are read from the cells even where the registration dialog hides their
    // columns: a hidden column is still filled.
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("ofd-south.example.test"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("7001"));
    // The choice dialogs are for picking only, so no click or key may open a cell editor.
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Row 0 chosen from the start.
    QCOMPARE(dialog->name(), QStringLiteral("ОФД Север"));
    QCOMPARE(dialog->inn(), QStringLiteral("7700000017"));
    QCOMPARE(dialog->address(), QStringLiteral("ofd-north.example.test"));
    QCOMPARE(dialog->port(), quint16(7777));
}

void TestOfdDialogs::doubleClickReturnsItsRow()
{
    OFDDialogSend send;
    send.show();
    // The cell's position is known only once the window is laid out, hence the wait before
    // visualRect.
    QVERIFY(QTest::qWaitForWindowExposed(&send));
    QTableWidget* table = tableOf(send);
    // Row 1 is used because row 0 is chosen at the start; getting row 1's values back shows that
    // the double click did the choosing.
    const QPoint cell = table->visualRect(table->model()->index(1, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    // Acceptance is awaited rather than checked at once, so it may also arrive through the event
    // loop.
    QTRY_VERIFY(!send.isVisible());
    QCOMPARE(send.result(), int(QDialog::Accepted));
    QCOMPARE(send.address(), QStringLiteral("ofd-south.example.test"));
    QCOMPARE(send.port(), quint16(7001));

    OFDDialogRegistration registration;
    registration.show();
    QVERIFY(QTest::qWaitForWindowExposed(&registration));
    table = tableOf(registration);
    // Column 1 is one of the two this variant shows. A column it hides would have no area to
    // click.
    const QPoint first = table->visualRect(table->model()->index(1, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTRY_VERIFY(!registration.isVisible());
    QCOMPARE(registration.result(), int(QDialog::Accepted));
    QCOMPARE(registration.name(), QStringLiteral("ОФД Юг"));
    QCOMPARE(registration.inn(), QStringLiteral("7700000024"));
}

void TestOfdDialogs::okNeedsASelectedRow()
{
    OFDDialog dialog;
    QVERIFY(okOf(dialog)->isEnabled());
    // With no row selected OK is disabled, and the getters fall back to an empty string and port 0
    // instead of a stale row.
    tableOf(dialog)->clearSelection();
    QVERIFY(!okOf(dialog)->isEnabled());
    QCOMPARE(dialog.name(), QString());
    QCOMPARE(dialog.port(), quint16(0));

    // No file: no rows, nothing to choose.
    QVERIFY(QFile::remove(TOfdList::fileName()));
    OFDDialog empty;
    QCOMPARE(tableOf(empty)->rowCount(), 0);
    QVERIFY(!okOf(empty)->isEnabled());
    QCOMPARE(empty.address(), QString());
}

void TestOfdDialogs::setupShowsTheDirectory()
{
    SetupDialog dialog;
    QTableWidget* table = tableOf(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки"));
    QCOMPARE(visibleHeaders(table), (QStringList{"ОФД", "ИНН", "Адрес", "Порт"}));
    // The row numbers must be visible, because the message about a blank row refers to the row by
    // that number.
    QVERIFY(!table->verticalHeader()->isHidden());
    QCOMPARE(table->rowCount(), 3);
    // The third row repeats the first and is shown all the same.
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("ОФД Север"));
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(deleteButtonOf(dialog)->isEnabled());
    // "dateSync" missing: checked.
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->isChecked());
}

// The last column is the number of rows expected after the key, starting from three. Only the
// exact Ctrl+N adds a row; with Shift held as well it does nothing.
void TestOfdDialogs::setupKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("rows");
    QTest::newRow("Ctrl+N adds") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier) << 4;
    QTest::newRow("Ctrl+Shift+N does not")
        << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 3;
    QTest::newRow("Delete removes") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Escape does not close") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << 3;
    QTest::newRow("Enter does not press OK") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 3;
}

void TestOfdDialogs::setupKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, rows);
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    // The key goes to the table, which is where a user's focus would be while working on the rows.
    table->setFocus();
    QTest::keyClick(table, Qt::Key(key), modifiers);
    QCOMPARE(table->rowCount(), rows);
    QVERIFY(dialog.isVisible());
    // Rejected is also the value of a dialog that has not finished yet, so together with the
    // visibility check it means that nothing was accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Enter on the check box does not accept either.
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"));
    QTest::keyClick(check, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Adding or deleting a row changes only the table on screen. The file is left alone until OK.
    QCOMPARE(saved(), kOperators);
}

void TestOfdDialogs::deleteNeedsARow()
{
    SetupDialog dialog;
    QTableWidget* table = tableOf(dialog);
    QToolButton* remove = deleteButtonOf(dialog);
    // No row selected: nothing to remove, and the button says so.
    table->clearSelection();
    QVERIFY(!remove->isEnabled());
    // The shortcut is tried as well as the button, since it could reach the removal by another way
    // than a click.
    QTest::keyClick(&dialog, Qt::Key_Delete);
    QCOMPARE(table->rowCount(), 3);

    for (int i = 0; i < 3; ++i)
    {
        // The selection is made anew on each pass, so the test does not depend on which row is
        // selected after a removal. Three passes bring the table from three rows to none.
        table->selectRow(0);
        QVERIFY(remove->isEnabled());
        remove->click();
    }
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!remove->isEnabled());
    // A new row in an empty table becomes the current one, which enables the delete button again.
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(remove->isEnabled());
}

// The editor judges each keystroke and drops the one that would make the text invalid. For "65536"
// it takes 6, 5, 5, 3 and refuses the last 6, since 65536 exceeds 65535, leaving 6553. Letters and
// the minus sign are dropped the same way, so "44a3" becomes 443.
void TestOfdDialogs::portEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint16>("port");
    QTest::newRow("in range") << "65535"
                              << "65535" << quint16(65535);
    QTest::newRow("above 65535") << "65536"
                                 << "6553" << quint16(6553);
    QTest::newRow("letters") << "44a3"
                             << "443" << quint16(443);
    QTest::newRow("sign") << "-1"
                          << "1" << quint16(1);
}

void TestOfdDialogs::portEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(quint16, port);
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    // The text is checked in three places: in the open editor, in the cell after the commit, and
    // as a number in the saved file.
    QCOMPARE(typeIntoCell(table, 1, 3, typed), shown);
    QCOMPARE(table->item(1, 3)->text(), shown);
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(saved().at(1).port(), port);
}

void TestOfdDialogs::okSavesRowsAndDateSync()
{
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    // Two new rows, at indexes 3 and 4. The second is filled in below while the first stays empty.
    QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(typeIntoCell(table, 4, 0, QStringLiteral("ОФД Я")), QStringLiteral("ОФД Я"));
    // The ИНН editor takes digits only, so the trailing x is dropped.
    QCOMPARE(typeIntoCell(table, 4, 1, QStringLiteral("7605016030x")), QStringLiteral("7605016030"));
    // A port cell that holds no number (written by other means) is saved as 0.
    table->item(4, 3)->setText(QStringLiteral("порт"));
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->setChecked(false);
    // The empty row 4 goes first: an all-blank row is refused (blankRowIsRefused).
    table->setCurrentCell(3, 0);
    // Index 3 is the row the user sees as number 4. Once it is removed, the filled row moves up
    // from index 4 to index 3.
    deleteButtonOf(dialog)->click();
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QList<TOfdEntry> expected = kOperators;
    // The address was never filled and is saved empty; the port cell holding a word is saved as 0.
    expected << entry("ОФД Я", "7605016030", "", 0);
    QCOMPARE(saved(), expected);
    QCOMPARE(nakopaStore().value("dateSync"), QVariant(false));

    // A dialog opened afterwards must show the saved state: the box unchecked, and four rows, the
    // original three plus the new one.
    SetupDialog again;
    QVERIFY(!again.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->isChecked());
    QCOMPARE(tableOf(again)->rowCount(), 4);
}

// «Создать» and OK with the new row left empty (or only blanks typed into it): refused with the
// row's number and what to do, the dialog stays open with that row chosen, and neither the file
// nor "dateSync" is written. Filled, or deleted, the next OK saves.
void TestOfdDialogs::blankRowIsRefused_data()
{
    QTest::addColumn<QString>("typed");  // into the new row's name cell, before the first OK
    QTest::addColumn<QString>("mended"); // "fill" or "delete"
    QTest::newRow("left empty, then filled") << QString() << "fill";
    QTest::newRow("blanks only, then deleted") << "   "
                                               << "delete";
}

void TestOfdDialogs::blankRowIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, mended);
    ErrorBoxes boxes;
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = tableOf(dialog);
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    if (!typed.isEmpty())
        table->item(3, 0)->setText(typed);
    // The current cell is moved away from the new row, so finding row 3 current after the refusal
    // shows that the dialog went there itself.
    table->setCurrentCell(0, 0);
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->setChecked(false);
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.count(), 1);
    // The message counts rows from one, so index 3 is reported as row 4, the number in the
    // vertical header.
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("Строка 4 таблицы ОФД пуста. Заполните в ней название, ИНН, адрес и порт ОФД "
                            "или удалите её (Del)."));
    QCOMPARE(boxes.boxes.first().owner, static_cast<QObject*>(&dialog));
    QVERIFY(dialog.isVisible());
    QCOMPARE(table->currentRow(), 3);
    // The refusal comes before anything is written, so the unchecked box has not reached the store
    // either.
    QCOMPARE(saved(), kOperators);
    QVERIFY(!nakopaStore().contains("dateSync"));

    QList<TOfdEntry> expected = kOperators;
    // Either remedy must be enough. Deleting needs no new selection, because the refusal has
    // already made the blank row current.
    if (mended == QLatin1String("fill"))
    {
        table->item(3, 0)->setText(QStringLiteral("ОФД Я"));
        // A name alone is enough for a row to be accepted.
        expected << entry("ОФД Я", "", "", 0);
    }
    else
        deleteButtonOf(dialog)->click();
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Still the one box from the first attempt: the second OK went through without a message.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(saved(), expected);
    QCOMPARE(nakopaStore().value("dateSync"), QVariant(false));
}

void TestOfdDialogs::partlyFilledRowIsSaved_data()
{
    // The port has its own column because it is compared as a number: an empty port cell is saved
    // as 0.
    QTest::addColumn<QStringList>("cells"); // the new row's name, INN, address and port
    QTest::addColumn<quint16>("port");
    QTest::newRow("all but the name")
        << QStringList{"", "7605016030", "ofd.example.test", "7790"} << quint16(7790);
    QTest::newRow("the address alone") << QStringList{"", "", "ofd.example.test", ""} << quint16(0);
    QTest::newRow("the port alone") << QStringList{"", "", "", "21101"} << quint16(21101);
}

// Only a row with nothing in it is refused: one with any cell filled, the name among the empty
// ones, is saved at the first OK as it stands.
void TestOfdDialogs::partlyFilledRowIsSaved()
{
    QFETCH(QStringList, cells);
    QFETCH(quint16, port);
    ErrorBoxes boxes;
    SetupDialog dialog;
    // The dialog is not shown in this test; OK is pressed on the hidden dialog and its result is
    // read afterwards.
    QTableWidget* table = tableOf(dialog);
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    for (int column = 0; column < 4; ++column)
        table->item(3, column)->setText(cells.at(column));
    press(&dialog, QDialogButtonBox::Ok);
    // On failure the texts of the unexpected boxes are printed, which tells why the row was
    // refused.
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QList<TOfdEntry> expected = kOperators;
    expected << entry(cells.at(0), cells.at(1), cells.at(2), port);
    QCOMPARE(saved(), expected);
}

// Both kinds of change are made, a new row and the check box, and neither may reach the disk. The
// row is left blank, which a cancel does not complain about.
void TestOfdDialogs::cancelWritesNothing()
{
    SetupDialog dialog;
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->setChecked(false);
    press(&dialog, QDialogButtonBox::Cancel);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(saved(), kOperators);
    QVERIFY(!nakopaStore().contains("dateSync"));
}

void TestOfdDialogs::unwritableFolderKeepsTheDialogOpen()
{
    ErrorBoxes boxes;
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    // The new row gets a name so that OK passes the blank row check and goes on to the saving.
    tableOf(dialog)->item(3, 0)->setText(QStringLiteral("ОФД Я"));
    // The data folder's place taken by a regular file: nothing can be made there, root or not.
    QVERIFY(QDir(tmp->filePath("data")).removeRecursively());
    // The file takes the exact name of the data folder, so the path to the directory file runs
    // through something that is not a folder.
    QFile blocker(tmp->filePath("data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("Не удалось сохранить файл справочника ОФД «%1»: часть пути не является папкой")
                 .arg(QDir::toNativeSeparators(TOfdList::fileName())));
    QCOMPARE(boxes.boxes.first().owner, static_cast<QObject*>(&dialog));
    QVERIFY(dialog.isVisible());
    // The unsaved row is still on screen, so the user loses nothing and can press OK again.
    QCOMPARE(tableOf(dialog)->rowCount(), 4);

    // Once the folder can be made, the same OK saves the rows on screen.
    QVERIFY(QFile::remove(tmp->filePath("data")));
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(saved().size(), 4);
    // No second box: the repeated save succeeded silently.
    QCOMPARE(boxes.count(), 1);
}

void TestOfdDialogs::dateSyncOnAFullDisk_data()
{
    // Both rows start with the same failed save and differ in how the user leaves the dialog.
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled after the failed save") << true;
    QTest::newRow("saved by OK once there is room") << false;
}

// The failed save is told, the dialog keeps the change; a cancel leaves the store as it was
// before the dialog opened, now and after the disk has room again.
void TestOfdDialogs::dateSyncOnAFullDisk()
{
    QFETCH(bool, cancel);
    // The small file system is mounted over the folder that holds the store, so it fills up
    // without touching the real disk. Where mounting is not possible the test is skipped, not
    // failed.
    const QString folder = tmp->filePath("config/Quorvane");
    FullDisk disk;
    QString why;
    if (!disk.mount(folder, why))
        QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + why));
    {
        // An unrelated value is saved first so that the file exists before the disk fills. The
        // block destroys this object, and sync has put the value on disk by then.
        QSettings store = nakopaStore();
        store.setValue("interface", 1);
        store.sync();
        QCOMPARE(store.status(), QSettings::NoError);
    }
    const QString file = nakopaStore().fileName();
    // If the store lay outside the mounted folder, filling the disk would not affect it and the
    // test would prove nothing.
    QVERIFY(file.startsWith(folder));
    QFile onDisk(file);
    QVERIFY(onDisk.open(QIODevice::ReadOnly));
    // The exact bytes are kept for the comparison at the end, which also notices a change that
    // leaves the values equal.
    const QByteArray before = onDisk.readAll();
    onDisk.close();
    QVERIFY(disk.fill());

    ErrorBoxes boxes;
    {
        // The block limits the dialog's lifetime: the checks after it run when the dialog and
        // whatever it held are gone.
        SetupDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"));
        QVERIFY(box->isChecked());
        box->setChecked(false);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("Не удалось сохранить файл настроек «%1»: Недостаточно места на диске")
                     .arg(QDir::toNativeSeparators(file)));
        QVERIFY(dialog.isVisible());
        // The failed save must not turn the box back; it keeps the user's choice for another try.
        QVERIFY(!box->isChecked());
        // The store reads as the file does.
        QVERIFY(!nakopaStore().contains("dateSync"));

        if (cancel)
        {
            press(&dialog, QDialogButtonBox::Cancel);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        else
        {
            // With room again the same OK must succeed without the user repeating the change.
            disk.free();
            press(&dialog, QDialogButtonBox::Ok);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(nakopaStore().value("dateSync"), QVariant(false));
            // The checks below hold only for the cancelled case, since here the value has just
            // been saved.
            return;
        }
    }
    // QSettings writes pending changes later by itself, so a value left behind by the failed save
    // could still turn up. It is looked for after the dialog is gone and again once the disk has
    // room.
    QVERIFY(!nakopaStore().contains("dateSync"));
    // Once there is room, opening and cancelling the dialog again writes nothing either.
    disk.free();
    {
        SetupDialog again;
        // With nothing stored under "dateSync" the box shows its default, checked.
        QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->isChecked());
        press(&again, QDialogButtonBox::Cancel);
    }
    QVERIFY(!nakopaStore().contains("dateSync"));
    QVERIFY(onDisk.open(QIODevice::ReadOnly));
    // Byte for byte the file from before the first dialog, after two dialogs and a failed save.
    QCOMPARE(onDisk.readAll(), before);
    QCOMPARE(boxes.count(), 1);
}

// A folder in the settings file's place is named as such, not as a bare write error.
void TestOfdDialogs::settingsFileIsAFolder()
{
    ErrorBoxes boxes;
    const QString file = nakopaStore().fileName();
    // Creates a folder with the full name of the settings file, along with any missing parents,
    // before the dialog is opened.
    QVERIFY(QDir().mkpath(file));
    SetupDialog dialog;
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->setChecked(false);
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("Не удалось сохранить файл настроек «%1»: это папка, а не файл")
                 .arg(QDir::toNativeSeparators(file)));
    // The dialog was not accepted, and the folder is neither removed nor replaced to make way for
    // the file.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(QFileInfo(file).isDir());
}

void TestOfdDialogs::unloadableFileReplacedOnlyWhenAgreed()
{
    QFile damaged(TOfdList::fileName());
    // Truncating replaces the three operators saved by init with text that cannot be loaded as a
    // directory.
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a directory");
    damaged.close();
    // Every name it could be kept under is taken: it stays, and only the person may replace it.
    for (int n = 0; n < 1000; ++n)
    {
        QFile taken(TOfdList::fileName() + (n ? QStringLiteral(".bak.%1").arg(n) : QStringLiteral(".bak")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
    }
    ErrorBoxes boxes;

    QStringList asked;
    bool answer = false;
    // Stands in for the real question. It records the text and returns the current value of
    // answer, captured by reference, so the reply can be changed later without installing it
    // again.
    SetupDialog::setQuestion(
        [&](QWidget*, const QString&, const QString& text)
        {
            asked << text;
            return answer;
        });
    SetupDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The report may come through the event loop after the dialog has opened, so it is awaited.
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral(
                 "Файл справочника ОФД «%1» повреждён и оставлен как есть: не удалось сохранить его под "
                 "другим именем")
                 .arg(TOfdList::fileName()));
    QCOMPARE(tableOf(dialog)->rowCount(), 0);
    dialog.findChild<QToolButton*>(QStringLiteral("toolButtonNew"))->click();
    // The table opened empty, so the new row has index 0. It is named so that OK gets past the
    // blank row check to the question.
    tableOf(dialog)->item(0, 0)->setText(QStringLiteral("ОФД Я"));
    dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSynchonization"))->setChecked(false);

    press(&dialog, QDialogButtonBox::Ok);
    // One OK asks once. A refusal keeps the dialog open and leaves both the damaged file and the
    // store as they were.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains(TOfdList::fileName()));
    QVERIFY(dialog.isVisible());
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    QCOMPARE(damaged.readAll(), QByteArray("not a directory"));
    damaged.close();
    QVERIFY(!nakopaStore().contains("dateSync"));

    answer = true;
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Once agreed, the file holds just the row on screen; none of the three operators from init
    // comes back.
    QCOMPARE(saved(), QList<TOfdEntry>{entry("ОФД Я", "", "", 0)});
    QCOMPARE(nakopaStore().value("dateSync"), QVariant(false));
}

void TestOfdDialogs::damagedFileToldAndKeptAside_data()
{
    // The same check runs for the dialog that writes the directory and for one that only reads it.
    QTest::addColumn<bool>("setup");
    QTest::newRow("settings") << true;
    QTest::newRow("choice") << false;
}

// A damaged directory is told as a dialog opens, naming the file, and is kept aside at once, so
// nothing is written over it; a second damaged one does not replace the copy of the first.
void TestOfdDialogs::damagedFileToldAndKeptAside()
{
    QFETCH(bool, setup);
    // The helper gets a function that makes the dialog, so it decides when one is opened. The
    // return type is spelled out because the two branches yield different classes, which a lambda
    // cannot deduce to one type.
    checkDamagedFileKeptAside(TOfdList::fileName(), QStringLiteral("Файл справочника ОФД"),
                              [setup]() -> QDialog*
                              {
                                  if (setup)
                                      return new SetupDialog;
                                  return new OFDDialogSend;
                              });
}

void TestOfdDialogs::windowMenuOpensTheSettings()
{
    nakopaWizard wizard;
    // The items must be added first; the command checked next belongs to this menu.
    wizard.addWindowMenuItems();
    QVERIFY(wizard.windowMenu()->isItemEnabled(nakopaWizard::CommandSettings));
    // A new dialog each time, showing the directory as it is on disk; OK saves it.
    int opened = 0;
    // Has to be set up before the command is sent, because the dialog is modal and the emit does
    // not return until it has closed.
    whenModal<SetupDialog>(
        [&opened](SetupDialog* dialog)
        {
            ++opened;
            QCOMPARE(tableOf(*dialog)->rowCount(), 3);
            // Removes the current row, so OK saves two of the three operators.
            QTest::keyClick(tableOf(*dialog), Qt::Key_Delete);
            press(dialog, QDialogButtonBox::Ok);
        });
    emit wizard.windowMenu()->commandTriggered(nakopaWizard::CommandSettings);
    // Guards against a dialog that never opened: the checks inside the callback would then not
    // have run at all.
    QCOMPARE(opened, 1);
    QCOMPARE(saved().size(), 2);
    // The wizard keeps no closed dialog among its children, so each opening starts from the file
    // and not from an old table.
    QVERIFY(wizard.findChildren<SetupDialog*>().isEmpty());
}

void TestOfdDialogs::unreadableFileIsShown_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<bool>("setup");
    // Three kinds times two dialogs give six rows. addRow formats its name like printf.
    for (SpecialFiles::Kind kind :
         {SpecialFiles::Kind::Pipe, SpecialFiles::Kind::Folder, SpecialFiles::Kind::EndlessDevice})
    {
        QTest::addRow("settings, %s", SpecialFiles::name(kind)) << kind << true;
        QTest::addRow("choice, %s", SpecialFiles::name(kind)) << kind << false;
    }
}

// A directory that is there but cannot be read is said once, naming the file and why; the
// dialog opens empty.
void TestOfdDialogs::unreadableFileIsShown()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(bool, setup);
    // These kinds need care in the reader: opening a pipe can wait for a writer, and reading an
    // endless device to its end would not finish. The dialog must come up empty with one message
    // instead of hanging.
    checkUnreadableFileBox(kind, TOfdList::fileName(),
                           [setup]() -> QDialog*
                           {
                               if (setup)
                                   return new SetupDialog;
                               return new OFDDialog;
                           });
}

// The dialogs are widgets and need the application object that this macro creates before the tests
// run.
QTEST_MAIN(TestOfdDialogs)
#include "tst_ofddialogs.moc"
