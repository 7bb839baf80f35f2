#ifndef REGISTRATIONPAGE5_4_H
#define REGISTRATIONPAGE5_4_H

// Page 12: sets the register's clock and number, sends the registration or re-registration
// report made from the wizard's fields, reads the ФН's state back and shows it.
//
// A register that keeps silent past the page's wait may still answer: its late answer goes on
// with the chain from the step it completes. The report goes by the one rule of fiscal
// documents (TDocumentOutcome): one whose end is not known (no answer, a damaged one, another
// command's, the link gone) is not sent again; the ФН's phase and registration count tell
// whether it took it, and while that stays unknown an entry asks the ФН first and sends only
// when it proves the report was not taken. Only the register's own refusal lets the report be
// sent again at once.

#include "lsrecords.h"
#include "lsregistration.h"
#include "sessionnumbers.h"
#include "tdocumentoutcome.h"
#include "tworkingpage.h"

#include <QDateTime>
#include <QQueue>
#include <QTimer>
#include <QWizardPage>

namespace Ui
{
class RegistrationPage5_4;
}

class RegistrationPage5_4 : public QWizardPage, public TWorkingPage
{
    Q_OBJECT
public:
    static constexpr quint16 SessionWrite = SessionNumbers::FnRegistrationWrite;
    static constexpr quint16 SessionReport = SessionNumbers::FnRegistrationReport;
    static constexpr quint16 SessionStatus = SessionNumbers::FnRegistrationStatus;
    static constexpr quint16 SessionValidity = SessionNumbers::FnRegistrationValidity;
    static constexpr int NoAnswerMs = 7000;
    static constexpr int BlockWidth = 40;

    // Where the visit stands. The clock and the number are written in two steps of session 19,
    // so that a refused number can end the visit while a refused clock does not.
    enum class Step
    {
        Idle,
        // An earlier report's end is not known: the ФН is asked before anything goes.
        Checking,
        WritingClock,
        WritingNumber,
        Reporting,
        ReadingStatus,
        ReadingValidity,
        Done,
        Failed
    };

    explicit RegistrationPage5_4(QWidget* parent = nullptr);
    ~RegistrationPage5_4() override;

    // How long the page waits for any sign of the register (tests shorten it); 0 restores it.
    static void setNoAnswerInterval(int ms);

    void initializePage() override;
    void cleanupPage() override;
    int nextId() const override;

    void commandIsExecuted() override;
    void viewError(QString text) override;
    void viewFailure(quint16 code, QString text) override;
    void viewErrorExecuted(quint8 status, QString equipment) override;
    bool answersPauses() const override;

    // Fills the record from the wizard's fields and sends it as the report (session 50).
    void buildRegistration();

    Step step() const { return stepNow; }
    const LS::TRegistration& registration() const { return objRegistration; }
    // The report's outcome; the wizard joins it as every fiscal document's.
    TDocumentOutcome* outcome() { return &objOutcome; }

    // The result shown when the chain has ended: a validity not read is said to be unread.
    static QString statusText(const LS::TStatusFN& status, const LS::TValidityFN& validity,
                              bool boolValidity = true);
    // The register keeps wall-clock time: the PC's wall fields counted as UTC seconds.
    static quint32 clockValue(const QDateTime& localNow);
    // A line centred in a block of 40 spaces.
    static QString centredBlock(const QString& line);

signals:
    void signalGetSettings(ushort quint16Session, QQueue<quint16>& qque);
    void signalSettings(ushort quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalRegistrationFN(ushort quint16Session, LS::TRegistration& obj);
    void signalViewInformation();
    void sendSetConfirmation(uchar quint8Confirmation, int intSizeConfirmation);
    void signalError(ushort quint16Error);

public slots:
    void slotGetStatusFN(ushort quint16Session, LS::TStatusFN& obj);
    void slotGetValidityFN(ushort quint16Session, LS::TValidityFN& obj);
    void slotSessionCompleted(ushort quint16Session);
    void slotViewInformation();
    void slotSetConfirmation(uchar quint8Confirmation, int intSizeConfirmation);
    void slotNoAnswer();
    void slotReadRefused(ushort quint16Session, quint16 quint16Number, quint16 quint16Result);

private:
    bool isSet(const char* name) const;
    QString text(const char* name) const;
    // The non-empty lines of fields prefix1 .. prefixN.
    QStringList lines(const char* prefix, int count) const;
    void writeParameter(Step next, quint16 number, const QByteArray& value);
    void readParameter(Step next, quint16 session, quint16 number);
    // The ways on from the page: «В начало», and «Назад» to the summary while the report has
    // not reached the ФН, so that the fields can be changed and the report sent again.
    void offerWays(bool toStart, bool back);
    // A step ends and the next begins: an error shown for the page's own time-out gives way.
    void resumeAfterLateAnswer();
    // The chain has read the ФН's state back after the report: the result.
    void finishChain();
    // The report this visit is to send.
    TDocumentOutcome::Kind reportKind() const;
    // The step now under way in words, as the heading of an error it ends with.
    QString stepFailure() const;
    // The clock and the number, then the report.
    void startWrites();
    // The ФН is being asked what became of a report: the wait says so.
    void showChecking(TOutcomeWords::Asked why);
    // What the outcome found: the report taken, not taken, or not known.
    void slotTold(TDocumentOutcome::Fate fate, const QString& qstrText, bool boolEarlier);
    // The report was answered but the ФН's state could not be read back.
    void showAcceptedUnread(const QString& reason);

    Ui::RegistrationPage5_4* ui;
    LS::TStatusFN objStatus;
    LS::TValidityFN objValidity;
    // Whether objValidity holds what the ФН told, not zeros.
    bool boolValidityRead = false;
    QTimer objNoAnswer;
    LS::TRegistration objRegistration;
    Step stepNow = Step::Idle;
    bool boolReportAccepted = false;
    // The error shown is the page's own time-out, which a late answer still overrides.
    bool boolWaitingLate = false;
    bool boolReportingTimeout = false;
    // The register refused to set its clock; the visit goes on, and the result says so.
    QString qstrClockRefused;
    TDocumentOutcome objOutcome;
};

#endif // REGISTRATIONPAGE5_4_H
