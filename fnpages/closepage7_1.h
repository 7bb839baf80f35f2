#ifndef CLOSEPAGE7_1_H
#define CLOSEPAGE7_1_H

// Page 16: sets the register's clock from the computer's (when the user wants that), closes the
// ФН, reads its status again and shows the new phase and warnings. Once per entry; an error
// ends the chain and stays on the page. When the closing's end is not known (no answer, a
// damaged one, another command's, the link gone) the page asks the ФН whether it closed before
// it offers to close it again: only the register's own refusal leaves that way open at once.

#include "lsrecords.h"
#include "sessionnumbers.h"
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
    void startClosing();
    // «Назад» and «В начало» after a failure; neither while the closing runs.
    void offerWayBack(bool offered);
    bool automaticMode() const;
    // The closing's end is not known (code): the ФН's status is read to learn it.
    void checkClosing(quint16 code);
    // The status read of the check has ended: what the ФН holds, in words.
    void settleCheck();
    // Whether the ФН closed is not known; the reason why it could not be asked.
    void showCheckUnknown(const QString& reason);
    QString lostClause() const;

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
    // The ФН is being asked whether it closed; quint16LostCode says how the answer was lost.
    bool boolChecking = false;
    quint16 quint16LostCode = 0;
};

#endif // CLOSEPAGE7_1_H
