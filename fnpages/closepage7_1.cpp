#include "closepage7_1.h"

#include "errorcodes.h"
#include "errorcrwidget.h"
#include "fnstatustexts.h"
#include "hidepanel.h"
#include "lsrecords.h"
#include "registertime.h"
#include "settingskeys.h"
#include "tclosefn.h"
#include "tgetsettings.h"
#include "tsettings.h"
#include "twizardaccessors.h"
#include "ui_closepage7_1.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcClose, "nakopa.close", QtCriticalMsg)

namespace
{
constexpr quint16 ParameterClock = 11;
constexpr quint16 ParameterStatusFN = 200;

int& noAnswerInterval()
{
    static int ms = ClosePage7_1::NoAnswerMs;
    return ms;
}
} // namespace

ClosePage7_1::ClosePage7_1(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::ClosePage7_1), pWizard(wizard),
      objOutcome(TDocumentOutcome::Kind::CloseFN, SessionStatus, this)
{
    ui->setupUi(this);
    std::memset(&objStatus, 0, sizeof(objStatus));
    ui->error->hide();
    ui->errorCR->hide();
    ui->waitWidget->hide();
    ui->labelSuccess->hide();
    ui->labelTitleFN->hide();
    ui->labelStatusFN->hide();

    objNoAnswer.setSingleShot(true);
    connect(&objNoAnswer, &QTimer::timeout, this, &ClosePage7_1::slotNoAnswer);
    connect(this, &ClosePage7_1::signalViewInformation, this, &ClosePage7_1::slotViewInformation);
    connect(ui->errorCR, &ErrorCRWidget::sendSetConfirmation, this, &ClosePage7_1::slotSetConfirmation);
    connect(&objOutcome, &TDocumentOutcome::signalTold, this, &ClosePage7_1::slotTold);
    // At the entry the rule asks the ФН about an earlier closing first: the wait says so.
    connect(&objOutcome, &TDocumentOutcome::signalAsking, this,
            [this]()
            {
                if (boolEntered && !boolClosingSent)
                    showChecking(TOutcomeWords::Asked::Earlier);
            });
}

ClosePage7_1::~ClosePage7_1()
{
    delete ui;
}

void ClosePage7_1::setNoAnswerInterval(int ms)
{
    noAnswerInterval() = ms > 0 ? ms : NoAnswerMs;
}

void ClosePage7_1::attach(TSettings& settings, TGetSettings& getSettings, TCloseFN& closeFN)
{
    connect(this, &ClosePage7_1::signalSettings, &settings, &TSettings::slotSettings);
    connect(&settings, &TProtocol::signalSessionCompleted, this, &ClosePage7_1::slotSessionCompleted);
    connect(this, &ClosePage7_1::signalGetSettings, &getSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&getSettings, &TGetSettings::signalGetStatusFN, this, &ClosePage7_1::slotGetStatusFN);
    connect(&getSettings, &TProtocol::signalSessionCompleted, this, &ClosePage7_1::slotSessionCompleted);
    connect(this, qOverload<QString&>(&ClosePage7_1::signalCloseFN), &closeFN,
            qOverload<QString&>(&TCloseFN::slotCloseFN));
    connect(this, qOverload<>(&ClosePage7_1::signalCloseFN), &closeFN, qOverload<>(&TCloseFN::slotCloseFN));
    connect(&closeFN, &TProtocol::signalCompleted, this, &ClosePage7_1::slotCompleted);
}

bool ClosePage7_1::automaticMode() const
{
    return pWizard->workModes() & LS::WorkMode::Automatic;
}

void ClosePage7_1::initializePage()
{
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton2, true);
        w->button(QWizard::CustomButton2)->setEnabled(false);
    }
    hidePanel(ui->labelSuccess);
    hidePanel(ui->labelTitleFN);
    hidePanel(ui->labelStatusFN);
    hidePanel(ui->error);
    hidePanel(ui->errorCR);
    ui->waitWidget->setText(QStringLiteral("Выполнение..."));
    ui->waitWidget->start();

    // What the last entry read must not pass for this one's.
    std::memset(&objStatus, 0, sizeof(objStatus));
    boolStatusRead = false;
    boolEntered = true;
    boolWorking = true;
    boolClosingSent = false;
    boolStatusReading = false;
    emit completeChanged();

    objNoAnswer.setInterval(noAnswerInterval());
    // Started before the first request: a request refused at once stops it again.
    objNoAnswer.start();
    // A closing whose end was never learnt: the ФН is asked before anything goes.
    objOutcome.ask([this]() { beginChain(); });
}

void ClosePage7_1::beginChain()
{
    if (!boolEntered)
        return;
    hidePanel(ui->error);
    ui->waitWidget->setText(QStringLiteral("Выполнение..."));
    ui->waitWidget->start();
    objNoAnswer.start();
    const bool dateSync = SettingsKeys::nakopaValue(SettingsKeys::DateSync, true).toBool();
    if (dateSync)
    {
        QQueue<quint16> numbers;
        numbers.enqueue(ParameterClock);
        QQueue<QByteArray> values;
        values.enqueue(registerClockValue(QDateTime::currentDateTime()));
        emit signalSettings(SessionClock, numbers, values);
    }
    else
    {
        startClosing();
    }
}

void ClosePage7_1::cleanupPage()
{
    // Left (or the wizard restarted): what comes late starts nothing more.
    objNoAnswer.stop();
    boolEntered = false;
    boolWorking = false;
    boolClosingSent = false;
    boolStatusReading = false;
    ui->waitWidget->stop();
    offerWayBack(false);
}

void ClosePage7_1::offerWayBack(bool offered)
{
    // After a failure the choice on page 15 may be changed and the closing tried again; while
    // the closing runs, or once the ФН is closed, there is no way back.
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::NoBackButtonOnLastPage, !offered);
        if (boolEntered)
            w->button(QWizard::CustomButton2)->setEnabled(offered);
    }
}

int ClosePage7_1::nextId() const
{
    return -1;
}

bool ClosePage7_1::isComplete() const
{
    return !boolWorking;
}

void ClosePage7_1::startClosing()
{
    boolWorking = true;
    emit completeChanged();
    // A refused clock write offered a way back; the closing itself now runs.
    offerWayBack(false);
    objNoAnswer.start();
    boolClosingSent = true;
    const bool automatic = automaticMode();
    const QString person = automatic ? QString() : field(QStringLiteral("lineEditOperator")).toString();
    objOutcome.send(
        [this, automatic, person]()
        {
            if (automatic)
            {
                emit signalCloseFN();
                return;
            }
            QString qstrPerson = person;
            emit signalCloseFN(qstrPerson);
        },
        // What the ФН held as the operation page read it: the closing must move it, should its
        // answer be lost.
        pWizard->fiscalMark());
}

void ClosePage7_1::slotSessionCompleted(quint16 quint16Session)
{
    if (!boolEntered)
        return;
    if (quint16Session == SessionClock)
    {
        // A refused write has been shown already; the closing goes on all the same.
        startClosing();
    }
    else if (quint16Session == SessionStatus && boolStatusReading)
    {
        boolStatusReading = false;
        objNoAnswer.stop();
        emit signalViewInformation();
    }
}

void ClosePage7_1::slotCompleted()
{
    if (!boolEntered || !boolClosingSent)
        return;
    boolClosingSent = false;
    boolStatusReading = true;
    objNoAnswer.start();
    QQueue<quint16> numbers;
    numbers.enqueue(ParameterStatusFN);
    emit signalGetSettings(SessionStatus, numbers);
}

void ClosePage7_1::slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    // The outcome's reads are its own.
    if (quint16Session != SessionStatus || !boolEntered || !boolStatusReading)
        return;
    objStatus = obj;
    boolStatusRead = true;
}

QString ClosePage7_1::statusText(const LS::TStatusFN& status)
{
    return QStringLiteral("Фаза жизни: ") + LS::phaseNameFN(status.quint8Phase) + QStringLiteral("\n") +
           QStringLiteral("Предупреждения: ") + warningsTextFN(status.quint8Warnings);
}

void ClosePage7_1::slotViewInformation()
{
    hidePanel(ui->error);
    hidePanel(ui->errorCR);
    ui->waitWidget->stop();
    ui->labelSuccess->show();
    // The ФН closed; without a status record there is nothing true to say of its state.
    if (boolStatusRead)
    {
        ui->labelStatusFN->setText(statusText(objStatus));
        ui->labelTitleFN->show();
        ui->labelStatusFN->show();
    }
    else
    {
        qCInfo(lcClose) << "closed, status not read";
    }
    boolWorking = false;
    emit completeChanged();
    if (QWizard* w = wizard())
        w->button(QWizard::CustomButton2)->setEnabled(true);
}

void ClosePage7_1::commandIsExecuted()
{
    if (!boolEntered)
        return;
    hidePanel(ui->error);
    hidePanel(ui->errorCR);
    if (ui->waitWidget->isHidden())
        ui->waitWidget->start();
    objNoAnswer.start();
}

void ClosePage7_1::viewError(QString text)
{
    objNoAnswer.stop();
    ui->waitWidget->stop();
    ui->error->viewError(text);
    boolWorking = false;
    emit completeChanged();
    if (boolEntered)
        offerWayBack(true);
}

void ClosePage7_1::viewFailure(quint16 code, QString text)
{
    if (boolEntered && objOutcome.isBusy())
    {
        // The register's own refusal: nothing was closed, and it says why.
        if (boolClosingSent && code < ErrorCode::InterfaceNotConnected)
        {
            boolClosingSent = false;
            viewError(text);
            return;
        }
        // Any other end: the outcome asks the ФН and tells what it holds.
        showChecking(TOutcomeWords::Asked::Lost);
        return;
    }
    boolClosingSent = false;
    viewError(text);
}

void ClosePage7_1::showChecking(TOutcomeWords::Asked why)
{
    hidePanel(ui->error);
    ui->waitWidget->setText(TOutcomeWords::asking(objOutcome.kind(), why));
    ui->waitWidget->start();
    objNoAnswer.start();
}

void ClosePage7_1::slotTold(TDocumentOutcome::Fate fate, const QString& qstrText, bool boolEarlier)
{
    boolClosingSent = false;
    objNoAnswer.stop();
    if (!boolEntered)
        return;
    const TDocumentOutcome::Mark& found = objOutcome.found();
    const QString state = found.boolStatus ? QLatin1Char('\n') + statusText(found.objStatus) : QString();
    if (fate == TDocumentOutcome::Fate::Made && !boolEarlier)
    {
        objStatus = found.objStatus;
        boolStatusRead = found.boolStatus;
        emit signalViewInformation();
        ui->labelStatusFN->setText(qstrText + state);
        return;
    }
    ui->waitWidget->stop();
    if (fate == TDocumentOutcome::Fate::Made)
        // An earlier closing closed it: this visit sent nothing, and nothing is left to send. No
        // error: the ФН is closed as the person wanted.
        ui->error->viewNotice(qstrText + QLatin1Char('\n') +
                              TOutcomeWords::notSentAfterEarlier(objOutcome.kind(), objOutcome.kind()) +
                              state);
    else if (fate == TDocumentOutcome::Fate::NotMade)
        ui->error->viewError(qstrText + state + QLatin1Char('\n') +
                             TOutcomeWords::sendAgain(objOutcome.kind()));
    else
        ui->error->viewError(qstrText);
    boolWorking = false;
    emit completeChanged();
    // Back is safe either way: an entry asks the ФН first while the closing's end is unknown. A
    // closed ФН leaves only the way from the start.
    offerWayBack(fate != TDocumentOutcome::Fate::Made);
    if (fate == TDocumentOutcome::Fate::Made)
        if (QWizard* w = wizard())
            w->button(QWizard::CustomButton2)->setEnabled(true);
}

void ClosePage7_1::viewErrorExecuted(quint8 status, QString equipment)
{
    if (!ui->errorCR->isHidden())
        return;
    objNoAnswer.stop();
    ui->waitWidget->stop();
    ui->errorCR->viewStatus(status, equipment);
}

bool ClosePage7_1::answersPauses() const
{
    return true;
}

void ClosePage7_1::slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation)
{
    objNoAnswer.start();
    ui->waitWidget->start();
    emit sendSetConfirmation(quint8Confirmation, intSizeConfirmation);
}

void ClosePage7_1::slotNoAnswer()
{
    // What the outcome waits for will not come: it says what that means for the closing.
    if (objOutcome.isBusy())
    {
        if (boolClosingSent)
            showChecking(TOutcomeWords::Asked::NoAnswer);
        objOutcome.giveUp(ErrorCode::NoAnswer);
        return;
    }
    emit signalError(ErrorCode::NoAnswer);
}
