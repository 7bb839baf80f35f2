#include "sendpage6_0.h"

#include "ofddialogsend.h"
#include "twizardaccessors.h"
#include "ui_sendpage6_0.h"

#include <QWizard>

SendPage6_0::SendPage6_0(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::SendPage6_0), pWizard(wizard)
{
    ui->setupUi(this);
    // The asterisk makes the address mandatory: Next waits for one.
    registerField(QStringLiteral("lineEditAddress*"), ui->lineEditAddress);
    registerField(QStringLiteral("spinBoxPort"), ui->spinBoxPort);
    connect(ui->pushButtonOFD, &QAbstractButton::clicked, this, &SendPage6_0::slotOFD);
}

SendPage6_0::~SendPage6_0()
{
    delete ui;
}

void SendPage6_0::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
    // Every visit starts again from what the register holds.
    ui->lineEditAddress->setText(pWizard->addressOFD());
    ui->spinBoxPort->setValue(pWizard->portOFD());
}

void SendPage6_0::cleanupPage()
{
    // Back on the operation page, "Обновить" is its own again.
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, true);
}

void SendPage6_0::slotOFD()
{
    OFDDialogSend dialog(this);
    if (dialog.exec() == QDialog::Accepted)
    {
        ui->lineEditAddress->setText(dialog.address());
        ui->spinBoxPort->setValue(dialog.port());
    }
}
