/*
 * Sets up the cashier's name and INN fields and, on submit, passes send() a function that makes
 * the derived page's own request with their texts.
 */
#include "formshiftpage.h"

#include "ui_formshiftpage.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

FormShiftPage::FormShiftPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                             QWidget* parent)
    : FormDocumentPage(kind, quint16Session, parent), ui(new Ui::FormShiftPage)
{
    ui->setupUi(this);
    joinForm(ui->labelTitle, qstrTitle, ui->buttonBox);
    // One to twelve digits, or nothing.
    ui->lineEditOperatorINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditOperatorINN->setMaxLength(12);
}

FormShiftPage::~FormShiftPage()
{
    delete ui;
}

void FormShiftPage::submit()
{
    const QString qstrName = ui->lineEditOperatorName->text();
    const QString qstrINN = ui->lineEditOperatorINN->text();
    // Captured by value, so the function does not depend on submit's locals. The captures are
    // const inside it and request() takes non-const references, hence the second copies.
    send(
        [this, qstrName, qstrINN]()
        {
            QString qstrOperatorName = qstrName;
            QString qstrOperatorINN = qstrINN;
            request(qstrOperatorName, qstrOperatorINN);
        });
}
