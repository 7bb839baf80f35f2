#include "formoutputcash.h"

#include "tamountspinbox.h"
#include "tdocumentoutcome.h"
#include "trequestlock.h"
#include "ui_formoutputcash.h"

#include <QPushButton>

FormOutputCash::FormOutputCash(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormOutputCash), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pOutcome = new TDocumentOutcome(
        this, TDocumentOutcome::Kind::OutputCash, SessionOutcome,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    pRequestLock->addWidget(ui->buttonBox);
    // The lock holds the box; the guard holds its OK while the sum is no number.
    TAmountSpinBox::guard(ui->buttonBox->button(QDialogButtonBox::Ok), {ui->doubleSpinBoxCash});
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormOutputCash::slotOutputCash);
}

FormOutputCash::~FormOutputCash()
{
    delete ui;
}

void FormOutputCash::slotOutputCash()
{
    if (ui->doubleSpinBoxCash->refusesInput())
        return;
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    const double dSum = ui->doubleSpinBoxCash->value();
    pOutcome->send([&]() { emit signalOutputCash(qstrName, dSum); }, dSum);
}
