#ifndef TDIALOGITEMCODE_H
#define TDIALOGITEMCODE_H

// The product (marking) code of a goods item: its kind and characters, for a GS1 Data Matrix
// code also the serial number and a unit price. On OK it builds the code bytes, a two-byte kind
// prefix and a payload, which travel unchanged as tag 1162.

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui
{
class TDialogItemCode;
}

// The GS1 check digit of a digit string, the digits weighted alternately by the two weights
// from the leftmost one.
char gs1CheckDigit(const QByteArray& qbaDigits, int intFirstWeight, int intSecondWeight);

class TDialogItemCode : public QDialog
{
    Q_OBJECT
public:
    enum Kind
    {
        Unknown = 0,
        EAN8,
        UPCE,
        EAN13,
        UPCA,
        ITF14,
        GS1DataMatrix,
        DataMatrix,
        Fur,
        EGAIS2,
        EGAIS3,
        KindCount
    };

    explicit TDialogItemCode(QWidget* parent = nullptr);
    ~TDialogItemCode() override;

    QByteArray getItemCode() const { return qbaItemCode; }
    QString getItemCodeText() const { return qstrItemCodeText; }
    double getPrice() const { return dPrice; }

public slots:
    void slotShowFilds(int intIndex);
    void slotAccepted();

private:
    // The check of the current kind; the message of the first that fails, else empty.
    QString refusal() const;
    void appendPayload(int intKind);

    Ui::TDialogItemCode* ui;
    QString qstrItemCodeText;
    QByteArray qbaItemCode;
    double dPrice = 0.0;
};

#endif // TDIALOGITEMCODE_H
