#ifndef SETUPDIALOG_H
#define SETUPDIALOG_H

// nakopa's settings: whether the register's clock is set from the computer's before the work
// ("dateSync"), and the ОФД server directory, edited in a table. OK saves both; Cancel and the
// window's close button nothing. Keys that reach the dialog do nothing but Ctrl+N and Delete,
// so Escape and Enter never end it by accident.
//
// A row left wholly empty is refused with its number; the dialog stays open to fill or delete it.
//
// Both stay on screen until they are on disk: a failed save is told, naming the file and why,
// and the dialog stays open; a directory file that is there but did not load is replaced only
// when the user agrees.

#include "tofdlist.h"

#include <QDialog>

#include <functional>

namespace Ui
{
class SetupDialog;
}

class SetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SetupDialog(QWidget* parent = nullptr);
    ~SetupDialog() override;

    // Asks the user a yes-or-no question; a box by default, a test's answer in tests.
    using Question = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
    static void setQuestion(Question question);

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void slotCellChangedt(int intRow, int intColumn);

private:
    void fillTable();
    void updateDelete();
    bool saveTable();
    // The first row whose four cells are empty, or -1.
    int blankRow() const;

    Ui::SetupDialog* ui;
    TOfdList objOfdList;
};

#endif // SETUPDIALOG_H
