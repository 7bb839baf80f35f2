#ifndef TDIALOGVIEWBACUP_H
#define TDIALOGVIEWBACUP_H

// The backup list, one row per saved copy, newest first; rows deleted here leave the file
// only when the user confirms with OK.

#include "tbackupstore.h"

#include <QDialog>

#include <memory>

class TError;

namespace Ui
{
class TDialogViewBacup;
}

class TDialogViewBacup : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogViewBacup(QWidget* parent = nullptr);
    ~TDialogViewBacup() override;

    // How the list was read when the dialog opened.
    TBackupStore::LoadResult loadResult() const { return loadResultAtOpen; }

public slots:
    void slotDelete();
    void slotSave();

private:
    void fillTable();
    void updateDeleteButton();

    std::unique_ptr<Ui::TDialogViewBacup> ui;
    TBackupStore objStore;
    TBackupStore::LoadResult loadResultAtOpen = TBackupStore::LoadResult::Missing;
    // Shows the dialog's errors in the program's "Ошибка" box.
    TError* pError;
};

#endif // TDIALOGVIEWBACUP_H
