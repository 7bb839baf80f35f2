// The editable directory table that the supplier and ОФД dialogs share: its keys, its rows read
// back for a save, its cell editors, and the box that tells an unreadable file.
#include "errorboxes.h"
#include "tcelldelegate.h"
#include "tdirectorytable.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QtTest>

// Drives a TDirectoryTable with keys, typing and show events, and checks what comes back. Each
// test builds its own table, and those that need rows set the column count before fill(). The
// lists given to fill() are then compared with rowTexts() after the action. A slot with a _data
// partner runs once for each row of that partner, and the metatype declared here lets
// Qt::KeyboardModifiers pass through such a row to QFETCH.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
// The two rows differ, so a removal shows which one went, and the second has an empty cell that
// must survive being read back.
const QList<QStringList> kRows = {{"ООО Поставка", "7707083893"}, {"ИП Сидоров", ""}};

// Types into the cell through its own editor and commits with Enter.
QString typeIntoCell(TDirectoryTable& table, int row, int column, const QString& text)
{
    table.setCurrentCell(row, column);
    table.editItem(table.item(row, column));
    // An item view makes its cell editor a child of the viewport, so the open editor is found
    // there.
    auto* editor = table.viewport()->findChild<QLineEdit*>();
    // Failures come back as text, because QVERIFY returns without a value and can't be used here;
    // the caller's QCOMPARE then prints the reason.
    if (!editor)
        return QStringLiteral("no editor");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter may be handled through the event loop, so the cell is read only once the editor has
    // gone; earlier it could still hold the old text.
    if (!QTest::qWaitFor([&table] { return table.viewport()->findChildren<QLineEdit*>().isEmpty(); }))
        return QStringLiteral("editor still open");
    return table.item(row, column)->text();
}
} // namespace

class TestDirectoryTable : public QObject
{
    Q_OBJECT
private slots:
    void fillChoosesTheFirstRow();
    void keys_data();
    void keys();
    void readOnlyTableKeepsItsRows();
    void cellEditors_data();
    void cellEditors();
    void loadErrorToldOnceWhenShown();
};

void TestDirectoryTable::fillChoosesTheFirstRow()
{
    TDirectoryTable table;
    table.setColumnCount(2);
    table.fill(kRows);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.currentRow(), 0);
    QVERIFY(table.hasChosenRow());
    QCOMPARE(table.rowTexts(), kRows);
    // clearSelection() leaves the current row where it was, so hasChosenRow() has to follow the
    // selection and not currentRow().
    table.clearSelection();
    QVERIFY(!table.hasChosenRow());
    table.fill({});
    QCOMPARE(table.rowTexts(), QList<QStringList>());
}

void TestDirectoryTable::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> added = kRows + QList<QStringList>{{"", ""}};
    QTest::newRow("Ctrl+N adds an empty row")
        << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << added;
    QTest::newRow("Ctrl+Shift+N does not")
        << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true << kRows;
    QTest::newRow("Delete removes the chosen row")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << true << kRows.mid(1);
    QTest::newRow("Shift+Delete too")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << kRows.mid(1);
    QTest::newRow("Delete without a chosen row removes none")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << kRows;
}

void TestDirectoryTable::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, chosen);
    QFETCH(QList<QStringList>, rows);
    TDirectoryTable table;
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setColumnCount(2);
    table.fill(kRows);
    // The current row stays 0, so a Delete that went by the current row would take the first one
    // and fail the test.
    if (!chosen)
        table.clearSelection();
    // The spy starts after fill(), so signals from filling aren't counted.
    QSignalSpy edited(&table, &TDirectoryTable::rowsEdited);
    QTest::keyClick(&table, Qt::Key(key), modifiers);
    QCOMPARE(table.rowTexts(), rows);
    if (rows.size() > kRows.size())
    {
        // The new row is the chosen one, ready for typing.
        QCOMPARE(table.currentRow(), kRows.size());
        QVERIFY(table.hasChosenRow());
    }
    // Only Ctrl+Shift+N expects no signal. Delete expects one even with no row chosen, where the
    // rows stay equal to kRows.
    QCOMPARE(edited.count(), rows == kRows && key == Qt::Key_N ? 0 : 1);
}

// fill() has chosen the first row, so Delete has a target and only NoEditTriggers holds it back.
void TestDirectoryTable::readOnlyTableKeepsItsRows()
{
    TDirectoryTable table;
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setColumnCount(2);
    table.fill(kRows);
    QTest::keyClick(&table, Qt::Key_Delete);
    QTest::keyClick(&table, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(table.rowTexts(), kRows);
}

// An empty pattern stands for no validator. 32767 is QLineEdit's own default limit, so in the
// digit cases only the pattern cuts the text: "1234567890123" loses its thirteenth digit, and
// "77a07-083" loses the letter and the dash as they are typed.
void TestDirectoryTable::cellEditors_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("no validator: as typed") << QString() << 256 << "Romashka & Co. 1"
                                            << "Romashka & Co. 1";
    QTest::newRow("no validator: up to the length") << QString() << 5 << "1234567"
                                                    << "12345";
    QTest::newRow("digits: letters refused") << "[0-9]{0,12}" << 32767 << "77a07-083"
                                             << "7707083";
    QTest::newRow("digits: twelve at most") << "[0-9]{0,12}" << 32767 << "1234567890123"
                                            << "123456789012";
}

void TestDirectoryTable::cellEditors()
{
    QFETCH(QString, pattern);
    QFETCH(int, maxLength);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TDirectoryTable table;
    table.setColumnCount(2);
    table.fill(kRows);
    table.setItemDelegateForColumn(
        1, new TCellDelegate(&table,
                             pattern.isEmpty() ? TCellDelegate::Validator() : TCellDelegate::pattern(pattern),
                             maxLength));
    // The cast makes the call go to QWidget::show(), whatever TDirectoryTable declares under that
    // name.
    static_cast<QWidget&>(table).show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(typeIntoCell(table, 1, 1, typed), kept);
}

void TestDirectoryTable::loadErrorToldOnceWhenShown()
{
    ErrorBoxes boxes;
    QWidget window;
    auto* table = new TDirectoryTable(&window);
    table->setLoadError(QStringLiteral("Файл «/x/adata.dat»: это папка, а не файл"));
    // Gives a box raised too early the chance to appear before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Файл «/x/adata.dat»: это папка, а не файл"));
    QCOMPARE(boxes.boxes.first().owner, &window);
    // A second show event must not tell the same error again.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestDirectoryTable)
#include "tst_directorytable.moc"
