#ifndef TDOCUMENTOUTCOME_H
#define TDOCUMENTOUTCOME_H

// What the shift and cash pages do after their document went: tell the person what the
// register made of it. An accepted document is named in the popup with its own number: the
// shift's for a shift document, with the ФН's number of it as "ФД № …"; the register's count of
// cash-ins or cash-outs for the cash documents, which the ФН does not number. When the answer is lost (no
// answer, a damaged one, the link gone), the page asks the register before anything goes again (the ФН's
// shift state, or the cash counter read just before the document) and says whether the document was made.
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
        OutputCash
    };
    using SettingsRequest = std::function<void(quint16 quint16Session, QQueue<quint16>& qque)>;
    using Notifier = std::function<void(QString& qstrText)>;
    using Emitter = std::function<void()>;

    TDocumentOutcome(TBaseWidget* page, Kind kind, quint16 quint16Session, SettingsRequest request,
                     Notifier notify);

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

private:
    enum class Step
    {
        Idle,
        Sent,
        Reading,
        Asking
    };
    bool cash() const { return kind == Kind::InputCash || kind == Kind::OutputCash; }
    quint16 counterNumber() const { return kind == Kind::InputCash ? 301 : 303; }
    void read();
    void told();
    void settle();
    QString acceptedText() const;
    static void tell(TBaseWidget* page, const QString& qstrText);

    TBaseWidget* pPage;
    Kind kind;
    quint16 quint16Session;
    SettingsRequest funcRequest;
    Notifier funcNotify;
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
    LS::TCurrentShiftParametersFN objShift{};
    bool boolShift = false;
};

#endif // TDOCUMENTOUTCOME_H
