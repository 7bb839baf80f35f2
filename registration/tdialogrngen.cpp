/*
 * Lets the user enter the three parts of a registration number and joins them through
 * fullRegistrationNumber when the dialog is accepted. Each edit runs slotCompleteChanged, which
 * opens the OK button only while the parts can be used.
 */
#include "tdialogrngen.h"

#include "registrationchecks.h"
#include "ui_tdialogrngen.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

TDialogRNGen::TDialogRNGen(QString rn, QString inn, QString numberCR, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogRNGen)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Allows 1 to 10 digits; the two validators below allow up to 12 and 8. A validator still lets
    // a field be cleared, so emptiness is checked in slotCompleteChanged.
    ui->lineEditRN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,9}")), this));
    ui->lineEditINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditNumberCR->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,7}")), this));
    // insert() obeys the validator, which must therefore be set already: a text such as 12A is
    // refused.
    ui->lineEditRN->insert(rn);
    ui->lineEditINN->insert(inn);
    ui->lineEditNumberCR->insert(numberCR);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogRNGen::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TDialogRNGen::reject);
    for (QLineEdit* edit : {ui->lineEditRN, ui->lineEditINN, ui->lineEditNumberCR})
        connect(edit, &QLineEdit::textChanged, this, &TDialogRNGen::slotCompleteChanged);
    // The fields were filled before the connections were made, so the button's first state is set
    // by hand.
    slotCompleteChanged();
}

TDialogRNGen::~TDialogRNGen()
{
    delete ui;
}

QString TDialogRNGen::inn() const
{
    return ui->lineEditINN->text();
}

QString TDialogRNGen::numberCR() const
{
    return ui->lineEditNumberCR->text();
}

void TDialogRNGen::slotCompleteChanged()
{
    // Any length of the first part will do: it is padded with zeros.
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(!ui->lineEditRN->text().isEmpty() && !ui->lineEditNumberCR->text().isEmpty() &&
                     checkINN(ui->lineEditINN->text()));
}

void TDialogRNGen::accept()
{
    // Computed before the dialog closes, so that rn() is ready for the caller; a cancel never gets
    // here.
    qstrRN =
        fullRegistrationNumber(ui->lineEditRN->text(), ui->lineEditINN->text(), ui->lineEditNumberCR->text());
    QDialog::accept();
}
