#include "formdocumentpage.h"

#include "trequestlock.h"

#include <QDialogButtonBox>
#include <QLabel>

FormDocumentPage::FormDocumentPage(TDocumentOutcome::Kind kind, quint16 quint16Session, QWidget* parent)
    : TBaseWidget(parent), pRequestLock(new TRequestLock(this))
{
    pOutcome = new TDocumentOutcome(
        this, kind, quint16Session,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
}

void FormDocumentPage::joinForm(QLabel* title, const QString& qstrTitle, QDialogButtonBox* buttonBox)
{
    title->setText(qstrTitle);
    pRequestLock->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FormDocumentPage::submit);
}

void FormDocumentPage::send(const TDocumentOutcome::Emitter& emitter, double dSum)
{
    if (!pRequestLock->tryLock())
        return;
    pOutcome->send(emitter, dSum);
}
