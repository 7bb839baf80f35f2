#ifndef TDIALOGPROVIDERS_H
#define TDIALOGPROVIDERS_H

// The supplier list editor: rows of name, INN and phones, added with Ctrl+N, removed with Del,
// written back to the supplier file on OK. A list that cannot be written is said so, naming the
// file and why, and the dialog stays open with its rows; a damaged file kept aside is named.

#include "terror.h"
#include "tproviderstore.h"

#include <QDialog>

namespace Ui
{
class TDialogProviders;
}

class TDialogProviders : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogProviders(QWidget* parent = nullptr);
    ~TDialogProviders() override;

public slots:
    void slotCellChangedt(int intRow, int intColumn);
    void slotNew();
    void slotDelete();
    void accept() override;

protected:
    // Ctrl+N adds a row, Delete removes one; no key reaches the dialog's own handling, so
    // Escape does not close it and Enter does not press OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tell(TError::BoxIcon icon, const QString& title, const QString& text);

    Ui::TDialogProviders* ui;
    TProviderStore objProviders;
};

#endif // TDIALOGPROVIDERS_H
