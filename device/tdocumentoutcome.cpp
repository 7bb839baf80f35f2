#include "tdocumentoutcome.h"

#include "deviceprofile.h"
#include "errorcodes.h"
#include "lmathf.h"
#include "protocollog.h"
#include "settingskeys.h"
#include "tgetsettings.h"
#include "tprotocol.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSettings>

#include <cstring>

namespace
{
constexpr quint16 ParameterStatusFN = 200;
constexpr quint16 ParameterValidityFN = 202;
constexpr quint16 ParameterShiftFN = 206;

QSettings openStore()
{
    const DeviceProfile& profile = DeviceProfile::current();
    if (*profile.storeApplication == '\0')
        return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    return QSettings(QString::fromUtf8(profile.storeOrganization),
                     QString::fromUtf8(profile.storeApplication));
}

// The live outcomes, for the program's question whether a failed read is told by one of them.
QList<TDocumentOutcome*>& liveOutcomes()
{
    static QList<TDocumentOutcome*> list;
    return list;
}

QString money(double dAmount)
{
    char buffer[kFormatBufferSize];
    formatMoney(buffer, dAmount);
    return QString::fromLatin1(buffer);
}

// The unknown fates of one kind, by the ФН they were sent to, as the store keeps them.
QJsonObject storedKind(const QString& key)
{
    const QJsonObject all =
        QJsonDocument::fromJson(openStore().value(SettingsKeys::UnknownDocuments).toString().toUtf8())
            .object();
    return all.value(key).toObject();
}

QJsonObject toJson(const TDocumentOutcome::Mark& mark, int kind, double sum, quint16 lostCode)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("lost"), int(lostCode));
    o.insert(QStringLiteral("sum"), sum);
    if (mark.boolStatus)
    {
        o.insert(QStringLiteral("phase"), int(mark.objStatus.quint8Phase));
        o.insert(QStringLiteral("shift"), int(mark.objStatus.quint8Shift));
        o.insert(QStringLiteral("number"), double(mark.objStatus.quint32LastDocumentNumber));
    }
    if (mark.boolValidity)
        o.insert(QStringLiteral("registrations"), int(mark.objValidity.quint8RegistrationsMade));
    if (mark.boolCount)
        o.insert(QStringLiteral("count"), double(mark.quint32Count));
    return o;
}

TDocumentOutcome::Mark fromJson(const QJsonObject& o, const QString& numberFN)
{
    TDocumentOutcome::Mark mark;
    if (o.contains(QStringLiteral("phase")))
    {
        mark.boolStatus = true;
        mark.objStatus.quint8Phase = quint8(o.value(QStringLiteral("phase")).toInt());
        mark.objStatus.quint8Shift = quint8(o.value(QStringLiteral("shift")).toInt());
        mark.objStatus.quint32LastDocumentNumber = quint32(o.value(QStringLiteral("number")).toDouble());
        const QByteArray number = numberFN.toLatin1().left(int(sizeof(mark.objStatus.charNumberFN)));
        std::memcpy(mark.objStatus.charNumberFN, number.constData(), size_t(number.size()));
    }
    if (o.contains(QStringLiteral("registrations")))
    {
        mark.boolValidity = true;
        mark.objValidity.quint8RegistrationsMade = quint8(o.value(QStringLiteral("registrations")).toInt());
    }
    if (o.contains(QStringLiteral("count")))
    {
        mark.boolCount = true;
        mark.quint32Count = quint32(o.value(QStringLiteral("count")).toDouble());
    }
    return mark;
}
} // namespace

QString TDocumentOutcome::Mark::numberFN() const
{
    if (!boolStatus)
        return QString();
    const char* number = objStatus.charNumberFN;
    const size_t length = strnlen(number, sizeof(objStatus.charNumberFN));
    return QString::fromLatin1(number, int(length)).trimmed();
}

TDocumentOutcome::TDocumentOutcome(Kind kind, quint16 quint16Session, QObject* parent)
    : QObject(parent), kindOf(kind), quint16Session(quint16Session)
{
    qRegisterMetaType<TDocumentOutcome::Fate>();
    liveOutcomes().append(this);
    loadUnknown();
}

TDocumentOutcome::~TDocumentOutcome()
{
    liveOutcomes().removeAll(this);
}

bool TDocumentOutcome::tellsReadFailure(quint16 quint16AnswerSession)
{
    for (const TDocumentOutcome* outcome : liveOutcomes())
        if (outcome->quint16Session == quint16AnswerSession && outcome->step == Step::Asking)
            return true;
    return false;
}

void TDocumentOutcome::attach(TProtocol& document, TGetSettings& get, quint16 quint16DocSession)
{
    quint16DocumentSession = quint16DocSession;
    if (quint16DocumentSession == 0)
        connect(&document, &TProtocol::signalCompleted, this, &TDocumentOutcome::slotCompleted);
    else
        connect(&document, &TProtocol::signalSessionCompleted, this,
                [this](quint16 quint16Answered)
                {
                    if (quint16Answered == quint16DocumentSession)
                        slotCompleted();
                });
    connect(&document, qOverload<quint16>(&TProtocol::signalError), this, &TDocumentOutcome::slotRefused);
    connect(this, &TDocumentOutcome::signalGetSettings, &get,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // Only the records this kind of document reads.
    connect(&get, &TGetSettings::signalGetStatusFN, this, &TDocumentOutcome::slotGetStatusFN);
    if (kindOf == Kind::Registration || kindOf == Kind::Reregistration)
        connect(&get, &TGetSettings::signalGetValidityFN, this, &TDocumentOutcome::slotGetValidityFN);
    if (shift())
        connect(&get, &TGetSettings::signalGetCurrentShiftParametersFN, this,
                &TDocumentOutcome::slotGetCurrentShiftParametersFN);
    if (cash())
        connect(&get, &TGetSettings::signalOperationCounter, this, &TDocumentOutcome::slotOperationCounter);
    connect(&get, &TProtocol::signalSessionCompleted, this, &TDocumentOutcome::slotSessionCompleted);
    connect(&get, &TGetSettings::signalReadRefused, this, &TDocumentOutcome::slotReadRefused);
    // A write-off names its session only while it is reported.
    TGetSettings* reader = &get;
    connect(&get, qOverload<quint16>(&TProtocol::signalError), this,
            [this, reader](quint16 quint16Error)
            { slotReadFailed(reader->writtenOffSession(), quint16Error); });
}

// ---- presses

void TDocumentOutcome::send(const Emitter& emitter, double dNewSum)
{
    if (step != Step::Idle)
        return;
    if (boolHeld)
    {
        // Proved made after a lost answer: this press only says so; a new one is asked for apart.
        finish();
        emit signalHeld(madeText());
        return;
    }
    funcDocument = emitter;
    if (boolUnknown)
    {
        // An earlier document's fate is not known: the ФН is asked, and this one goes only when
        // the answer proves the earlier one was not made.
        funcProceed = [this, dNewSum]()
        {
            dSum = dNewSum;
            emitDocument();
        };
        read(Step::Asking, fateReads());
        return;
    }
    funcProceed = nullptr;
    dSum = dNewSum;
    // What the document moves, read first: the baseline should its answer be lost.
    read(Step::Before, beforeReads());
}

void TDocumentOutcome::send(const Emitter& emitter, const Mark& before)
{
    if (step != Step::Idle)
        return;
    funcDocument = emitter;
    funcProceed = nullptr;
    objBefore = before;
    emitDocument();
}

void TDocumentOutcome::sendAnother(const Emitter& emitter, double dNewSum)
{
    boolHeld = false;
    send(emitter, dNewSum);
}

void TDocumentOutcome::ask(const Emitter& proceed)
{
    if (step != Step::Idle)
        return;
    funcProceed = proceed;
    read(Step::Asking, fateReads());
}

void TDocumentOutcome::giveUp(quint16 quint16Code)
{
    switch (step)
    {
    case Step::Sent:
        lost(quint16Code);
        break;
    case Step::Asking:
        emit signalGaveUp();
        if (step == Step::Asking)
        {
            quint16ReadFailure = quint16Code;
            settle();
        }
        break;
    case Step::Before:
    case Step::Reading:
        emit signalGaveUp();
        step = Step::Idle;
        finish();
        break;
    case Step::Idle:
        break;
    }
}

quint32 TDocumentOutcome::madeNumber() const
{
    return quint32Made;
}

// ---- the register's answers

void TDocumentOutcome::slotCompleted()
{
    if (step != Step::Sent)
        return;
    const QQueue<quint16> after = afterReads();
    if (after.isEmpty())
    {
        // The page goes on from here and reads what it shows itself.
        step = Step::Idle;
        emit signalAccepted(acceptedText());
        return;
    }
    read(Step::Reading, after);
}

void TDocumentOutcome::slotRefused(quint16 quint16Error)
{
    if (boolSending)
    {
        boolSendFailed = true;
        return;
    }
    if (step != Step::Sent)
        return;
    if (quint16Error < ErrorCode::InterfaceNotConnected)
    {
        // The register refused it: nothing was made, and the error, shown as every error is,
        // ends the work.
        step = Step::Idle;
        emit signalRefused();
        return;
    }
    lost(quint16Error);
}

void TDocumentOutcome::slotGetStatusFN(quint16 quint16AnswerSession, LS::TStatusFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objStatus = obj;
    objNow.boolStatus = true;
}

void TDocumentOutcome::slotGetValidityFN(quint16 quint16AnswerSession, LS::TValidityFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objValidity = obj;
    objNow.boolValidity = true;
}

void TDocumentOutcome::slotGetCurrentShiftParametersFN(quint16 quint16AnswerSession,
                                                       LS::TCurrentShiftParametersFN& obj)
{
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    objNow.objShift = obj;
    objNow.boolShift = true;
}

void TDocumentOutcome::slotOperationCounter(quint16 quint16AnswerSession, quint16 quint16Number,
                                            quint32 quint32Value)
{
    if (quint16AnswerSession != quint16Session || quint16Number != counterNumber() || step == Step::Idle ||
        step == Step::Sent)
        return;
    objNow.quint32Count = quint32Value;
    objNow.boolCount = true;
}

void TDocumentOutcome::slotReadRefused(quint16 quint16AnswerSession, quint16 quint16Number,
                                       quint16 quint16Result)
{
    Q_UNUSED(quint16Number)
    if (quint16AnswerSession != quint16Session || step == Step::Idle || step == Step::Sent)
        return;
    boolReadRefused = true;
    quint16ReadFailure = quint16Result;
}

void TDocumentOutcome::slotReadFailed(quint16 quint16AnswerSession, quint16 quint16Error)
{
    if (quint16AnswerSession != quint16Session)
        return;
    switch (step)
    {
    case Step::Before:
        // Nothing was sent; the failed read, shown as every failed read is, ends the work.
        step = Step::Idle;
        emit signalRefused();
        break;
    case Step::Reading:
        // Made; only its number is not known.
        objNow = Mark();
        step = Step::Idle;
        emit signalAccepted(acceptedText());
        finish();
        break;
    case Step::Asking:
        quint16ReadFailure = quint16Error;
        settle();
        break;
    case Step::Idle:
    case Step::Sent:
        break;
    }
}

void TDocumentOutcome::slotSessionCompleted(quint16 quint16AnswerSession)
{
    if (quint16AnswerSession != quint16Session)
        return;
    switch (step)
    {
    case Step::Before:
    {
        const bool complete = objNow.boolStatus && (!cash() || objNow.boolCount);
        if (!complete)
        {
            // Without what the document moves a lost answer could never be told: nothing goes.
            step = Step::Idle;
            QString qstrText = QStringLiteral("Документ не отправлен: ") + readFailure();
            emit signalTold(Fate::NotMade, qstrText);
            finish();
            return;
        }
        objBefore = objNow;
        emitDocument();
        break;
    }
    case Step::Reading:
        step = Step::Idle;
        emit signalAccepted(acceptedText());
        finish();
        break;
    case Step::Asking:
        // A registered ФН tells the registrations made apart; read when the phase says so.
        if ((kindOf == Kind::Registration || kindOf == Kind::Reregistration) && objNow.boolStatus &&
            objNow.objStatus.quint8Phase >= LS::PhaseFN::Fiscal && !objNow.boolValidity && !boolReadRefused)
        {
            QQueue<quint16> validity;
            validity.enqueue(ParameterValidityFN);
            emit signalGetSettings(quint16Session, validity);
            return;
        }
        settle();
        break;
    case Step::Idle:
    case Step::Sent:
        break;
    }
}

// ---- the steps

QQueue<quint16> TDocumentOutcome::beforeReads() const
{
    QQueue<quint16> parameters;
    parameters.enqueue(ParameterStatusFN);
    if (cash())
        parameters.enqueue(counterNumber());
    return parameters;
}

QQueue<quint16> TDocumentOutcome::afterReads() const
{
    QQueue<quint16> parameters;
    if (wizardDocument())
        return parameters;
    if (cash())
    {
        parameters.enqueue(counterNumber());
        return parameters;
    }
    parameters.enqueue(ParameterStatusFN);
    // The shift's own number is in the shift record.
    if (shift())
        parameters.enqueue(ParameterShiftFN);
    return parameters;
}

QQueue<quint16> TDocumentOutcome::fateReads() const
{
    QQueue<quint16> parameters = afterReads();
    if (wizardDocument())
        parameters.enqueue(ParameterStatusFN);
    else if (cash())
        parameters.prepend(ParameterStatusFN);
    return parameters;
}

void TDocumentOutcome::read(Step next, const QQueue<quint16>& parameters)
{
    step = next;
    objNow = Mark();
    quint16ReadFailure = 0;
    boolReadRefused = false;
    QQueue<quint16> queue = parameters;
    emit signalGetSettings(quint16Session, queue);
}

void TDocumentOutcome::emitDocument()
{
    step = Step::Sent;
    quint16LostCode = 0;
    boolSending = true;
    boolSendFailed = false;
    if (funcDocument)
        funcDocument();
    boolSending = false;
    if (boolSendFailed)
    {
        // No link took it: it never reached the register, and the error shown ends the work.
        step = Step::Idle;
        emit signalRefused();
    }
}

void TDocumentOutcome::lost(quint16 quint16Code)
{
    // No answer, a damaged one or the link gone: the document may have been made. Kept before the
    // ФН is asked, so that neither a failed read nor a restart lets it go again unasked.
    quint16LostCode = quint16Code;
    boolUnknown = true;
    keepUnknown();
    funcProceed = nullptr;
    read(Step::Asking, fateReads());
}

TDocumentOutcome::Fate TDocumentOutcome::judge() const
{
    const Mark& now = objNow;
    const Mark& before = objBefore;
    if (!now.boolStatus)
        return Fate::Unknown;
    switch (kindOf)
    {
    case Kind::OpenShift:
        return now.objStatus.quint8Shift != 0 ? Fate::Made : Fate::NotMade;
    case Kind::CloseShift:
        return now.objStatus.quint8Shift == 0 ? Fate::Made : Fate::NotMade;
    case Kind::InputCash:
    case Kind::OutputCash:
        if (!now.boolCount || !before.boolCount)
            return Fate::Unknown;
        return now.quint32Count > before.quint32Count ? Fate::Made : Fate::NotMade;
    case Kind::CalculationReport:
        if (!before.boolStatus)
            return Fate::Unknown;
        return now.objStatus.quint32LastDocumentNumber > before.objStatus.quint32LastDocumentNumber
                   ? Fate::Made
                   : Fate::NotMade;
    case Kind::Registration:
    case Kind::Reregistration:
        // Before its registration the ФН is not in its fiscal phase; a re-registration counts.
        if (before.boolStatus && before.objStatus.quint8Phase < LS::PhaseFN::Fiscal)
            return now.objStatus.quint8Phase >= LS::PhaseFN::Fiscal ? Fate::Made : Fate::NotMade;
        if (!before.boolValidity || !now.boolValidity || now.objStatus.quint8Phase < LS::PhaseFN::Fiscal)
            return Fate::Unknown;
        return now.objValidity.quint8RegistrationsMade > before.objValidity.quint8RegistrationsMade
                   ? Fate::Made
                   : Fate::NotMade;
    case Kind::CloseFN:
        return now.objStatus.quint8Phase == LS::PhaseFN::PostFiscal ? Fate::Made : Fate::NotMade;
    }
    return Fate::Unknown;
}

void TDocumentOutcome::settle()
{
    step = Step::Idle;
    const Emitter proceed = funcProceed;
    funcProceed = nullptr;
    if (objNow.boolStatus && !takeStored(objNow.numberFN()))
    {
        // Nothing unknown was sent to this ФН (the one asked about was another's): what the press
        // wanted goes, measured from what was just read.
        objBefore = objNow;
        if (proceed)
            proceed();
        else
            finish();
        return;
    }
    const Fate fate = judge();
    if (fate != Fate::Unknown)
    {
        boolUnknown = false;
        forgetUnknown();
    }
    qCInfo(lcProtocol) << "fate of" << int(kindOf)
                       << (fate == Fate::Made      ? "made"
                           : fate == Fate::NotMade ? "not made"
                                                   : "unknown");
    switch (fate)
    {
    case Fate::Made:
    {
        const quint32 before = objBefore.boolStatus ? objBefore.objStatus.quint32LastDocumentNumber : 0;
        const quint32 now = objNow.objStatus.quint32LastDocumentNumber;
        // The first document after the one before it is this one: nothing else went between.
        quint32Made = before != 0 && now > before ? before + 1 : now;
        // Cash and the report may well be wanted again: a further press asks for it apart.
        boolHeld = cash() || kindOf == Kind::CalculationReport;
        if (!proceed && !wizardDocument())
            emit signalAccepted(acceptedText());
        emit signalTold(Fate::Made, madeText());
        break;
    }
    case Fate::NotMade:
        if (proceed)
        {
            // Proved not made: what the press wanted goes now, measured from what was just read.
            objBefore = objNow;
            proceed();
            return;
        }
        emit signalTold(Fate::NotMade, notMadeText());
        break;
    case Fate::Unknown:
        emit signalTold(Fate::Unknown, unknownText());
        break;
    }
    finish();
}

void TDocumentOutcome::finish()
{
    emit signalDone();
}

// ---- texts

QString TDocumentOutcome::acceptedText() const
{
    switch (kindOf)
    {
    case Kind::OpenShift:
    case Kind::CloseShift:
    {
        const bool open = kindOf == Kind::OpenShift;
        if (!objNow.boolStatus)
            return open ? QStringLiteral("Смена открыта") : QStringLiteral("Смена закрыта");
        QString text =
            open ? QStringLiteral("Отчёт об открытии смены") : QStringLiteral("Отчёт о закрытии смены");
        if (objNow.boolShift && objNow.objShift.quint16ShiftNumber != 0)
            text += QStringLiteral(" № %1").arg(objNow.objShift.quint16ShiftNumber);
        return text + QStringLiteral(" принят ФН, ФД № %1").arg(objNow.objStatus.quint32LastDocumentNumber);
    }
    case Kind::InputCash:
        return (objNow.boolCount
                    ? QStringLiteral("Внесение наличных № %1 принято ККТ").arg(objNow.quint32Count)
                    : QStringLiteral("Внесение наличных принято ККТ")) +
               QStringLiteral(": ") + money(dSum);
    case Kind::OutputCash:
        return (objNow.boolCount
                    ? QStringLiteral("Изъятие наличных № %1 принято ККТ").arg(objNow.quint32Count)
                    : QStringLiteral("Изъятие наличных принято ККТ")) +
               QStringLiteral(": ") + money(dSum);
    case Kind::CalculationReport:
        if (objNow.boolStatus && objNow.objStatus.quint32LastDocumentNumber != 0)
            return QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН, ФД № %1")
                .arg(objNow.objStatus.quint32LastDocumentNumber);
        return QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН");
    case Kind::Registration:
    case Kind::Reregistration:
    case Kind::CloseFN:
        break;
    }
    return QString();
}

namespace
{
QString lostClause(quint16 code, const QString& what)
{
    if (code == ErrorCode::NoAnswer)
        return QStringLiteral("ККТ не ответила на ") + what;
    if (code == ErrorCode::DamagedAnswer)
        return QStringLiteral("Ответ ККТ на %1 повреждён").arg(what);
    return QStringLiteral("Связь с ККТ прервалась до ответа на ") + what;
}
} // namespace

QString TDocumentOutcome::madeText() const
{
    const QString number = quint32Made != 0 ? QStringLiteral(" (ФД № %1)").arg(quint32Made) : QString();
    switch (kindOf)
    {
    case Kind::OpenShift:
    case Kind::CloseShift:
        return QStringLiteral("Документ принят ФН%1: смена %2. Повторно он не отправляется.")
            .arg(number, kindOf == Kind::OpenShift ? QStringLiteral("открыта") : QStringLiteral("закрыта"));
    case Kind::InputCash:
    case Kind::OutputCash:
        return acceptedText() + QStringLiteral(". Повторно не отправляется.");
    case Kind::CalculationReport:
        return QStringLiteral("Документ принят ФН%1. Повторно он не отправляется.").arg(number);
    case Kind::Registration:
        return QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял%1: регистрация выполнена. "
                              "Повторно он не отправляется.")
            .arg(number);
    case Kind::Reregistration:
        return QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял%1: изменение параметров "
                              "регистрации выполнено. Повторно он не отправляется.")
            .arg(number);
    case Kind::CloseFN:
        return QStringLiteral("Ответ ККТ на закрытие ФН не получен, но ФН закрыт%1. Повторно закрытие не "
                              "отправляется.")
            .arg(number);
    }
    return QString();
}

QString TDocumentOutcome::notMadeText() const
{
    const quint32 last = objNow.objStatus.quint32LastDocumentNumber;
    switch (kindOf)
    {
    case Kind::OpenShift:
    case Kind::CloseShift:
        return QStringLiteral("Документ не принят ФН: смена %1, последний документ № %2. Его можно отправить "
                              "снова.")
            .arg(kindOf == Kind::OpenShift ? QStringLiteral("не открыта") : QStringLiteral("не закрыта"))
            .arg(last);
    case Kind::InputCash:
    case Kind::OutputCash:
        return QStringLiteral(
                   "Документ не оформлен: счётчик ККТ не изменился (%1). Его можно отправить снова.")
            .arg(objNow.quint32Count);
    case Kind::CalculationReport:
        return QStringLiteral("Документ не принят ФН: последний документ № %1. Его можно отправить снова.")
            .arg(last);
    case Kind::Registration:
        return lostClause(quint16LostCode, QStringLiteral("отчёт")) +
               QStringLiteral(", и ФН его не принял: регистрация не выполнена.");
    case Kind::Reregistration:
        return lostClause(quint16LostCode, QStringLiteral("отчёт")) +
               QStringLiteral(", и ФН его не принял: изменение параметров регистрации не выполнено.");
    case Kind::CloseFN:
        return lostClause(quint16LostCode, QStringLiteral("закрытие ФН")) +
               QStringLiteral(", и ФН не закрыт.");
    }
    return QString();
}

QString TDocumentOutcome::readFailure() const
{
    const quint16 code = quint16ReadFailure;
    if (code == 0)
        return QStringLiteral("ККТ не сообщила состояние ФН.");
    if (code == ErrorCode::NoAnswer)
        return QStringLiteral("ККТ не ответила на запрос состояния ФН.");
    if (code == ErrorCode::DamagedAnswer)
        return QStringLiteral("Ответ ККТ на запрос состояния ФН повреждён.");
    if (code < ErrorCode::InterfaceNotConnected)
        return QStringLiteral("ККТ не сообщила состояние ФН (код ошибки %1H).")
            .arg(code, 4, 16, QLatin1Char('0'));
    return QStringLiteral("Связь с ККТ прервалась до ответа на запрос состояния ФН.");
}

QString TDocumentOutcome::unknownText() const
{
    if (wizardDocument())
    {
        const bool closing = kindOf == Kind::CloseFN;
        const QString what = closing ? QStringLiteral("закрытие ФН") : QStringLiteral("отчёт");
        const QString clause = quint16LostCode != 0
                                   ? lostClause(quint16LostCode, what)
                                   : QStringLiteral("Ответ ККТ на %1 не был получен").arg(what);
        return clause +
               (closing ? QStringLiteral(". Закрыт ли ФН, неизвестно:\n")
                        : QStringLiteral(". Принят ли он ФН, неизвестно:\n")) +
               readFailure() +
               (closing ? QStringLiteral("\nПовторно закрытие не отправляется: на этой странице программа "
                                         "сначала спросит ФН и закроет его, только если он не закрыт "
                                         "(«Назад», затем «Далее»).")
                        : QStringLiteral("\nПовторно отчёт не отправляется: на этой странице программа "
                                         "сначала спросит ФН и отправит отчёт, только если ФН его не принял "
                                         "(«Назад», затем «Далее»)."));
    }
    QString check;
    if (cash() && objBefore.boolCount)
        check = QStringLiteral(" Счётчик ККТ до отправки: %1.").arg(objBefore.quint32Count);
    else if (!cash() && objBefore.boolStatus)
        check = QStringLiteral(" Последний документ ФН до отправки: ФД № %1.")
                    .arg(objBefore.objStatus.quint32LastDocumentNumber);
    return QStringLiteral("Ответ ККТ не получен, и узнать, оформлен ли документ, не удалось. ") +
           readFailure() +
           QStringLiteral(
               " Документ повторно не отправлен: при следующей попытке программа сначала спросит ФН "
               "и отправит его, только если он не оформлен.") +
           check;
}

// ---- the store

QString TDocumentOutcome::storeKey() const
{
    switch (kindOf)
    {
    case Kind::OpenShift:
        return QStringLiteral("openShift");
    case Kind::CloseShift:
        return QStringLiteral("closeShift");
    case Kind::InputCash:
        return QStringLiteral("inputCash");
    case Kind::OutputCash:
        return QStringLiteral("outputCash");
    case Kind::CalculationReport:
        return QStringLiteral("calculationReport");
    case Kind::Registration:
    case Kind::Reregistration:
        return QStringLiteral("registration");
    case Kind::CloseFN:
        return QStringLiteral("closeFN");
    }
    return QString();
}

void TDocumentOutcome::keepUnknown()
{
    QSettings settings = openStore();
    QJsonObject all =
        QJsonDocument::fromJson(settings.value(SettingsKeys::UnknownDocuments).toString().toUtf8()).object();
    QJsonObject kind = all.value(storeKey()).toObject();
    kind.insert(objBefore.numberFN(), toJson(objBefore, int(kindOf), dSum, quint16LostCode));
    all.insert(storeKey(), kind);
    settings.setValue(SettingsKeys::UnknownDocuments,
                      QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcProtocol) << "an unknown fate could not be kept for the next start";
}

void TDocumentOutcome::forgetUnknown()
{
    QSettings settings = openStore();
    QJsonObject all =
        QJsonDocument::fromJson(settings.value(SettingsKeys::UnknownDocuments).toString().toUtf8()).object();
    QJsonObject kind = all.value(storeKey()).toObject();
    const QString numberFN = objNow.boolStatus ? objNow.numberFN() : objBefore.numberFN();
    kind.remove(numberFN);
    if (kind.isEmpty())
        all.remove(storeKey());
    else
        all.insert(storeKey(), kind);
    if (all.isEmpty())
        settings.remove(SettingsKeys::UnknownDocuments);
    else
        settings.setValue(SettingsKeys::UnknownDocuments,
                          QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    // Another ФН's document may still be unknown: it waits for that ФН.
    boolUnknown = !kind.isEmpty();
}

bool TDocumentOutcome::takeStored(const QString& numberFN)
{
    const QJsonObject kind = storedKind(storeKey());
    if (!kind.contains(numberFN))
        return false;
    const QJsonObject record = kind.value(numberFN).toObject();
    objBefore = fromJson(record, numberFN);
    dSum = record.value(QStringLiteral("sum")).toDouble();
    quint16LostCode = quint16(record.value(QStringLiteral("lost")).toInt());
    const int stored = record.value(QStringLiteral("kind")).toInt(int(kindOf));
    if (stored >= int(Kind::OpenShift) && stored <= int(Kind::CloseFN) &&
        storeKey() == QStringLiteral("registration"))
        kindOf = Kind(stored);
    return true;
}

void TDocumentOutcome::loadUnknown()
{
    const QJsonObject kind = storedKind(storeKey());
    boolUnknown = !kind.isEmpty();
    if (!boolUnknown)
        return;
    takeStored(kind.begin().key());
}
