#include "formdocumentpage.h"

#include "trequestlock.h"

#include <QDialogButtonBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>

FormDocumentPage::FormDocumentPage(TDocumentOutcome::Kind kind, quint16 quint16Session, QWidget* parent)
    : TBaseWidget(parent), pRequestLock(new TRequestLock(this))
{
    pOutcome = new TDocumentOutcome(
        this, kind, quint16Session,
        [this](quint16 quint16Session, QQueue<quint16>& qque)
        { emit signalGetSettings(quint16Session, qque); },
        [this](QString& qstrText) { emit signalOSD(qstrText); });
    if (kind == TDocumentOutcome::Kind::OpenShift || kind == TDocumentOutcome::Kind::CloseShift)
        connect(pOutcome, &TDocumentOutcome::signalMadeAfterLoss, this,
                [this]()
                {
                    boolHeld = true;
                    holdOk();
                });
}

void FormDocumentPage::holdOk()
{
    if (!boolHeld || !pOk)
        return;
    pOk->setEnabled(false);
    pOk->setToolTip(
        QStringLiteral("Кнопка недоступна: документ уже принят ФН, повторно он не отправляется."));
}

void FormDocumentPage::hideEvent(QHideEvent* event)
{
    // Left: the next visit starts afresh, and the register judges what it is sent then.
    if (!event->spontaneous() && boolHeld)
    {
        boolHeld = false;
        if (pOk)
        {
            pOk->setToolTip(QString());
            // The lock holds the button box, not OK itself.
            pOk->setEnabled(true);
        }
    }
    TBaseWidget::hideEvent(event);
}

void FormDocumentPage::joinForm(QLabel* title, const QString& qstrTitle, QDialogButtonBox* buttonBox)
{
    title->setText(qstrTitle);
    pRequestLock->addWidget(buttonBox);
    pOk = buttonBox->button(QDialogButtonBox::Ok);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FormDocumentPage::submit);
}

void FormDocumentPage::send(const TDocumentOutcome::Emitter& emitter, double dSum)
{
    if (boolHeld || !pRequestLock->tryLock())
        return;
    pOutcome->send(emitter, dSum);
}
