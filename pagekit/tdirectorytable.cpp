/*
 * Holds a directory as table cells: fill turns lists of texts into items and rowTexts turns them
 * back, while rows come and go through addRow and removeChosenRow, called directly or from a key.
 * A key press is offered to takeKey first and goes to the base table if not taken. A load error
 * waits in qstrLoadError until the table is shown, then is told from the event loop.
 */
#include "tdirectorytable.h"

#include "terror.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

TDirectoryTable::TDirectoryTable(QWidget* parent) : QAnimatedTableWidget(parent) {}

void TDirectoryTable::showFixedHeaders()
{
    horizontalHeader()->setVisible(true);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
}

void TDirectoryTable::fill(const QList<QStringList>& rows)
{
    // The rows must exist before setItem can place cells in them; the column count is not set here
    // and has to be right beforehand. The table takes ownership of the items.
    setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows.at(row).size(); ++column)
            setItem(row, column, new QTableWidgetItem(rows.at(row).at(column)));
    resizeColumnsToContents();
    selectRow(0);
}

QList<QStringList> TDirectoryTable::rowTexts() const
{
    QList<QStringList> rows;
    for (int row = 0; row < rowCount(); ++row)
    {
        QStringList texts;
        for (int column = 0; column < columnCount(); ++column)
        {
            const QTableWidgetItem* cell = item(row, column);
            // A cell without an item reads as an empty text, so a row always gives columnCount
            // texts.
            texts << (cell ? cell->text() : QString());
        }
        rows << texts;
    }
    return rows;
}

void TDirectoryTable::addRow()
{
    // The old count is the new row's index: with 3 rows, the added one is row 3.
    const int row = rowCount();
    setRowCount(row + 1);
    for (int column = 0; column < columnCount(); ++column)
        setItem(row, column, new QTableWidgetItem);
    selectRow(row);
    setFocus(Qt::OtherFocusReason);
    emit rowsEdited();
}

bool TDirectoryTable::hasChosenRow() const
{
    return rowCount() > 0 && selectionModel()->hasSelection();
}

void TDirectoryTable::removeChosenRow()
{
    // Lists only rows selected in all their columns; of several, just the first listed is removed.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (!rows.isEmpty())
        removeRow(rows.first().row());
    emit rowsEdited();
}

bool TDirectoryTable::takeKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier)
        addRow();
    else if (event->key() == Qt::Key_Delete)
        removeChosenRow();
    else
        return false;
    return true;
}

void TDirectoryTable::keyPressEvent(QKeyEvent* event)
{
    // A read-only table (a choice) keeps its rows.
    if (editTriggers() != NoEditTriggers && takeKey(event))
        return;
    QAnimatedTableWidget::keyPressEvent(event);
}

void TDirectoryTable::setLoadError(const QString& qstrError)
{
    qstrLoadError = qstrError;
}

void TDirectoryTable::showEvent(QShowEvent* event)
{
    QAnimatedTableWidget::showEvent(event);
    if (qstrLoadError.isEmpty())
        return;
    // After the window has appeared, so that the box stands over it; told once.
    QMetaObject::invokeMethod(this, &TDirectoryTable::tellLoadError, Qt::QueuedConnection);
}

void TDirectoryTable::tellLoadError()
{
    // Two shows before the event loop runs queue two calls; the second finds the text already
    // cleared and stops here.
    if (qstrLoadError.isEmpty())
        return;
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    box.text = qstrLoadError;
    box.owner = window();
    box.plainText = true;
    qstrLoadError.clear();
    TError::present(box);
}
