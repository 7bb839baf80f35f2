#include "formshiftpage.h"

#include "trequestlock.h"
#include "ui_formshiftpage.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

FormShiftPage::FormShiftPage(const QString& qstrTitle, TDocumentOutcome::Kind kind, quint16 quint16Session,
                             QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormShiftPage), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    ui->labelTitle->setText(qstrTitle);
    pOutcome = new TDocumentOutcome(
        this, kind, quint16Session,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    // One to twelve digits, or nothing.
    ui->lineEditOperatorINN->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), this));
    ui->lineEditOperatorINN->setMaxLength(12);
    pRequestLock->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormShiftPage::submit);
}

FormShiftPage::~FormShiftPage()
{
    delete ui;
}

void FormShiftPage::submit()
{
    // A second press while the register works would send a second document.
    if (!pRequestLock->tryLock())
        return;
    QString qstrName = ui->lineEditOperatorName->text();
    QString qstrINN = ui->lineEditOperatorINN->text();
    pOutcome->send([&]() { request(qstrName, qstrINN); });
}
