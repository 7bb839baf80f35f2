#ifndef CLOSEPAGE7_1_H
#define CLOSEPAGE7_1_H

// Page 16: sets the register's clock from the computer's (when the user wants that), closes the
// ФН, reads its status again and shows the new phase and warnings. Once per entry; an error
// ends the chain and stays on the page. The closing goes by the one rule of fiscal documents
// (TDocumentOutcome): when its end is not known (no answer, a damaged one, another command's,
// the link gone) the ФН is asked whether it closed, and while that stays unknown an entry asks
// the ФН first and closes it only when it proves open.

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tdocumentoutcome.h"
#include "tworkingpage.h"

#include <QQueue>
#include <QTimer>
#include <QWizardPage>

class TCloseFN;
class TGetSettings;
class TSettings;
class TWizardAccessors;

namespace Ui
{
class ClosePage7_1;
}

class ClosePage7_1 : public QWizardPage, public TWorkingPage
{
    Q_OBJECT
public:
    static constexpr quint16 SessionClock = SessionNumbers::FnCloseClock;
    static constexpr quint16 SessionStatus = SessionNumbers::FnCloseStatus;
    static constexpr int NoAnswerMs = 7000;

    explicit ClosePage7_1(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~ClosePage7_1() override;

    // How long the page waits for any sign of the register (tests shorten it); 0 restores it.
    static void setNoAnswerInterval(int ms);

    // The wizard's wiring of the clock write, the status read and the closing to this page.
    void attach(TSettings& settings, TGetSettings& getSettings, TCloseFN& closeFN);
    // The closing's outcome; the wizard joins it as every fiscal document's.
    TDocumentOutcome* outcome() { return &objOutcome; }

    void initializePage() override;
    void cleanupPage() override;
    int nextId() const override;
    // Finish waits for the chain: leaving half-way would not show how the ФН ended up.
    bool isComplete() const override;

    void commandIsExecuted() override;
    void viewError(QString text) override;
    void viewFailure(quint16 code, QString text) override;
    void viewErrorExecuted(quint8 status, QString equipment) override;
    bool answersPauses() const override;

    // "Фаза жизни: …\nПредупреждения: …" for a status record.
    static QString statusText(const LS::TStatusFN& status);

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    void signalViewInformation();
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void signalError(quint16 quint16Error);
    void signalCloseFN(QString& qstrOperator);
    void signalCloseFN();

public slots:
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotSessionCompleted(quint16 quint16Session);
    void slotCompleted();
    void slotViewInformation();
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void slotNoAnswer();

private:
    // The clock, then the closing; or the closing at once.
    void beginChain();
    void startClosing();
    // «Назад» and «В начало» after a failure; neither while the closing runs.
    void offerWayBack(bool offered);
    bool automaticMode() const;
    // The ФН is being asked what became of a closing: the wait says so.
    void showChecking(TOutcomeWords::Asked why);
    // What the outcome found: the closing made, not made, or not known.
    void slotTold(TDocumentOutcome::Fate fate, const QString& qstrText, bool boolEarlier);

    Ui::ClosePage7_1* ui;
    TWizardAccessors* pWizard;
    QTimer objNoAnswer;
    // Zeroed on entry; boolStatusRead tells whether this entry's read brought a record.
    LS::TStatusFN objStatus;
    bool boolStatusRead = false;
    // From entry until the result or an error is shown.
    bool boolWorking = false;
    // From entry until the page is left: late answers after that start nothing.
    bool boolEntered = false;
    // The closing went to the register and its answer has not come.
    bool boolClosingSent = false;
    // The page's own status read after the closing is under way.
    bool boolStatusReading = false;
    TDocumentOutcome objOutcome;
};

#endif // CLOSEPAGE7_1_H
