#include "formdocumentpage.h"

#include "fiscalkinds.h"
#include "terror.h"
#include "trequestlock.h"

#include <QDialogButtonBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

FormDocumentPage::FormDocumentPage(TDocumentOutcome::Kind kind, quint16 quint16Session, QWidget* parent)
    : TBaseWidget(parent), pRequestLock(new TRequestLock(this)),
      pOutcome(new TDocumentOutcome(kind, quint16Session, this))
{
    connect(pOutcome, &TDocumentOutcome::signalAccepted, this,
            [this](QString qstrText) { emit signalOSD(qstrText); });
    connect(pOutcome, &TDocumentOutcome::signalTold, this, &FormDocumentPage::tell);
    // The work the document started ends here: the dialog closes and the buttons come back.
    connect(pOutcome, &TDocumentOutcome::signalDone, this, &TBaseWidget::signalCompleted);
    // Said once more at a press, with the way to a new document should one be wanted.
    connect(pOutcome, &TDocumentOutcome::signalProvedMade, this,
            [this](const QString& qstrText)
            {
                TError::Box box = TError::informationBox(qstrText, parentWidget());
                box.actionText = QStringLiteral("Отправить новый документ");
                box.closeText = QStringLiteral("Не отправлять");
                box.action = [this]()
                {
                    // Nothing went at the press that brought the box: its lock is let go here.
                    pRequestLock->unlock();
                    boolAnother = true;
                    submit();
                    boolAnother = false;
                };
                TError::present(box);
            });
}

void FormDocumentPage::tell(TDocumentOutcome::Fate fate, const QString& qstrText)
{
    // A document the outcome does not keep from a second press itself (a shift's) is kept by
    // its page: OK stays greyed until the page is left.
    if (fate == TDocumentOutcome::Fate::Made && !FiscalKinds::rule(pOutcome->kind()).keepsProved)
    {
        boolProvedMade = true;
        barOk();
    }
    QString qstrInformation = qstrText;
    emit signalInformation(qstrInformation);
}

void FormDocumentPage::barOk()
{
    if (!boolProvedMade || !pOk)
        return;
    pOk->setEnabled(false);
    pOk->setToolTip(
        QStringLiteral("Кнопка недоступна: документ уже принят ФН, повторно он не отправляется."));
}

void FormDocumentPage::showEvent(QShowEvent* event)
{
    TBaseWidget::showEvent(event);
    // A document of this page's kind whose fate is kept unknown (its answer was lost, or the
    // program ended while it was under way) is asked about and told as the page opens, before
    // anything is pressed; the page's buttons wait meanwhile.
    if (!event->spontaneous() && !pOutcome->isBusy() && pOutcome->isUnknown() && pRequestLock->tryLock())
        pOutcome->check(nullptr);
}

void FormDocumentPage::hideEvent(QHideEvent* event)
{
    // Left: the next visit starts afresh, and the register judges what it is sent then.
    if (!event->spontaneous() && boolProvedMade)
    {
        boolProvedMade = false;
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
    if (boolProvedMade || !pRequestLock->tryLock())
        return;
    if (boolAnother)
        pOutcome->sendAnother(emitter, dSum);
    else
        pOutcome->send(emitter, dSum);
}
