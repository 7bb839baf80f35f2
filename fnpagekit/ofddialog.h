#ifndef OFDDIALOG_H
#define OFDDIALOG_H

// Picks one row of the ОФД server directory, read-only. The caller reads the chosen row through
// the getters after a result of 1 (OK or a double click on a row). OK needs a selected row; with
// none the getters give empty texts and port 0.

#include "tofdlist.h"

#include <QDialog>

namespace Ui
{
class OFDDialog;
}

class OFDDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OFDDialog(QWidget* parent = nullptr);
    ~OFDDialog() override;

    virtual QString name() const;
    virtual QString inn() const;
    virtual QString address() const;
    virtual quint16 port() const;

protected:
    void hideColumn(int intColumn);

private:
    void fillTable();
    void updateOk();
    void acceptRow(int intRow);
    QString selectedCell(int intColumn) const;

    Ui::OFDDialog* ui;
    TOfdList objOfdList;
};

#endif // OFDDIALOG_H
