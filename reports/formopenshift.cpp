#include "formopenshift.h"

#include "tdocumentoutcome.h"
#include "trequestlock.h"
#include "ui_formopenshift.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

FormOpenShift::FormOpenShift(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormOpenShift), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    pOutcome = new TDocumentOutcome(
        this, TDocumentOutcome::Kind::OpenShift, SessionOutcome,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    // One to twelve digits, or nothing.
    ui->lineEditOperatorINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditOperatorINN->setMaxLength(12);
    pRequestLock->addWidget(ui->buttonBoxOperatorRegistration);
    connect(ui->buttonBoxOperatorRegistration, &QDialogButtonBox::accepted, this,
            &FormOpenShift::slotOperatorRegistration);
}

FormOpenShift::~FormOpenShift()
{
    delete ui;
}

void FormOpenShift::slotOperatorRegistration()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    QString qstrINN = ui->lineEditOperatorINN->text();
    pOutcome->send([&]() { emit signalOperatorRegistration(qstrName, qstrINN); });
}
