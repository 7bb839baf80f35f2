#ifndef TDIALOGRNGEN_H
#define TDIALOGRNGEN_H

// Computes the register's full 16-digit registration number from its first part, the user's
// INN and the register number. The requisites page opens it and takes the three back.

#include <QDialog>
#include <QString>

namespace Ui
{
class TDialogRNGen;
}

class TDialogRNGen : public QDialog
{
    Q_OBJECT
public:
    // The texts go in as typed, so that the fields' limits apply: a 16-digit number arrives as
    // its first 10 digits.
    TDialogRNGen(QString rn, QString inn, QString numberCR, QWidget* parent = nullptr);
    ~TDialogRNGen() override;

    // The computed number, empty until accepted.
    QString rn() const { return qstrRN; }
    QString inn() const;
    QString numberCR() const;

public slots:
    void accept() override;
    void slotCompleteChanged();

private:
    Ui::TDialogRNGen* ui;
    QString qstrRN;
};

#endif // TDIALOGRNGEN_H
