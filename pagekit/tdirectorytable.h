#ifndef TDIRECTORYTABLE_H
#define TDIRECTORYTABLE_H

// An editable directory (suppliers, ОФД servers) as a table of texts: filled from the stored
// rows with the first one chosen, a row added with Ctrl+N, the chosen one removed with Delete,
// read back row by row for a save. The dialog that holds it takes the same keys when they reach
// it elsewhere (takeKey), and a file that could not be read is told once, when it first shows.

#include "qanimatedtablewidget.h"

#include <QList>
#include <QString>
#include <QStringList>

class QKeyEvent;

class TDirectoryTable : public QAnimatedTableWidget
{
    Q_OBJECT
public:
    explicit TDirectoryTable(QWidget* parent = nullptr);

    // Column titles shown, neither header reacting to clicks (a click would sort or select a
    // whole column). Called after the form is set up: the form's header properties are applied
    // after construction and would undo it.
    void showFixedHeaders();

    // One list of cell texts per row, in column order.
    void fill(const QList<QStringList>& rows);
    QList<QStringList> rowTexts() const;

    // An empty row at the end, chosen, the table focused.
    void addRow();
    // Removes the chosen row; nothing without one.
    void removeChosenRow();
    bool hasChosenRow() const;
    // Ctrl+N adds, Delete (with any modifier) removes; true when the key was one of them.
    bool takeKey(QKeyEvent* event);

    // Why the directory's file could not be read, naming it: shown in a box over the window
    // when the table is first shown. Empty: nothing to tell.
    void setLoadError(const QString& qstrError);

signals:
    // A row was added or removed by the user.
    void rowsEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tellLoadError();

    QString qstrLoadError;
};

#endif // TDIRECTORYTABLE_H
