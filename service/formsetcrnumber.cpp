/*
 * Reads an eight-digit number from the register into one field and sends it back as IBM866 text.
 * Before writing, a shorter number leads to a question whether to pad it; the function that asks
 * is shared by all instances and can be replaced.
 */
#include "formsetcrnumber.h"
#include "ui_formsetcrnumber.h"

#include "lmathf.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegExpValidator>

namespace
{
constexpr int NumberLength = 8;

bool askWithBox(QWidget* parent, const QString& qstrTitle, const QString& qstrText)
{
    return QMessageBox::question(parent, qstrTitle, qstrText, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The static is created on first use with the message box in place, so it can be called even if
// setQuestion never was.
FormSetCRNumber::Question& question()
{
    static FormSetCRNumber::Question current(askWithBox);
    return current;
}
} // namespace

FormSetCRNumber::FormSetCRNumber(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormSetCRNumber)
{
    ui->setupUi(this);
    ui->lineEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]\\d{0,7}")), this));
    ui->lineEdit->setMaxLength(NumberLength);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormSetCRNumber::slotSetCRNumber);
}

FormSetCRNumber::~FormSetCRNumber()
{
    delete ui;
}

void FormSetCRNumber::setQuestion(Question newQuestion)
{
    // An empty std::function would throw when called, so it is replaced by the message box here.
    question() = newQuestion ? std::move(newQuestion) : Question(askWithBox);
}

void FormSetCRNumber::slotGetCRNumber()
{
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    emit signalGetSettings(SessionRead, numbers);
}

void FormSetCRNumber::slotGetCRNumber(quint16 quint16Session, QString& qstr)
{
    if (quint16Session != SessionRead)
        return;
    ui->lineEdit->setText(qstr.left(NumberLength));
    slotGoToPage();
}

void FormSetCRNumber::slotSetCRNumber()
{
    QString text = ui->lineEdit->text();
    // Answering No does not cancel the write: the short number goes out as typed. With Yes, 1234
    // becomes 00001234, and the field shows the padded text too.
    if (text.size() < NumberLength &&
        question()(this, QStringLiteral("Подтверждение"),
                   QStringLiteral("<h3>Добавить лидирующие нули к заводскому номеру ") + text +
                       QStringLiteral("?</h3>")))
    {
        text = QStringLiteral("%1").arg(text.toULongLong(), NumberLength, 10, QLatin1Char('0'));
        ui->lineEdit->setText(text);
    }
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    QQueue<QByteArray> values;
    values.enqueue(toIbm866(text));
    emit signalSettings(SessionWrite, numbers, values);
}
