#ifndef TDIALOGSERIALNUMBER_H
#define TDIALOGSERIALNUMBER_H

// Asks for the register's factory number when the ФН cannot identify the register by itself.
// The last number entered is kept in the settings ("SNumber") for the next time.

#include <QDialog>

class QSpinBox;

class TDialogSerialNumber : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxNumber = 99999999;

    explicit TDialogSerialNumber(QWidget* parent = nullptr);

    // The number as eight decimal digits with leading zeros.
    QString getSerialNumber() const;
    QSpinBox* spinBox() const { return qspinNumber; }

private slots:
    void slotNumberChanged(int intValue);

private:
    QSpinBox* qspinNumber;
};

#endif // TDIALOGSERIALNUMBER_H
