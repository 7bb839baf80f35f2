#ifndef TDIALOGSERIALNUMBER_H
#define TDIALOGSERIALNUMBER_H

// Asks for the register's factory number when the ФН cannot identify the register by itself.
// The last number accepted is kept in the settings ("SNumber") for the next time; a number
// stepped to and then cancelled is not.

#include <QDialog>

class QSpinBox;

namespace Ui
{
class TDialogSerialNumber;
}

class TDialogSerialNumber : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxNumber = 99999999;

    explicit TDialogSerialNumber(QWidget* parent = nullptr);
    ~TDialogSerialNumber() override;

    // The number as eight decimal digits with leading zeros.
    QString getSerialNumber() const;
    QSpinBox* spinBox() const;

public slots:
    // Keeps the number, then closes the dialog as accepted.
    void accept() override;

private:
    Ui::TDialogSerialNumber* ui;
};

#endif // TDIALOGSERIALNUMBER_H
