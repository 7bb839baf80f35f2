/*
 * Turns a typed product code into bytes, driven by a table with one row per code kind. Choosing a
 * kind sets the mask, length and validator of the input field; pressing OK runs the check for that
 * kind and only then assembles prefix and payload. The combo box index serves as kind, table row
 * and switch value, so the box's items must stand in the order of the enum. Bytes, hex text and
 * price stay in members for the getters to read.
 */
#include "tdialogitemcode.h"
#include "ui_tdialogitemcode.h"

#include "lmathf.h"
#include "refusalbox.h"
#include "tamountspinbox.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace
{
struct KindRules
{
    int intMaxLength;
    const char* pattern; // validator, or none
    int intDigits;       // digits a numeric kind must hold, else 0
    int intFirstWeight;  // check-digit weights, 0 for none
    int intSecondWeight;
    quint8 prefix[2];
};

// Rows are picked by kind index, so a new kind needs its row at the same position. The patterns
// accept shorter text too, because they run while the user is still typing; the exact length is
// enforced in refusal().
const KindRules kRules[TDialogItemCode::KindCount] = {
    {28, nullptr, 0, 0, 0, {0x00, 0x00}},
    {7, "[0-9]\\d{0,6}", 7, 3, 1, {0x45, 0x08}},
    {7, "[0-9]\\d{0,6}", 7, 3, 1, {0x45, 0x08}},
    {12, "[0-9]\\d{0,11}", 12, 1, 3, {0x45, 0x0D}},
    {12, "[0-9]\\d{0,11}", 12, 3, 1, {0x45, 0x0D}},
    {13, "[0-9]\\d{0,12}", 13, 3, 1, {0x49, 0x0E}},
    {14, "[0-9]\\d{0,13}", 14, 0, 0, {0x44, 0x4D}},
    {25, nullptr, 0, 0, 0, {0x44, 0x4D}},
    {20, nullptr, 0, 0, 0, {0x52, 0x46}},
    {23, "^[A-Z0-9]{0,23}$", 0, 0, 0, {0xC5, 0x14}},
    {14, "^[A-Z0-9]{0,14}$", 0, 0, 0, {0xC5, 0x1E}},
};

const QString FurMask = QStringLiteral(">AA-999999->AAAAAAAAAA");

// True for an empty text as well, so callers test the length too. Just ASCII digits pass, which
// gs1CheckDigit relies on when it subtracts '0'.
bool isDigits(const QString& qstrText)
{
    for (const QChar c : qstrText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Six bytes, most significant first: the low 48 bits of the number.
QByteArray bigEndian48(quint64 quint64Value)
{
    // The largest 14-digit number, 99999999999999, is below 2^48, so a code of up to 14 digits
    // loses no bits. The loop fills from the last byte backwards: 12345670 is BC6146 in hex and
    // gives 00 00 00 BC 61 46.
    QByteArray qba(6, '\0');
    for (int i = 5; i >= 0; --i, quint64Value >>= 8)
        qba[i] = char(quint64Value & 0xFF);
    return qba;
}

// The number at the start of a text as the C library's unsigned conversion reads it: blanks,
// a sign, then digits up to the first other character. Only the text given is read.
quint64 leadingNumber(const QString& qstrText)
{
    int i = 0;
    const int n = qstrText.size();
    while (i < n && (qstrText.at(i) == QLatin1Char(' ') ||
                     (qstrText.at(i) >= QLatin1Char('\t') && qstrText.at(i) <= QLatin1Char('\r'))))
        ++i;
    bool boolNegative = false;
    if (i < n && (qstrText.at(i) == QLatin1Char('+') || qstrText.at(i) == QLatin1Char('-')))
        boolNegative = qstrText.at(i++) == QLatin1Char('-');
    quint64 quint64Value = 0;
    for (; i < n && qstrText.at(i) >= QLatin1Char('0') && qstrText.at(i) <= QLatin1Char('9'); ++i)
        quint64Value = quint64Value * 10 + quint64(qstrText.at(i).unicode() - '0');
    // A minus wraps modulo 2^64, so "-1" sets all bits and bigEndian48 keeps six FF bytes. A text
    // with no leading digits gives 0.
    return boolNegative ? quint64(0) - quint64Value : quint64Value;
}
} // namespace

char gs1CheckDigit(const QByteArray& qbaDigits, int intFirstWeight, int intSecondWeight)
{
    int intSum = 0;
    for (int i = 0; i < qbaDigits.size(); ++i)
        intSum += (qbaDigits.at(i) - '0') * (i % 2 == 0 ? intFirstWeight : intSecondWeight);
    // The outer % 10 turns 10 into 0 when the sum ends in 0. With weights 3 and 1, 1234567 sums to
    // 60 and gets '0'; with weights 1 and 3, 460123456789 sums to 117 and gets '3'.
    return char('0' + (10 - intSum % 10) % 10);
}

TDialogItemCode::TDialogItemCode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogItemCode)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->lineEditSerialNumber->setMaxLength(20);
    ui->doubleSpinBoxPrice->setMaximum(kMoneyLimit);
    slotShowFilds(Unknown);
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxPrice});
    connect(ui->comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogItemCode::slotShowFilds);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogItemCode::slotAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogItemCode::~TDialogItemCode()
{
    delete ui;
}

void TDialogItemCode::slotShowFilds(int intIndex)
{
    ui->labelGTIN->setText(QStringLiteral("Код товара"));
    ui->lineEditGTIN->clear();
    if (intIndex < 0 || intIndex >= KindCount)
        return;

    const KindRules& rules = kRules[intIndex];
    // A masked QLineEdit takes its length from the mask and ignores setMaxLength, so a mask left
    // by Fur goes first.
    ui->lineEditGTIN->setInputMask(QString());
    ui->lineEditGTIN->setMaxLength(rules.intMaxLength);
    ui->lineEditGTIN->setInputMask(intIndex == Fur ? FurMask : QString());
    const QValidator* old = ui->lineEditGTIN->validator();
    // setValidator does not delete the previous validator, which as a child of the field would
    // stay until the dialog closes. It is detached first so that the field never refers to a
    // deleted object.
    ui->lineEditGTIN->setValidator(nullptr);
    delete old;
    if (rules.pattern)
        ui->lineEditGTIN->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QString::fromLatin1(rules.pattern)), ui->lineEditGTIN));
    ui->lineEditGTIN->clear();

    const bool boolGS1 = intIndex == GS1DataMatrix;
    if (boolGS1)
    {
        ui->labelGTIN->setText(QStringLiteral("GTIN"));
        // Serial number and price are read for this kind alone, so old values are dropped on
        // entering it and both fields are hidden for the rest.
        ui->lineEditSerialNumber->clear();
        ui->doubleSpinBoxPrice->setValue(0.0);
    }
    ui->labelSerialNumber->setVisible(boolGS1);
    ui->lineEditSerialNumber->setVisible(boolGS1);
    ui->labelUnitPrice->setVisible(boolGS1);
    ui->doubleSpinBoxPrice->setVisible(boolGS1);
}

QString TDialogItemCode::refusal() const
{
    const QString qstrCode = ui->lineEditGTIN->text();
    // The validators keep other characters out while typing; text put in any other way is
    // held to the same rule here.
    switch (ui->comboBox->currentIndex())
    {
    case EAN8:
    case UPCE:
        return qstrCode.size() == 7 && isDigits(qstrCode) ? QString()
                                                          : QStringLiteral("Введите 7 цифр кода товара.");
    case EAN13:
    case UPCA:
        return qstrCode.size() == 12 && isDigits(qstrCode) ? QString()
                                                           : QStringLiteral("Введите 12 цифр кода товара.");
    case ITF14:
        return qstrCode.size() == 13 && isDigits(qstrCode) ? QString()
                                                           : QStringLiteral("Введите 13 цифр кода товара.");
    case GS1DataMatrix:
        if (qstrCode.size() != 14 || !isDigits(qstrCode))
            return QStringLiteral("Введите 14 цифр GTIN.");
        if (ui->lineEditSerialNumber->text().isEmpty())
            return QStringLiteral("Введите серийный номер.");
        return ui->doubleSpinBoxPrice->refusesInput() ? TAmountSpinBox::refusalText() : QString();
    case DataMatrix:
        return qstrCode.size() == 25 ? QString() : QStringLiteral("Введите 25 символов кода товара.");
    case Fur:
        return ui->lineEditGTIN->hasAcceptableInput()
                   ? QString()
                   : QStringLiteral("Введите код товара в формате<br>СС-ЦЦЦЦЦЦ-СССССССССС.");
    case EGAIS2:
        return qstrCode.size() == 23 && ui->lineEditGTIN->hasAcceptableInput()
                   ? QString()
                   : QStringLiteral("Введите 23 символа кода товара.");
    case EGAIS3:
        return qstrCode.size() == 14 && ui->lineEditGTIN->hasAcceptableInput()
                   ? QString()
                   : QStringLiteral("Введите 14 символов кода товара.");
    // Unknown ends here: any text passes, an empty one too, and the code is then just the prefix
    // 00 00.
    default:
        return QString();
    }
}

void TDialogItemCode::appendPayload(int intKind)
{
    const KindRules& rules = kRules[intKind];
    const QString qstrCode = ui->lineEditGTIN->text();
    qbaItemCode.append(char(rules.prefix[0]));
    qbaItemCode.append(char(rules.prefix[1]));
    if (rules.intDigits > 0)
    {
        // refusal() has already fixed the digit count. An EAN8 code 1234567 gets its check digit
        // and is stored as the number 12345670; GS1DataMatrix has zero weights, so its 14 digits
        // go in as typed.
        QByteArray qbaDigits = toIbm866(qstrCode);
        if (rules.intFirstWeight > 0)
            qbaDigits.append(gs1CheckDigit(qbaDigits, rules.intFirstWeight, rules.intSecondWeight));
        qbaItemCode.append(bigEndian48(qbaDigits.toULongLong()));
    }
    switch (intKind)
    {
    case GS1DataMatrix:
        qbaItemCode.append(toIbm866(ui->lineEditSerialNumber->text()));
        dPrice = ui->doubleSpinBoxPrice->value();
        if (compareMoneyWithZero(dPrice) != 0)
        {
            char buffer[kFormatBufferSize];
            formatKopecks(buffer, dPrice);
            qbaItemCode.append(buffer);
        }
        break;
    case DataMatrix:
        // The 25 characters split into 14 read as a number, up to the first non-digit, and the
        // last 11 kept as text; two spaces end the payload.
        qbaItemCode.append(bigEndian48(leadingNumber(qstrCode.left(14))));
        qbaItemCode.append(toIbm866(qstrCode.right(11)));
        qbaItemCode.append("  ");
        break;
    case Unknown:
    case Fur:
    case EGAIS2:
    case EGAIS3:
        qbaItemCode.append(toIbm866(qstrCode));
        break;
    default:
        break;
    }
}

void TDialogItemCode::slotAccepted()
{
    // Results of an earlier OK are cleared before the check, so a refusal leaves no old code
    // behind.
    qbaItemCode.clear();
    qstrItemCodeText.clear();
    dPrice = 0.0;
    const int intKind = ui->comboBox->currentIndex();
    if (intKind < 0 || intKind >= KindCount)
        return;
    const QString qstrRefusal = refusal();
    if (!qstrRefusal.isEmpty())
    {
        showRefusal(this, qstrRefusal);
        return;
    }
    appendPayload(intKind);
    // The cast keeps a byte such as C5 from being sign-extended to FFFFFFC5 where char is signed.
    for (const char byte : qAsConst(qbaItemCode))
        qstrItemCodeText += QString::asprintf("%02X ", quint8(byte));
    accept();
}
