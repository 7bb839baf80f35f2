/*
 * Reads the state of the chosen register and its ФН, shows it and offers the operations that state
 * allows. The read-out is a chain of sessions: each end that slotSessionCompleted() accepts starts
 * the next one or, when nothing more is to be read, shows the result. The value slots just store
 * what arrives, and later steps decide by those stored records, so the order of sessions matters.
 * An error or a silence breaks the chain. nextId() turns the checked button into the next page,
 * and importRegistrationParameters() hands the values read to the wizard's record.
 */
#include "operationpage4.h"

#include "errorcrwidget.h"
#include "fnstatustexts.h"
#include "lmathf.h"
#include "nakopavariants.h"
#include "registertime.h"
#include "tabout.h"
#include "tgetsettings.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_operationpage4.h"

#include <QAbstractButton>
#include <QLoggingCategory>
#include <QRadioButton>

#include <cstring>

// The threshold is critical, so the warnings and information lines written below stay silent until
// a logging rule turns this category on.
Q_LOGGING_CATEGORY(lcOperation, "nakopa.operation", QtCriticalMsg)

namespace
{
// A user or address line holds at most this many characters.
constexpr int LineWidth = 40;
// The register's result for a command given up after a pause.
constexpr quint16 UserBreak = 0x000A;

int& noAnswerInterval()
{
    // One value shared by all pages of this class. The constructor copies it into the timer, so a
    // change reaches pages created after it.
    static int ms = OperationPage4::NoAnswerMs;
    return ms;
}

template <typename Record> void zero(Record& record)
{
    // Writes raw bytes, so it suits plain records alone; a member such as a QString would be
    // destroyed by it.
    std::memset(&record, 0, sizeof(Record));
}

QString joinedBits(quint8 bits, const QList<QPair<quint8, const char*>>& names)
{
    // The names come in the order of the list given, whatever the order of the bits; no matching
    // bit gives an empty text.
    QStringList out;
    for (const auto& name : names)
        if (bits & name.first)
            out << QString::fromUtf8(name.second);
    return out.join(QStringLiteral(", "));
}
} // namespace

OperationPage4::OperationPage4(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::OperationPage4), pWizard(wizard)
{
    ui->setupUi(this);
    zero(objVersion);
    zero(objStatus);
    zero(objShift);
    zero(objValidity);
    zero(objExchange);
    zero(objFiscalization);

    ui->error->hide();
    ui->waitWidget->hide();
    // The object name from the form doubles as the wizard field's name, so renaming a button there
    // renames the field too.
    for (QRadioButton* button : ui->groupBoxActions->findChildren<QRadioButton*>())
    {
        registerField(button->objectName(), button);
        connect(button, &QAbstractButton::toggled, this, &OperationPage4::choiceChanged);
    }

    // One silence gives one timeout. Whether this timer is active also tells the slots that a
    // read-out is running.
    objNoAnswer.setSingleShot(true);
    objNoAnswer.setInterval(noAnswerInterval());
    connect(&objNoAnswer, &QTimer::timeout, this, &OperationPage4::slotNoAnswer);
    connect(this, &OperationPage4::signalViewInformation, this, &OperationPage4::slotViewInformation);
}

void OperationPage4::setNoAnswerInterval(int ms)
{
    // Zero or a negative number restores the default.
    noAnswerInterval() = ms > 0 ? ms : NoAnswerMs;
}

OperationPage4::~OperationPage4()
{
    delete ui;
}

void OperationPage4::attach(TAbout& about, TGetSettings& settings)
{
    // Must be done before the page is entered, or the answers reach nobody, and done once for a
    // pair of objects: a second call would connect each slot twice. The session ends of both
    // objects come to the same slot, which tells them apart by session number.
    connect(&about, &TAbout::signalAbout, this, &OperationPage4::slotAbout);
    connect(&about, &TProtocol::signalSessionCompleted, this, &OperationPage4::slotSessionCompleted);
    connect(this, &OperationPage4::signalGetSettings, &settings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&settings, &TGetSettings::signalGetStatusFN, this, &OperationPage4::slotGetStatusFN);
    connect(&settings, &TGetSettings::signalGetVersionFN, this, &OperationPage4::slotGetVersionFN);
    connect(&settings, &TGetSettings::signalGetCurrentShiftParametersFN, this,
            &OperationPage4::slotGetCurrentShiftParametersFN);
    connect(&settings, &TGetSettings::signalGetValidityFN, this, &OperationPage4::slotGetValidityFN);
    connect(&settings, &TGetSettings::signalGetFiscalizationResultFN, this,
            &OperationPage4::slotGetFiscalizationResultFN);
    connect(&settings, &TGetSettings::signalGetStatusInformationExchangeFN, this,
            &OperationPage4::slotGetStatusInformationExchangeFN);
    connect(&settings, &TGetSettings::signalGetFirstDataFN, this, &OperationPage4::slotGetFirstDataFN);
    connect(&settings, &TGetSettings::signalUserFN, this, &OperationPage4::slotUserFN);
    connect(&settings, &TGetSettings::signalAddressFN, this, &OperationPage4::slotAddressFN);
    connect(&settings, &TGetSettings::signalPlaceFN, this, &OperationPage4::slotPlaceFN);
    connect(&settings, &TGetSettings::signalSiteFNS, this, &OperationPage4::slotSiteFNS);
    connect(&settings, &TGetSettings::signalINNOFD, this, &OperationPage4::slotINNOFD);
    connect(&settings, &TGetSettings::signalNameOFD, this, &OperationPage4::slotNameOFD);
    connect(&settings, &TGetSettings::signalAddressEmail, this, &OperationPage4::slotAddressEmail);
    connect(&settings, &TGetSettings::signalOperatorFN, this, &OperationPage4::slotOperatorFN);
    connect(&settings, &TGetSettings::signalOperatorINN, this, &OperationPage4::slotOperatorINN);
    connect(&settings, &TGetSettings::signalAutomatNumber, this, &OperationPage4::slotAutomatNumber);
    connect(&settings, &TGetSettings::signalIPOFD, this, &OperationPage4::slotGetIPOFD);
    connect(&settings, &TGetSettings::signalPortOFD, this, &OperationPage4::slotGetPortOFD);
    connect(&settings, &TProtocol::signalSessionCompleted, this, &OperationPage4::slotSessionCompleted);
    connect(&settings, &TGetSettings::signalReadRefused, this, &OperationPage4::slotReadRefused);
}

// ---- entering, leaving, the buttons

bool OperationPage4::handedOver() const
{
    // After the hand-over the wizard starts here, and there is nothing to go back to.
    return wizard() && wizard()->startId() != 0;
}

void OperationPage4::initializePage()
{
    // From here until slotViewInformation() succeeds isComplete() is false, so Next stays off.
    intStatus = StatusReading;
    boolFailed = false;
    // The text of a pause aborted during an earlier visit must not explain a refusal in this one.
    qstrPauseAborted.clear();
    if (QWizard* w = wizard())
    {
        w->setOption(QWizard::HaveCustomButton1, true);
        w->button(QWizard::CustomButton1)->setEnabled(false);
    }
    ui->error->hide();
    ui->labelTitleKKT->hide();
    ui->labelKKT->hide();
    ui->labelTitleFN->hide();
    ui->labelStatusFN->hide();
    ui->labelTitleOFD->hide();
    ui->labelOFD->hide();
    ui->groupBoxActions->hide();
    ui->waitWidget->setText(QStringLiteral("Получение сведений..."));
    ui->waitWidget->start();
    applyButtons();

    pWizard->takeSelectedDevice();
    pWizard->connectSelectedDevice();
    // Opens the window in which session ends and refusals are accepted; with the timer stopped
    // both are ignored.
    objNoAnswer.start();
}

void OperationPage4::cleanupPage()
{
    // Back to the device list: the layer reaches no link until this page connects again.
    objNoAnswer.stop();
    // With the timer already stopped, a session end that still arrives starts no further request.
    pWizard->unbindInterface();
}

void OperationPage4::showEvent(QShowEvent* event)
{
    QWizardPage::showEvent(event);
    // The wizard sets its buttons after it has shown the page; ours come after that.
    QMetaObject::invokeMethod(this, &OperationPage4::applyButtons, Qt::QueuedConnection);
}

void OperationPage4::applyButtons()
{
    // The queued call from showEvent() may run when another page is already current, whose buttons
    // must be left alone.
    QWizard* w = wizard();
    if (!w || w->currentPage() != this)
        return;
    // StatusReading covers a failed read-out as well, because viewError() sets it again;
    // boolFailed tells the two apart and lets the user go back after an error.
    const bool done = intStatus != StatusReading;
    // Next only where it leads somewhere.
    w->button(QWizard::NextButton)->setVisible(true);
    w->button(QWizard::NextButton)->setEnabled(done && nextId() != -1);
    w->button(QWizard::BackButton)->setVisible(!handedOver());
    // After an error another register or interface may be chosen.
    w->button(QWizard::BackButton)->setEnabled((done || boolFailed) && !handedOver());
    w->button(QWizard::FinishButton)->setVisible(false);
}

void OperationPage4::choiceChanged()
{
    emit completeChanged();
    // The wizard decides once per page whether Next can lead anywhere; the choice changes that.
    setFinalPage(false);
    // Comes last, because both calls above make the wizard set its buttons by its own rules, which
    // would undo these.
    applyButtons();
}

bool OperationPage4::isComplete() const
{
    // The same condition as for Next in applyButtons(); the two must change together, or the
    // wizard's own update and this page's would disagree.
    return intStatus != StatusReading && nextId() != -1;
}

int OperationPage4::nextId() const
{
    int id = -1;
    // All three registration choices lead to one page, which has to tell them apart itself. With
    // no button checked the result stays -1, and Next is off.
    if (ui->radioButtonRegistration->isChecked() ||
        ui->radioButtonChangeParametrsWithReplacementFN->isChecked() ||
        ui->radioButtonChangeParametrsWithoutReplacementFN->isChecked())
        id = PageRegistration;
    if (ui->radioButtonTransmissionFD->isChecked())
        id = PageTransmission;
    if (ui->radioButtonCloseArchiveFN->isChecked())
        id = PageClose;
    if (ui->radioButtonReadDataFromArchiveFN->isChecked())
        id = PageReadArchive;
    return id;
}

// ---- the read-out

void OperationPage4::resetInformation()
{
    // A read-out asks for part of the values, depending on phase and modes, so what is not asked
    // for this time has to be empty beforehand. An autonomous ФН, for example, is not asked for
    // 204, and its exchange record stays zero.
    qstrNumber.clear();
    qstrName.clear();
    uintVersion = 0;
    uintBuild = 0;
    // A second register, or a ФН in an earlier phase, must not show or import the first one's
    // values: every record goes with the texts.
    zero(objVersion);
    zero(objStatus);
    zero(objShift);
    zero(objValidity);
    zero(objExchange);
    zero(objFiscalization);
    ttFirstDocument = 0;
    qstrAddressOFD.clear();
    quint16PortOFD = 0;
    qslUser.clear();
    qslAddress.clear();
    qslPlace.clear();
    qslOperator.clear();
    qstrOperatorINN.clear();
    qstrSiteFNS.clear();
    qstrNameOFD.clear();
    qstrINNOFD.clear();
    qstrEmail.clear();
    qstrAutomatNumber.clear();
}

void OperationPage4::commandIsExecuted()
{
    // Starting a running timer begins the interval anew, so the limit applies to the silence since
    // the last sign, not to the length of the whole read-out.
    objNoAnswer.start();
}

void OperationPage4::request(quint16 quint16Session, const QList<quint16>& numbers)
{
    QQueue<quint16> qque;
    for (quint16 number : numbers)
        qque.enqueue(number);
    // Tells slotSessionCompleted() that the chain goes on. The signal carries a reference to the
    // local queue, which is gone when this method returns, so a receiver must not hold on to it.
    boolRequestSent = true;
    emit signalGetSettings(quint16Session, qque);
}

void OperationPage4::slotAbout(quint16 quint16Session, QString& qstrNumberText, QString& qstrNameText,
                               QString&, QString& qstrVersion, QString& qstrBuild)
{
    if (quint16Session != SessionAbout)
        return;
    objNoAnswer.start();
    qstrNumber = qstrNumberText;
    qstrName = qstrNameText;
    // Text that is not a number counts as 0 in the stored version and build, which serve the
    // firmware check. The label below is made from the texts themselves and shows them as they
    // came.
    bool ok = false;
    uintVersion = qstrVersion.toUInt(&ok);
    if (!ok)
        uintVersion = 0;
    uintBuild = qstrBuild.toUInt(&ok);
    if (!ok)
        uintBuild = 0;
    ui->labelKKT->setText(qstrName + QStringLiteral(", ") + QStringLiteral("№: ") + qstrNumber +
                          QStringLiteral(", ") + QStringLiteral("версия ПО: ") + qstrVersion +
                          QStringLiteral(".") + qstrBuild);
}

void OperationPage4::slotGetVersionFN(quint16 quint16Session, LS::TVersionFN& obj)
{
    // Reads begun under other session numbers can come through the same signals, so each value
    // slot takes its own session's answers and leaves its record alone otherwise.
    if (quint16Session == SessionState)
        objVersion = obj;
}

void OperationPage4::slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session == SessionState)
        objStatus = obj;
}

void OperationPage4::slotGetIPOFD(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionState)
        qstrAddressOFD = qstr;
}

void OperationPage4::slotGetPortOFD(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session == SessionState)
        quint16PortOFD = quint16Value;
}

void OperationPage4::slotGetCurrentShiftParametersFN(quint16 quint16Session,
                                                     LS::TCurrentShiftParametersFN& obj)
{
    // This session is asked for from the fiscal phase on; before it, the records filled by this
    // group of slots stay zero.
    if (quint16Session == SessionRegistration)
        objShift = obj;
}

void OperationPage4::slotGetValidityFN(quint16 quint16Session, LS::TValidityFN& obj)
{
    if (quint16Session == SessionRegistration)
        objValidity = obj;
}

void OperationPage4::slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj)
{
    if (quint16Session != SessionRegistration)
        return;
    // The blanks are replaced in the page's copy, and obj stays as it came.
    // importRegistrationParameters() depends on this: ten digits followed by two blanks become ten
    // digits and two 0 bytes, and the text ends after the tenth digit.
    objFiscalization = obj;
    // The INN is stored blank-padded; its end is the first blank.
    for (char& c : objFiscalization.charINN)
        if (c == ' ')
            c = '\0';
}

void OperationPage4::slotGetFirstDataFN(quint16 quint16Session, time_t ttValue)
{
    if (quint16Session == SessionRegistration)
        ttFirstDocument = ttValue;
}

void OperationPage4::slotUserFN(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionRegistration)
        qslUser = splitLines(qstr, LineWidth);
}

void OperationPage4::slotAddressFN(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionRegistration)
        qslAddress = splitLines(qstr, LineWidth);
}

void OperationPage4::slotPlaceFN(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionRegistration)
        qslPlace = splitLines(qstr, 0);
}

void OperationPage4::slotOperatorFN(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qslOperator = splitLines(qstr, 0);
}

void OperationPage4::slotOperatorINN(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qstrOperatorINN = qstr;
}

void OperationPage4::slotSiteFNS(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qstrSiteFNS = qstr;
}

void OperationPage4::slotINNOFD(quint16 quint16Session, QString& qstr)
{
    // Values of the last session. Which of them arrive depends on the working modes, so an empty
    // text here can simply mean that it was not asked for.
    if (quint16Session == SessionExchange)
        qstrINNOFD = qstr;
}

void OperationPage4::slotNameOFD(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qstrNameOFD = qstr;
}

void OperationPage4::slotAddressEmail(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qstrEmail = qstr;
}

void OperationPage4::slotAutomatNumber(quint16 quint16Session, QString& qstr)
{
    if (quint16Session == SessionExchange)
        qstrAutomatNumber = qstr;
}

void OperationPage4::slotGetStatusInformationExchangeFN(quint16 quint16Session,
                                                        LS::TStatusInformationExchangeFN& obj)
{
    if (quint16Session == SessionExchange)
        objExchange = obj;
}

void OperationPage4::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session != SessionAbout && quint16Session != SessionState &&
        quint16Session != SessionRegistration && quint16Session != SessionExchange)
        return;
    // Not ours to continue once the page has stopped (an error shown, or left).
    if (intStatus != StatusReading || !objNoAnswer.isActive())
        return;
    // Cleared before the branches and set again by request(). If it is still false after them,
    // there was nothing more to ask and the result is shown.
    boolRequestSent = false;
    if (quint16Session == SessionAbout)
    {
        objNoAnswer.start();
        request(SessionState, {203, 200, 61, 62});
    }
    else if (quint16Session == SessionState)
    {
        // Needs the phase read by the session that has just ended. Below the fiscal phase the
        // registration and exchange reads are skipped and the page goes straight to showing the
        // state.
        if (objStatus.quint8Phase >= LS::PhaseFN::Fiscal)
        {
            objNoAnswer.start();
            request(SessionRegistration, {206, 202, 201, 213, 207, 208, 216});
        }
    }
    else if (quint16Session == SessionRegistration)
    {
        objNoAnswer.start();
        // The modes come from the registration session, which is why the exchange numbers cannot
        // be asked for earlier. An automatic, autonomous register is asked for 212 alone; one that
        // is neither is asked for 211, 217, 204, 65, 209, 210 and 75. The list is therefore not
        // empty in any mode.
        QList<quint16> numbers;
        if (objFiscalization.quint8WorkModes & LS::WorkMode::Automatic)
            numbers << 212;
        else
            numbers << 211 << 217;
        if (!(objFiscalization.quint8WorkModes & LS::WorkMode::Autonomous))
            numbers << 204 << 65 << 209 << 210 << 75;
        request(SessionExchange, numbers);
    }
    if (!boolRequestSent)
    {
        // Stopping the timer closes the window for late answers. The signal's slot is this page's
        // own slotViewInformation().
        objNoAnswer.stop();
        emit signalViewInformation();
    }
}

void OperationPage4::slotViewInformation()
{
    // Runs once the chain has ended, when the records hold all that this phase and these modes
    // allow to be read.
    ui->labelStatusFN->setText(buildStatusText());
    ui->labelTitleKKT->show();
    ui->labelKKT->show();
    ui->labelTitleFN->show();
    ui->labelStatusFN->show();
    // The phase is tested as well, because before registration the modes are zero and would look
    // like those of a register that exchanges data. When the test fails, the labels stay hidden as
    // initializePage() left them.
    if (objStatus.quint8Phase >= LS::PhaseFN::Fiscal &&
        !(objFiscalization.quint8WorkModes & LS::WorkMode::Autonomous))
    {
        ui->labelOFD->setText(buildExchangeText());
        ui->labelTitleOFD->show();
        ui->labelOFD->show();
    }
    ui->waitWidget->stop();
    if (QWizard* w = wizard())
        w->button(QWizard::CustomButton1)->setEnabled(true);

    // Checked after the labels are shown, so a refused firmware still appears with its version.
    // viewError() then keeps the operations hidden and Next off.
    const QString refusal = firmwareRefusal(uintVersion, uintBuild);
    if (!refusal.isEmpty())
    {
        viewError(refusal);
        return;
    }
    ui->error->hide();
    // Shown before showOperations(), which hides the group again in a phase that has nothing to
    // offer.
    ui->groupBoxActions->show();
    showOperations();
    // Set after a button has been checked. The toggles made by showOperations() still found the
    // page incomplete, so the wizard is told again below, which also covers the case where the
    // right button was checked already and no toggle came.
    intStatus = StatusDone;
    emit completeChanged();
    setFinalPage(false);
    applyButtons();
}

void OperationPage4::slotNoAnswer()
{
    // The single-shot timer is inactive by now, so a session end arriving later is ignored unless
    // the timer has been started again.
    emit signalError(0x1011);
}

QString OperationPage4::stateReadName(quint16 number)
{
    // Doubles as the list of reads the page cannot do without: an empty name makes
    // slotReadRefused() log the refusal and let the chain go on. A new record that the state
    // depends on needs a case here. The names are in the accusative, to fit the sentence they are
    // put into.
    switch (number)
    {
    case 200:
        return QStringLiteral("статус ФН");
    case 201:
        return QStringLiteral("итоги регистрации ККТ");
    case 202:
        return QStringLiteral("срок действия ФН");
    case 203:
        return QStringLiteral("версию ПО ФН");
    case 204:
        return QStringLiteral("состояние обмена с ОФД");
    case 206:
        return QStringLiteral("параметры смены");
    default:
        return QString();
    }
}

void OperationPage4::slotReadRefused(quint16 quint16Session, quint16 quint16Number, quint16 quint16Result)
{
    if (quint16Session != SessionState && quint16Session != SessionRegistration &&
        quint16Session != SessionExchange)
        return;
    // The first refusal that matters stops the timer through viewError(), so further refusals and
    // the end of the same session do not replace the error shown or continue the chain.
    if (intStatus != StatusReading || !objNoAnswer.isActive())
        return;
    // The ФН's records are what the page shows and offers its operations by: without one of
    // them the state would be made up of zeros. A refused text stays empty.
    const QString name = stateReadName(quint16Number);
    if (name.isEmpty())
    {
        qCWarning(lcOperation) << "parameter" << quint16Number << "refused with" << quint16Result;
        return;
    }
    // After a pause the wizard answered with abort, the register's "user break" is the
    // program's doing: said as such, with the state the register paused in.
    QString reason = quint16Result == UserBreak && !qstrPauseAborted.isEmpty()
                         ? QString()
                         : nakopaErrorText(quint16Result);
    // A user break with a known pause gives the pause text alone; another code with a known pause
    // gives the error text and the pause text on the next line; with no pause the error text
    // stands by itself.
    if (!qstrPauseAborted.isEmpty())
        reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + qstrPauseAborted;
    QString text =
        QStringLiteral("Не удалось прочитать %1 (параметр %2):\n%3").arg(name).arg(quint16Number).arg(reason);
    text += QStringLiteral("\nНажмите «Обновить», чтобы прочитать снова.");
    viewError(text);
}

void OperationPage4::pauseAborted(quint8 status, QString equipment)
{
    // Kept for a refusal that may follow: slotReadRefused() adds it to the reason it shows.
    // Nothing appears on the page at this point.
    qstrPauseAborted = ErrorCRWidget::programAbortText(status, equipment);
}

void OperationPage4::viewError(QString text)
{
    // Stopped first, because an active timer would let a session end carry on the chain behind the
    // error.
    objNoAnswer.stop();
    boolFailed = true;
    ui->groupBoxActions->hide();
    ui->waitWidget->stop();
    ui->error->viewError(text);
    // Also takes back a finished state, so that Next cannot lead on from values that an error has
    // put in doubt. Back is enabled through boolFailed.
    intStatus = StatusReading;
    if (QWizard* w = wizard())
        w->button(QWizard::CustomButton1)->setEnabled(true);
    emit completeChanged();
    applyButtons();
}

QString OperationPage4::firmwareRefusal(unsigned int version, unsigned int build)
{
    // Version and build are the two parts around the dot: 1.5 and 2.0 are refused here, 2.1
    // passes, and 3.0 is refused below. Version 0, which slotAbout() stores for text that is not a
    // number, passes both tests.
    if (version == 1 || (version == 2 && build == 0))
        return QStringLiteral("Версия ПО ККТ должна быть 2.1 или выше.");
    if (version > 2)
        return QStringLiteral("Версия ПО ККТ должна быть ниже 3.0.");
    return QString();
}

// ---- texts

QStringList OperationPage4::splitLines(const QString& text, int width)
{
    QStringList out;
    // Empty lines are kept, so a line's position still tells which field it belongs to; an empty
    // text gives one empty line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
    {
        if (width <= 0 || line.size() <= width)
        {
            out << line;
            continue;
        }
        // The cut is made by count, not at words. A line of exactly 40 characters was taken whole
        // above and leaves no empty rest.
        for (int at = 0; at < line.size(); at += width)
            out << line.mid(at, width);
    }
    return out;
}

QString OperationPage4::numberFN() const
{
    // The whole fixed-size field is passed with its length, so the conversion does not depend on a
    // closing 0 byte.
    return fromIbm866(objStatus.charNumberFN, int(sizeof(objStatus.charNumberFN)));
}

QString OperationPage4::buildStatusText() const
{
    QString text =
        QStringLiteral("№: ") + numberFN() + QStringLiteral(", ") + QStringLiteral("версия ПО: ") +
        fromIbm866(objVersion.charVersion, int(sizeof(objVersion.charVersion))) + QStringLiteral(" ") +
        (objVersion.quint8Type != 0 ? QStringLiteral("(серийная)") : QStringLiteral("(отладочная)"));

    const quint8 phase = objStatus.quint8Phase;
    text += QStringLiteral("\nФаза жизни: ");
    text += LS::phaseNameFN(phase);

    // Registration, validity and shift details are given in the fiscal phase alone, while the last
    // document further down is given from that phase on.
    if (phase == LS::PhaseFN::Fiscal)
    {
        text += QStringLiteral(", дата регистрации: ") +
                registerDateTimeText(time_t(objFiscalization.quint32Time));
        text += QStringLiteral("\nСрок действия: ") + registerDateText(time_t(objValidity.quint32Validity));
        text += QStringLiteral("\nОсталось регистраций: ") +
                QString::number(objValidity.quint8RemainingRegistrations) +
                QStringLiteral(", сделано регистраций: ") +
                QString::number(objValidity.quint8RegistrationsMade);
        const quint8 modes = objFiscalization.quint8WorkModes;
        QStringList modeNames;
        // These four modes form one entry, left out when none is set. The choice between БСО and
        // receipts below adds an entry in either case, so the mode line is not empty. Encryption
        // with services, for example, gives «шифрование, для сферы услуг, режим чеков».
        const QString before = joinedBits(modes, {{LS::WorkMode::Encryption, "шифрование"},
                                                  {LS::WorkMode::Autonomous, "автономный"},
                                                  {LS::WorkMode::Automatic, "автоматический"},
                                                  {LS::WorkMode::Services, "для сферы услуг"}});
        if (!before.isEmpty())
            modeNames << before;
        modeNames << ((modes & LS::WorkMode::BSO) ? QStringLiteral("режим БСО")
                                                  : QStringLiteral("режим чеков"));
        if (modes & LS::WorkMode::Internet)
            modeNames << QStringLiteral("для расчетов в интернет");
        text += QStringLiteral("\nРежим работы: ") + modeNames.join(QStringLiteral(", "));
        text +=
            QStringLiteral("\nСмена: ") + QString::number(objShift.quint16ShiftNumber) + QStringLiteral(" ");
        // The same number has two meanings: in an open shift it is the number of the last receipt,
        // in a closed one the count of its receipts.
        if (objStatus.quint8Shift != 0)
            text += QStringLiteral("(открыта), номер последнего чека: ");
        else
            text += QStringLiteral("(закрыта), количество чеков: ");
        text += QString::number(objShift.quint16ReceiptNumber);
    }
    if (phase >= LS::PhaseFN::Fiscal)
        text += QStringLiteral("\nДата, время последнего ФД: ") +
                registerDateTimeText(time_t(objStatus.quint32LastDocumentTime)) +
                QStringLiteral(", номер последнего ФД: ") +
                QString::number(objStatus.quint32LastDocumentNumber);

    text += QStringLiteral("\nПредупреждения: ");
    text += warningsTextFN(objStatus.quint8Warnings);
    return text;
}

QString OperationPage4::buildExchangeText() const
{
    // The first letter is a Latin C, as the register's users have always seen it.
    QString text =
        QStringLiteral("Cообщений для передачи ОФД: ") + QString::number(objExchange.quint16Messages);
    // With an empty queue there is no first document, so its number and time are left out.
    if (objExchange.quint16Messages != 0)
        text += QStringLiteral("\nНомер первого ФД в очереди: ") +
                QString::number(objExchange.quint32FirstDocumentNumber) +
                QStringLiteral(", дата, время первого ФД в очереди: ") +
                registerDateTimeText(time_t(objExchange.quint32FirstDocumentTime));
    return text;
}

// ---- the choice

void OperationPage4::showOperations()
{
    // Visibility is set for all six buttons in each phase handled here, so nothing remains from an
    // earlier read-out.
    const quint8 phase = objStatus.quint8Phase;
    const bool shiftClosed = objStatus.quint8Shift == 0;
    const bool autonomous = objFiscalization.quint8WorkModes & LS::WorkMode::Autonomous;
    // Before registration both records are zero: the register does not look autonomous, but the
    // count of 0 still keeps sending out.
    const bool transmission = !autonomous && objExchange.quint16Messages != 0;
    QRadioButton* registration = ui->radioButtonRegistration;
    QRadioButton* withReplacement = ui->radioButtonChangeParametrsWithReplacementFN;
    QRadioButton* withoutReplacement = ui->radioButtonChangeParametrsWithoutReplacementFN;
    QRadioButton* send = ui->radioButtonTransmissionFD;
    QRadioButton* close = ui->radioButtonCloseArchiveFN;
    QRadioButton* read = ui->radioButtonReadDataFromArchiveFN;

    QRadioButton* checked = nullptr;
    switch (phase)
    {
    case LS::PhaseFN::ReadyForFiscalization:
        registration->setVisible(true);
        withReplacement->setVisible(true);
        withoutReplacement->setVisible(false);
        send->setVisible(false);
        close->setVisible(false);
        read->setVisible(false);
        checked = registration;
        break;
    // Closing is offered when no messages wait for the ОФД and the shift is closed. With 3
    // messages queued sending is shown and closing hidden; with none and a closed shift it is the
    // other way round. Changing parameters needs a closed shift too, and a registration left.
    case LS::PhaseFN::Fiscal:
        registration->setVisible(false);
        withReplacement->setVisible(false);
        withoutReplacement->setVisible(objValidity.quint8RemainingRegistrations != 0 && shiftClosed);
        send->setVisible(transmission);
        close->setVisible(!transmission && shiftClosed);
        read->setVisible(true);
        // Reading is visible whatever the shift and the queue, so the preselected button is sure
        // to be one the user can see.
        checked = read;
        break;
    case LS::PhaseFN::PostFiscal:
        registration->setVisible(false);
        withReplacement->setVisible(false);
        withoutReplacement->setVisible(false);
        send->setVisible(transmission);
        close->setVisible(false);
        read->setVisible(true);
        // Sending is preselected while messages wait; without them its button is hidden, and the
        // choice falls on reading.
        checked = transmission ? send : read;
        break;
    case LS::PhaseFN::ArchiveReading:
        registration->setVisible(false);
        withReplacement->setVisible(false);
        withoutReplacement->setVisible(false);
        send->setVisible(false);
        close->setVisible(false);
        read->setVisible(true);
        checked = read;
        break;
    default:
        break;
    }

    if (checked)
    {
        // Unchecks the previous button of the group and, if this is a change, runs choiceChanged()
        // through the toggled signal.
        checked->setChecked(true);
        return;
    }
    // A phase with nothing to offer: a choice left from an earlier read-out must not lead on.
    ui->groupBoxActions->hide();
    for (QRadioButton* button : {registration, withReplacement, withoutReplacement, send, close, read})
    {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusiveness
        // is lifted for the moment. With all six cleared nextId() gives -1.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    qCInfo(lcOperation) << "no operation in phase" << phase;
}

void OperationPage4::importRegistrationParameters()
{
    // The wizard's own record is overwritten in place. Values this read-out did not bring are
    // written too, as empty or zero, so nothing older remains in these fields.
    TRegistrationParameters& record = pWizard->registrationParameters();
    // The number ends at its 16th character or at the first 0 byte.
    char rn[17] = {};
    // The buffer is one byte longer than the field and filled with zeros, so a number that uses
    // all 16 characters still has an end.
    std::memcpy(rn, objFiscalization.charRegistrationNumber, 16);
    record.setRN(QString::fromLatin1(rn));
    char inn[13] = {};
    // The same with 12 characters; blanks at the end were made 0 bytes when the record arrived,
    // and a shorter number ends there.
    std::memcpy(inn, objFiscalization.charINN, 12);
    record.setINN(QString::fromLatin1(inn));
    // Comes from the register's own answer in slotAbout(), not from the ФН's registration record.
    record.setSerialNumber(qstrNumber);
    record.setSiteFNS(qstrSiteFNS);
    record.setNameOFD(qstrNameOFD);
    record.setINNOFD(qstrINNOFD);
    record.setEmail(qstrEmail);
    record.setTaxation(objFiscalization.quint8TaxSystems);
    record.setMode(objFiscalization.quint8WorkModes);
    record.setAgent(objFiscalization.quint8AgentKinds);
    // Three flags share one byte: 0x05 gives a nonzero value for the first and the third and 0 for
    // the second.
    record.setSaleOfExcisableGoods(objFiscalization.quint8ExtendedModes & 0x01);
    record.setFlagOfGambling(objFiscalization.quint8ExtendedModes & 0x02);
    record.setFlagOfLottery(objFiscalization.quint8ExtendedModes & 0x04);

    // The report centres each line in 40 blanks; the blanks are the format's, not the user's,
    // and left in an editable line they would leave no room to type and show it indented.
    const auto line = [](const QStringList& lines, int i)
    {
        // A line beyond the end of the list gives an empty text, which clears the field it is
        // meant for.
        QString text = i < lines.size() ? lines.at(i) : QString();
        int end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        // The end is found first and bounds this search, so a line of blanks alone gives an empty
        // text. With 15 blanks, 10 letters and 15 blanks, end is 25, start is 15, and the 10
        // letters are returned.
        int start = 0;
        while (start < end && text.at(start) == QLatin1Char(' '))
            ++start;
        return text.mid(start, end - start);
    };
    // Six fields are filled, so lines after the sixth are not taken over. The same holds for the
    // address and the place.
    record.setUser1(line(qslUser, 0));
    record.setUser2(line(qslUser, 1));
    record.setUser3(line(qslUser, 2));
    record.setUser4(line(qslUser, 3));
    record.setUser5(line(qslUser, 4));
    record.setUser6(line(qslUser, 5));
    record.setAddress1(line(qslAddress, 0));
    record.setAddress2(line(qslAddress, 1));
    record.setAddress3(line(qslAddress, 2));
    record.setAddress4(line(qslAddress, 3));
    record.setAddress5(line(qslAddress, 4));
    record.setAddress6(line(qslAddress, 5));
    record.setPlace1(line(qslPlace, 0));
    record.setPlace2(line(qslPlace, 1));
    record.setPlace3(line(qslPlace, 2));
    record.setPlace4(line(qslPlace, 3));
    record.setPlace5(line(qslPlace, 4));
    record.setPlace6(line(qslPlace, 5));
    // The operator has four fields, and lines after the fourth are left out.
    record.setOperator1(line(qslOperator, 0));
    record.setOperator2(line(qslOperator, 1));
    record.setOperator3(line(qslOperator, 2));
    record.setOperator4(line(qslOperator, 3));
    record.setOperatorINN(qstrOperatorINN);
    record.setAutomatNumber(qstrAutomatNumber);
}
