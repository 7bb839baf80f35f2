#include "formcloseshift.h"

#include "tdocumentoutcome.h"
#include "trequestlock.h"
#include "ui_formcloseshift.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

FormCloseShift::FormCloseShift(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormCloseShift), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pOutcome = new TDocumentOutcome(
        this, TDocumentOutcome::Kind::CloseShift, SessionOutcome,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    // One to twelve digits, or nothing.
    ui->lineEditOperatorINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditOperatorINN->setMaxLength(12);
    pRequestLock->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormCloseShift::slotZReport);
}

FormCloseShift::~FormCloseShift()
{
    delete ui;
}

void FormCloseShift::slotZReport()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    QString qstrINN = ui->lineEditOperatorINN->text();
    pOutcome->send([&]() { emit signalZReport(qstrName, qstrINN); });
}
