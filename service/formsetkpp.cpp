/*
 * Requests one parameter, shows the answer in a digits-only field and sends the field's text back
 * as IBM866 bytes.
 */
#include "formsetkpp.h"
#include "ui_formsetkpp.h"

#include "lmathf.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRegExpValidator>

namespace
{
constexpr int KPPLength = 10;
} // namespace

FormSetKPP::FormSetKPP(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormSetKPP)
{
    ui->setupUi(this);
    // Accepts one to ten digits; the length limit below matches the pattern, so change both
    // together.
    ui->lineEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]\\d{0,9}")), this));
    ui->lineEdit->setMaxLength(KPPLength);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormSetKPP::slotSetKPP);
}

FormSetKPP::~FormSetKPP()
{
    delete ui;
}

void FormSetKPP::slotGetKPP()
{
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    emit signalGetSettings(SessionRead, numbers);
}

void FormSetKPP::slotGetKPP(quint16 quint16Session, QString& qstr)
{
    if (quint16Session != SessionRead)
        return;
    // A longer answer is cut to its first ten characters, and only an answer to this page's own
    // read session gets here.
    ui->lineEdit->setText(qstr.left(KPPLength));
    slotGoToPage();
}

void FormSetKPP::slotSetKPP()
{
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    QQueue<QByteArray> values;
    values.enqueue(toIbm866(ui->lineEdit->text()));
    emit signalSettings(SessionWrite, numbers, values);
}
