#ifndef TDOCUMENTOUTCOME_H
#define TDOCUMENTOUTCOME_H

// What the shift and cash pages and the report on settlements do after their document went:
// tell the person what the register made of it. An accepted document is named in the popup with its own
// number: the shift's for a shift document, with the ФН's number of it as "ФД № …"; the register's count of
// cash-ins or cash-outs for the cash documents, which the ФН does not number. When the answer is lost (no
// answer, a damaged one, the link gone), the page asks the register before anything goes again (the ФН's
// shift state, the cash counter or the ФН's last document number read just before the document) and
// says whether the document was made. Only the register's own refusal (a code below 0x1000) means
// that nothing was made.
//
// How a page uses it: send() with a function that emits its request. The page stack joins the
// command object's completion and errors and the reading object's status, counter and session
// ends to the slots of the page's outcome(). A page without a reading object works as before:
// the reads simply never come back.

#include "lsrecords.h"

#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class TBaseWidget;

class TDocumentOutcome : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        OpenShift,
        CloseShift,
        InputCash,
        OutputCash,
        CalculationReport
    };
    using SettingsRequest = std::function<void(quint16 quint16Session, QQueue<quint16>& qque)>;
    using Notifier = std::function<void(QString& qstrText)>;
    using Emitter = std::function<void()>;

    TDocumentOutcome(TBaseWidget* page, Kind kind, quint16 quint16Session, SettingsRequest request,
                     Notifier notify);
    // For a requester without a page: inform shows a text in the information box, done ends
    // the work the document started.
    TDocumentOutcome(QObject* parent, Kind kind, quint16 quint16Session, SettingsRequest request,
                     Notifier notify, Notifier inform, Emitter done);

    // Sends the page's document, for a cash document with its amount. While an earlier
    // document's fate is unknown, asks the register instead and returns false.
    bool send(const Emitter& emitter, double dSum = 0.0);

public slots:
    void slotCompleted();
    void slotRefused(quint16 quint16Error);
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    void slotOperationCounter(quint16 quint16Session, quint16 quint16Number, quint32 quint32Value);
    void slotSessionCompleted(quint16 quint16Session);
    // The reading object lost its request (no answer, the link gone): told with what is known.
    void slotReadWrittenOff(quint16 quint16Session);

signals:
    // A lost answer was settled: the register had made the document, which is not sent again.
    void signalMadeAfterLoss();

private:
    enum class Step
    {
        Idle,
        Sent,
        Reading,
        Asking
    };
    bool cash() const { return kind == Kind::InputCash || kind == Kind::OutputCash; }
    // Read just before the document too: what it must exceed if the answer is lost.
    bool readsBefore() const { return cash() || kind == Kind::CalculationReport; }
    quint16 counterNumber() const { return kind == Kind::InputCash ? 301 : 303; }
    void read();
    void told();
    void settle();
    QString acceptedText() const;
    void tell(const QString& qstrText);

    Kind kind;
    quint16 quint16Session;
    SettingsRequest funcRequest;
    Notifier funcNotify;
    Notifier funcInform;
    Emitter funcDone;
    Step step = Step::Idle;
    bool boolSending = false;
    bool boolSendFailed = false;
    // The answer of the last document was lost: the register is asked before the next one.
    bool boolLost = false;
    double dSum = 0.0;
    // The cash counter as read just before the document, and as read last.
    quint32 quint32CountBefore = 0;
    bool boolCountBefore = false;
    quint32 quint32Count = 0;
    bool boolCount = false;
    LS::TStatusFN objStatus{};
    bool boolStatus = false;
    // The ФН's last document number as read just before the document.
    quint32 quint32NumberBefore = 0;
    bool boolNumberBefore = false;
    // The read before the document was written off.
    bool boolReadBeforeLost = false;
    LS::TCurrentShiftParametersFN objShift{};
    bool boolShift = false;
};

#endif // TDOCUMENTOUTCOME_H
