#include "formcashpage.h"

#include "tamountspinbox.h"
#include "trequestlock.h"
#include "ui_formcashpage.h"

#include <QPushButton>

FormCashPage::FormCashPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                           QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormCashPage), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    ui->labelTitle->setText(qstrTitle);
    pOutcome = new TDocumentOutcome(
        this, kind, quint16Session,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    pRequestLock->addWidget(ui->buttonBox);
    // The lock holds the box; the guard holds its OK while the sum is no number.
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxCash});
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormCashPage::submit);
}

FormCashPage::~FormCashPage()
{
    delete ui;
}

void FormCashPage::submit()
{
    if (ui->doubleSpinBoxCash->refusesInput())
        return;
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    const double dSum = ui->doubleSpinBoxCash->value();
    pOutcome->send([&]() { request(qstrName, dSum); }, dSum);
}
