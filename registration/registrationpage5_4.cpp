#include "registrationpage5_4.h"

#include "errorcodes.h"
#include "fnstatustexts.h"
#include "lmathf.h"
#include "nakopavariants.h"
#include "registertime.h"
#include "settingskeys.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_4.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QWizard>

#include <cstring>

Q_LOGGING_CATEGORY(lcRegistrationSend, "nakopa.registration", QtCriticalMsg)

namespace
{
constexpr quint16 ParameterClock = 11;
constexpr quint16 ParameterNumber = 10;
constexpr quint16 ParameterStatusFN = 200;
constexpr quint16 ParameterValidityFN = 202;

int& noAnswerInterval()
{
    static int ms = RegistrationPage5_4::NoAnswerMs;
    return ms;
}

struct Bit
{
    const char* field;
    quint8 value;
};

const Bit TaxationBits[] = {{"checkBoxBaseTax", 1},
                            {"checkBoxSimplifiedTaxIncome", 2},
                            {"checkBoxSimplifiedTaxIncomeMinusExpenses", 4},
                            {"checkBoxSingleTax", 8},
                            {"checkBoxSingleTaxAgricurtual", 16},
                            {"checkBoxPatentTax", 32}};
const Bit ModeBits[] = {{"checkBoxCryptoMode", 1},  {"checkBoxOfflineMode", 2},
                        {"checkBoxAutomatMode", 4}, {"checkBoxUseServiceSectorMode", 8},
                        {"checkBoxBSOMode", 16},    {"checkBoxInternetMode", 32}};
const Bit AgentBits[] = {{"checkBoxBankPayAgent", 1}, {"checkBoxBankPaySubAgent", 2},
                         {"checkBoxPayAgent", 4},     {"checkBoxPaySubAgent", 8},
                         {"checkBoxProcurator", 16},  {"checkBoxCommissionAgent", 32},
                         {"checkBoxAgent", 64}};
const Bit ReasonBits[] = {{"checkBoxReplaceFN", 1},
                          {"checkBoxReplaceOFD", 2},
                          {"checkBoxChangeUserRecvizit", 3},
                          {"checkBoxChangeSetup", 4}};
} // namespace

RegistrationPage5_4::RegistrationPage5_4(QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_4),
      objOutcome(TDocumentOutcome::Kind::Registration, SessionStatus, this)
{
    ui->setupUi(this);
    std::memset(&objStatus, 0, sizeof(objStatus));
    std::memset(&objValidity, 0, sizeof(objValidity));
    ui->error->hide();
    ui->errorCR->hide();
    ui->waitWidget->hide();
    objNoAnswer.setSingleShot(true);
    objNoAnswer.setInterval(noAnswerInterval());
    connect(&objNoAnswer, &QTimer::timeout, this, &RegistrationPage5_4::slotNoAnswer);
    connect(this, &RegistrationPage5_4::signalViewInformation, this,
            &RegistrationPage5_4::slotViewInformation);
    connect(ui->errorCR, &ErrorCRWidget::sendSetConfirmation, this,
            &RegistrationPage5_4::slotSetConfirmation);
    connect(&objOutcome, &TDocumentOutcome::signalTold, this, &RegistrationPage5_4::slotTold);
    // At the entry the rule asks the ФН about an earlier report first: the wait says so.
    connect(&objOutcome, &TDocumentOutcome::signalAsking, this,
            [this]()
            {
                if (stepNow != Step::Idle)
                    return;
                stepNow = Step::Checking;
                showChecking(TOutcomeWords::Asked::Earlier);
            });
}

RegistrationPage5_4::~RegistrationPage5_4()
{
    delete ui;
}

void RegistrationPage5_4::setNoAnswerInterval(int ms)
{
    noAnswerInterval() = ms > 0 ? ms : NoAnswerMs;
}

int RegistrationPage5_4::nextId() const
{
    return -1;
}

void RegistrationPage5_4::offerWays(bool toStart, bool back)
{
    QWizard* w = wizard();
    if (!w)
        return;
    // A final page shows «Назад» only when the wizard is told to.
    w->setOption(QWizard::NoBackButtonOnLastPage, !back);
    w->button(QWizard::CustomButton2)->setEnabled(toStart);
}

// ---- the chain

void RegistrationPage5_4::initializePage()
{
    objNoAnswer.setInterval(noAnswerInterval());
    ui->error->hide();
    ui->errorCR->hide();
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton2, true);
    offerWays(false, false);
    ui->labelSuccess->hide();
    ui->labelTitleFN->hide();
    ui->labelStatusFN->hide();
    std::memset(&objStatus, 0, sizeof(objStatus));
    std::memset(&objValidity, 0, sizeof(objValidity));
    boolValidityRead = false;
    boolReportAccepted = false;
    boolWaitingLate = false;
    qstrClockRefused.clear();
    ui->waitWidget->setText(QStringLiteral("Выполнение..."));
    ui->waitWidget->start();

    objRegistration.qstrNumberCR = text("lineEditNumberCR");
    // A report whose end was never learnt: the ФН is asked before anything goes.
    stepNow = Step::Idle;
    objOutcome.ask([this]() { startWrites(); });
}

void RegistrationPage5_4::startWrites()
{
    ui->waitWidget->setText(QStringLiteral("Выполнение..."));
    ui->waitWidget->start();
    const bool dateSync = SettingsKeys::nakopaValue(SettingsKeys::DateSync, true).toBool();
    if (dateSync)
    {
        writeParameter(Step::WritingClock, ParameterClock, registerClockValue(QDateTime::currentDateTime()));
    }
    else
    {
        writeParameter(Step::WritingNumber, ParameterNumber, toIbm866(objRegistration.qstrNumberCR));
    }
}

void RegistrationPage5_4::showChecking(TOutcomeWords::Asked why)
{
    ui->error->hide();
    ui->waitWidget->setText(TOutcomeWords::asking(objOutcome.kind(), why));
    ui->waitWidget->start();
    objNoAnswer.start();
}

void RegistrationPage5_4::cleanupPage()
{
    // Left (the wizard restarted): what is still under way no longer concerns this visit.
    objNoAnswer.stop();
    ui->waitWidget->stop();
    stepNow = Step::Idle;
    if (QWizard* w = wizard())
        w->setOption(QWizard::NoBackButtonOnLastPage, true);
    QWizardPage::cleanupPage();
}

void RegistrationPage5_4::writeParameter(Step next, quint16 number, const QByteArray& value)
{
    stepNow = next;
    QQueue<quint16> numbers;
    QQueue<QByteArray> values;
    numbers.enqueue(number);
    values.enqueue(value);
    // Started first: an answer given within the call must be able to stop it.
    objNoAnswer.start();
    emit signalSettings(SessionWrite, numbers, values);
}

void RegistrationPage5_4::readParameter(Step next, quint16 session, quint16 number)
{
    stepNow = next;
    QQueue<quint16> numbers;
    numbers.enqueue(number);
    objNoAnswer.start();
    emit signalGetSettings(session, numbers);
}

void RegistrationPage5_4::resumeAfterLateAnswer()
{
    if (!boolWaitingLate)
        return;
    boolWaitingLate = false;
    ui->error->hide();
    ui->labelSuccess->hide();
    ui->labelTitleFN->hide();
    ui->labelStatusFN->hide();
    ui->waitWidget->start();
    offerWays(false, false);
}

void RegistrationPage5_4::slotSessionCompleted(ushort quint16Session)
{
    // Only the step this visit waits for moves it on: another page's sessions, a completion
    // after leaving, or one behind an error already shown change nothing. A late answer after
    // the page's own time-out does: the step it completes is still the one waited for.
    if (quint16Session == SessionWrite && stepNow == Step::WritingClock)
    {
        resumeAfterLateAnswer();
        writeParameter(Step::WritingNumber, ParameterNumber, toIbm866(objRegistration.qstrNumberCR));
    }
    else if (quint16Session == SessionWrite && stepNow == Step::WritingNumber)
    {
        resumeAfterLateAnswer();
        stepNow = Step::Reporting;
        buildRegistration();
    }
    else if (quint16Session == SessionReport && stepNow == Step::Reporting)
    {
        boolReportAccepted = true;
        readParameter(Step::ReadingStatus, SessionStatus, ParameterStatusFN);
    }
    else if (quint16Session == SessionStatus && stepNow == Step::ReadingStatus &&
             objStatus.quint8Phase >= LS::PhaseFN::Fiscal)
    {
        resumeAfterLateAnswer();
        readParameter(Step::ReadingValidity, SessionValidity, ParameterValidityFN);
    }
    else if ((quint16Session == SessionStatus && stepNow == Step::ReadingStatus) ||
             (quint16Session == SessionValidity && stepNow == Step::ReadingValidity))
    {
        resumeAfterLateAnswer();
        finishChain();
    }
}

TDocumentOutcome::Kind RegistrationPage5_4::reportKind() const
{
    // As the summary's choice has it: the report is built only when it goes.
    return isSet("radioButtonRegistration") ? TDocumentOutcome::Kind::Registration
                                            : TDocumentOutcome::Kind::Reregistration;
}

void RegistrationPage5_4::finishChain()
{
    objNoAnswer.stop();
    stepNow = Step::Done;
    emit signalViewInformation();
}

void RegistrationPage5_4::slotTold(TDocumentOutcome::Fate fate, const QString& qstrText, bool boolEarlier)
{
    objNoAnswer.stop();
    boolWaitingLate = false;
    if (stepNow != Step::Checking)
        return;
    // Only what the ФН was read to hold is shown.
    const TDocumentOutcome::Mark& found = objOutcome.found();
    if (found.boolStatus)
        objStatus = found.objStatus;
    boolValidityRead = found.boolValidity;
    if (found.boolValidity)
        objValidity = found.objValidity;
    const QString state = found.boolStatus
                              ? QLatin1Char('\n') + statusText(objStatus, objValidity, boolValidityRead)
                              : QString();
    switch (fate)
    {
    case TDocumentOutcome::Fate::Made:
        if (boolEarlier)
        {
            // Not this visit's report: it has not gone. Where the one taken is of the same kind,
            // this visit was most likely a second try of it: the person is not led to send it
            // again (a second re-registration would spend a registration of the ФН).
            stepNow = Step::Failed;
            ui->waitWidget->stop();
            const QString notSent = TOutcomeWords::notSentAfterEarlier(objOutcome.kind(), reportKind());
            // Proved made: no error, though this visit sent nothing.
            ui->error->viewNotice(qstrText + QLatin1Char('\n') + notSent + state);
            offerWays(true, true);
            return;
        }
        stepNow = Step::Done;
        emit signalViewInformation();
        ui->labelStatusFN->setText(qstrText + state);
        return;
    case TDocumentOutcome::Fate::NotMade:
        stepNow = Step::Failed;
        ui->waitWidget->stop();
        ui->error->viewError(qstrText + state + QLatin1Char('\n') +
                             TOutcomeWords::sendAgain(objOutcome.kind()));
        offerWays(true, true);
        return;
    case TDocumentOutcome::Fate::Unknown:
    case TDocumentOutcome::Fate::Open:
        stepNow = Step::Failed;
        ui->waitWidget->stop();
        ui->error->viewError(qstrText);
        // Back is safe: an entry asks the ФН first while the report's end is unknown.
        offerWays(true, true);
        return;
    }
}

void RegistrationPage5_4::showAcceptedUnread(const QString& reason)
{
    objNoAnswer.stop();
    ui->error->hide();
    ui->errorCR->hide();
    ui->waitWidget->stop();
    ui->labelStatusFN->setText(QStringLiteral("Отчёт принят. Состояние ФН прочитать не удалось: ") + reason);
    ui->labelSuccess->show();
    ui->labelTitleFN->show();
    ui->labelStatusFN->show();
    offerWays(true, false);
}

void RegistrationPage5_4::slotReadRefused(ushort quint16Session, quint16 quint16Number, quint16 quint16Result)
{
    Q_UNUSED(quint16Number)
    const bool ours = (quint16Session == SessionStatus && stepNow == Step::ReadingStatus) ||
                      (quint16Session == SessionValidity && stepNow == Step::ReadingValidity);
    if (!ours)
        return;
    // The chain ends here: what comes after a refused read would be made of zeros.
    stepNow = Step::Done;
    showAcceptedUnread(nakopaErrorText(quint16Result));
}

void RegistrationPage5_4::slotGetStatusFN(ushort quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session == SessionStatus && stepNow == Step::ReadingStatus)
        objStatus = obj;
}

void RegistrationPage5_4::slotGetValidityFN(ushort quint16Session, LS::TValidityFN& obj)
{
    if (quint16Session == SessionValidity && stepNow == Step::ReadingValidity)
    {
        objValidity = obj;
        boolValidityRead = true;
    }
}

void RegistrationPage5_4::slotViewInformation()
{
    QString text = statusText(objStatus, objValidity, boolValidityRead);
    if (!qstrClockRefused.isEmpty())
        text =
            QStringLiteral("Дата и время ККТ не установлены: ") + qstrClockRefused + QLatin1Char('\n') + text;
    ui->labelStatusFN->setText(text);
    ui->error->hide();
    ui->errorCR->hide();
    ui->waitWidget->stop();
    ui->labelSuccess->show();
    ui->labelTitleFN->show();
    ui->labelStatusFN->show();
    offerWays(true, false);
}

// ---- the report

bool RegistrationPage5_4::isSet(const char* name) const
{
    return field(QString::fromLatin1(name)).toBool();
}

QString RegistrationPage5_4::text(const char* name) const
{
    return field(QString::fromLatin1(name)).toString();
}

QStringList RegistrationPage5_4::lines(const char* prefix, int count) const
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
    {
        const QString line = field(QString::fromLatin1(prefix) + QString::number(i)).toString();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QString RegistrationPage5_4::centredBlock(const QString& line)
{
    QString block(BlockWidth, QLatin1Char(' '));
    const QString part = line.left(BlockWidth);
    block.replace(BlockWidth / 2 - part.size() / 2, part.size(), part);
    return block;
}

void RegistrationPage5_4::buildRegistration()
{
    LS::TRegistration& r = objRegistration;
    r.qvecReason.clear();
    if (isSet("radioButtonRegistration"))
    {
        r.quint16Type = 1;
    }
    else
    {
        r.quint16Type = 18;
        for (const Bit& reason : ReasonBits)
            if (isSet(reason.field))
                r.qvecReason.append(reason.value);
    }
    r.quint8Taxation = 0;
    for (const Bit& bit : TaxationBits)
        if (isSet(bit.field))
            r.quint8Taxation |= bit.value;
    r.quint8Mode = 0;
    for (const Bit& bit : ModeBits)
        if (isSet(bit.field))
            r.quint8Mode |= bit.value;
    const bool automat = isSet("checkBoxAutomatMode");
    const bool severalAutomates = automat && isSet("checkBoxSeveralAutomates");
    r.qstrAutomatNumber = automat && !severalAutomates ? text("lineEditAutomatNumber") : QString();
    r.blnExcisable = isSet("checkBoxSaleOfExcisableGoods");
    r.blnGambling = isSet("checkBoxFlagOfGambling");
    r.blnLottery = isSet("checkBoxFlagOfLottery");
    r.quint8Agent = 0;
    for (const Bit& bit : AgentBits)
        if (isSet(bit.field))
            r.quint8Agent |= bit.value;

    r.qstrUser.clear();
    for (const QString& line : lines("lineEditUser", 6))
        r.qstrUser += centredBlock(line);
    r.qstrAddress.clear();
    r.qstrPlace.clear();
    if (!severalAutomates && !isSet("checkBoxMobileTraiding"))
    {
        for (const QString& line : lines("lineEditAddress", 6))
            r.qstrAddress += centredBlock(line);
        r.qstrPlace = lines("lineEditPlace", 6).join(QLatin1Char('\n'));
    }
    r.qstrRN = text("lineEditRN");
    r.qstrINN = text("lineEditINN");
    r.qstrNumberCR = text("lineEditNumberCR");
    // In autonomous mode the ОФД's requisites are not sent, so they are left as they were.
    if (!isSet("checkBoxOfflineMode"))
    {
        r.qstrSiteFNS = text("lineEditSiteFNS");
        r.qstrINNOFD = text("lineEditINNOFD");
        r.qstrNameOFD = text("lineEditNameOFD");
        r.qstrEmail = text("lineEditEmail");
    }
    r.qstrOperator = lines("lineEditOperator", 4).join(QLatin1Char('\n'));
    r.qstrOperatorINN = text("lineEditOperatorINN");

    objNoAnswer.start();
    objOutcome.setKind(r.quint16Type == 1 ? TDocumentOutcome::Kind::Registration
                                          : TDocumentOutcome::Kind::Reregistration);
    // What the ФН held as the operation page read it: the report must move it, should its
    // answer be lost.
    TDocumentOutcome::Mark before;
    if (auto* accessors = dynamic_cast<TWizardAccessors*>(wizard()))
        before = accessors->fiscalMark();
    objOutcome.send([this]() { emit signalRegistrationFN(SessionReport, objRegistration); }, before);
}

// ---- the result

QString RegistrationPage5_4::statusText(const LS::TStatusFN& status, const LS::TValidityFN& validity,
                                        bool boolValidity)
{
    QString out = QStringLiteral("Фаза жизни: ") + LS::phaseNameFN(status.quint8Phase);
    if (status.quint8Phase == LS::PhaseFN::Fiscal)
        out += boolValidity ? QStringLiteral(", срок действия: ") +
                                  registerDateText(time_t(validity.quint32Validity)) +
                                  QStringLiteral("\nОсталось регистраций: ") +
                                  QString::number(validity.quint8RemainingRegistrations) +
                                  QStringLiteral(", сделано регистраций: ") +
                                  QString::number(validity.quint8RegistrationsMade)
                            : QStringLiteral("\nСрок действия и число регистраций прочитать не удалось");
    return out + QStringLiteral("\nПредупреждения: ") + warningsTextFN(status.quint8Warnings);
}

quint32 RegistrationPage5_4::clockValue(const QDateTime& localNow)
{
    return registerSeconds(localNow.toLocalTime());
}

// ---- the status pattern

void RegistrationPage5_4::commandIsExecuted()
{
    // A sign of work after the visit ended (a late keep-alive) would hide the result or the
    // error for a wait that nothing follows.
    if (stepNow == Step::Idle || stepNow == Step::Done || stepNow == Step::Failed)
        return;
    resumeAfterLateAnswer();
    ui->error->hide();
    ui->errorCR->hide();
    if (!ui->waitWidget->isVisible())
        ui->waitWidget->start();
    objNoAnswer.start();
}

QString RegistrationPage5_4::stepFailure() const
{
    switch (stepNow)
    {
    case Step::WritingClock:
        return QStringLiteral("Не удалось установить дату и время ККТ (параметр %1):\n").arg(ParameterClock);
    case Step::WritingNumber:
        return QStringLiteral("Не удалось записать номер ККТ (параметр %1):\n").arg(ParameterNumber);
    case Step::Reporting:
        return objRegistration.quint16Type == 1
                   ? QStringLiteral("ККТ не приняла отчёт о регистрации:\n")
                   : QStringLiteral("ККТ не приняла отчёт об изменении параметров регистрации:\n");
    case Step::ReadingStatus:
        return QStringLiteral("Не удалось прочитать статус ФН (параметр %1):\n").arg(ParameterStatusFN);
    case Step::ReadingValidity:
        return QStringLiteral("Не удалось прочитать срок действия ФН (параметр %1):\n")
            .arg(ParameterValidityFN);
    default:
        return QString();
    }
}

void RegistrationPage5_4::viewError(QString text)
{
    objNoAnswer.stop();
    ui->waitWidget->stop();
    // The register's reason alone does not say which of the page's steps it stopped.
    ui->error->viewError(stepFailure() + text);
    // Until the report has been sent the fields may still be changed; once it has been taken,
    // only a fresh read of the ФН from the start is safe.
    const bool beforeReport =
        stepNow == Step::WritingClock || stepNow == Step::WritingNumber || stepNow == Step::Reporting;
    if (boolReportingTimeout)
    {
        // A late answer still goes on with the chain and takes these ways away again.
        offerWays(true, beforeReport);
        return;
    }
    // A refused clock still lets the register be registered; anything else ends the visit.
    boolWaitingLate = false;
    if (stepNow == Step::WritingClock)
    {
        qstrClockRefused = text;
        return;
    }
    stepNow = Step::Failed;
    offerWays(true, beforeReport);
    qCInfo(lcRegistrationSend) << "error shown:" << text;
}

void RegistrationPage5_4::viewFailure(quint16 code, QString text)
{
    const bool unknown = code >= ErrorCode::InterfaceNotConnected;
    if (stepNow == Step::Reporting && unknown)
    {
        // The register may have carried the report out with only its answer missing, and another
        // report would spend one more of the ФН's registrations: the outcome asks the ФН.
        stepNow = Step::Checking;
        showChecking(TOutcomeWords::Asked::Lost);
        return;
    }
    // The outcome tells what its own reads could not learn.
    if (stepNow == Step::Checking)
        return;
    // A read after the report that fails says no more than the read's own failure: what is
    // known of the report stays said.
    if ((stepNow == Step::ReadingStatus || stepNow == Step::ReadingValidity) && unknown && boolReportAccepted)
    {
        stepNow = Step::Done;
        showAcceptedUnread(text);
        return;
    }
    viewError(text);
}

void RegistrationPage5_4::viewErrorExecuted(quint8 status, QString equipment)
{
    if (ui->errorCR->isVisible())
        return;
    objNoAnswer.stop();
    ui->waitWidget->stop();
    ui->errorCR->viewStatus(status, equipment);
}

bool RegistrationPage5_4::answersPauses() const
{
    return true;
}

void RegistrationPage5_4::slotSetConfirmation(uchar quint8Confirmation, int intSizeConfirmation)
{
    objNoAnswer.start();
    ui->waitWidget->start();
    emit sendSetConfirmation(quint8Confirmation, intSizeConfirmation);
}

void RegistrationPage5_4::slotNoAnswer()
{
    // What the outcome waits for will not come: it says what that means for the report.
    if (stepNow == Step::Reporting || stepNow == Step::Checking)
    {
        if (stepNow == Step::Reporting)
            showChecking(TOutcomeWords::Asked::NoAnswer);
        stepNow = Step::Checking;
        objOutcome.giveUp(ErrorCode::NoAnswer);
        return;
    }
    // From here a late answer still goes on with the chain; the step is kept for it.
    if ((stepNow == Step::ReadingStatus || stepNow == Step::ReadingValidity) && boolReportAccepted)
    {
        showAcceptedUnread(nakopaErrorText(ErrorCode::NoAnswer));
        boolWaitingLate = true;
        return;
    }
    // Nothing is retried.
    boolWaitingLate = true;
    boolReportingTimeout = true;
    emit signalError(ErrorCode::NoAnswer);
    boolReportingTimeout = false;
}
