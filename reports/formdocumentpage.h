#ifndef FORMDOCUMENTPAGE_H
#define FORMDOCUMENTPAGE_H

// The shift and cash pages: a form whose OK sends one document in the cashier's name, and the
// document's outcome, which tells the person what the register made of it and never lets it go
// twice while its fate is unknown. OK stays disabled while the register works on the document.
// A shift page whose document the ФН proved made after a lost answer keeps OK greyed, with its
// reason, until the page is left: OK would send it again. A cash document proved made so says it
// again at the next OK and offers to send a new one. A page brings its form and its request;
// this holds the rest.

#include "tbasewidget.h"
#include "tdocumentoutcome.h"

#include <QQueue>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class TRequestLock;

class FormDocumentPage : public TBaseWidget
{
    Q_OBJECT

public:
    // What tells the person what became of the page's document; the stack joins it.
    TDocumentOutcome* outcome() const { return pOutcome; }

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the register accepted.
    void signalOSD(QString& qstrText);

protected:
    FormDocumentPage(TDocumentOutcome::Kind kind, quint16 quint16Session, QWidget* parent);
    // Once the page's form is set up: its title, and the box whose OK sends the document.
    void joinForm(QLabel* title, const QString& qstrTitle, QDialogButtonBox* buttonBox);
    // Sends the page's document, for a cash document with its amount, unless the register
    // works on one: a second press would send a second document. The emitter may run after
    // the register has been asked, so it owns what it sends.
    void send(const TDocumentOutcome::Emitter& emitter, double dSum = 0.0);
    // What OK does: the page reads its form and sends.
    virtual void submit() = 0;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // OK greyed, with its reason, while this visit's document is proved made.
    void barOk();
    void tell(TDocumentOutcome::Fate fate, const QString& qstrText);

    TRequestLock* pRequestLock;
    TDocumentOutcome* pOutcome;
    QPushButton* pOk = nullptr;
    // The ФН proved this visit's shift document made after its answer was lost.
    bool boolProvedMade = false;
    // The person asked for a new document although the last one is proved made.
    bool boolAnother = false;
};

#endif // FORMDOCUMENTPAGE_H
