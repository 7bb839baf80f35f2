/*
 * Fills a page with a cash register's model, printer and ФН state by asking in up to four stages,
 * each begun when the session of the one before it completes. Answers arrive in slots that write
 * labels, note the read's number as answered and keep the phase and work modes that decide whether
 * a further stage applies. The run state must therefore be reset before the first request goes
 * out. At the end the numbers asked are compared with those answered, and the rows of the missing
 * ones are marked as not read. The page opens once in a run, from an answer slot or from the
 * closing step.
 */
#include "forminfoandresource.h"
#include "lmathf.h"
#include "ui_forminfoandresource.h"

#include <QDateTime>
#include <QLabel>
#include <QPair>
#include <QStringList>

#include <cstring>

namespace
{
// Pairs a bit position, counted from 0 at the low end, with the UTF-8 text shown when that bit is
// set.
struct BitText
{
    int bit;
    const char* text;
};

// The texts of the set bits, in bit order, joined by ", ".
QString joined(quint8 flags, std::initializer_list<BitText> texts)
{
    // Flags of 0x22 against the tax system table pick bits 1 and 5 and give "УСН доход, Патент". A
    // set bit without an entry adds nothing, and flags of 0 give an empty string, which is why
    // callers with a "нет" text test for 0 first.
    QStringList parts;
    for (const BitText& entry : texts)
        if (flags & (1u << entry.bit))
            parts << QString::fromUtf8(entry.text);
    return parts.join(QStringLiteral(", "));
}

// Callers pass sizeof the whole array as size, so the length comes from the structure's field and
// is not measured here.
QString fieldText(const char* field, int size)
{
    return fromIbm866(field, size);
}

// The flag is a bool so that a masked value can be passed as it is: any nonzero result, such as
// 0x8000, counts as set and is not cut down to a narrower type.
QString yesNo(bool set, const char* whenSet, const char* whenClear)
{
    return QString::fromUtf8(set ? whenSet : whenClear);
}

// Names a read for the note that finishRun writes. A number added to the readSettings calls needs
// an entry here and a case in finishRun; without them the note shows empty brackets and no row is
// marked.
const char* readName(quint16 number)
{
    switch (number)
    {
    case 200:
        return "состояние ФН";
    case 201:
        return "итоги регистрации";
    case 202:
        return "срок действия ФН";
    case 203:
        return "версия ФН";
    case 204:
        return "статус информационного обмена";
    case 205:
        return "количество ФД без квитанции";
    case 206:
        return "параметры смены";
    default:
        return "";
    }
}
} // namespace

FormInfoAndResource::FormInfoAndResource(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormInfoAndResource)
{
    ui->setupUi(this);
}

FormInfoAndResource::~FormInfoAndResource()
{
    delete ui;
}

// The result does not depend on the computer's time zone: 90000 gives "02.01.1970 01:00"
// everywhere. Widening to qint64 keeps values above 2147483647 from turning negative.
QString FormInfoAndResource::registerDateTime(quint32 quint32Time)
{
    // The register counts its own wall clock as if it were UTC: read it back the same way.
    return QDateTime::fromSecsSinceEpoch(qint64(quint32Time), Qt::UTC)
        .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Uses UTC for the same reason as registerDateTime; local time could move the date by a day.
QString FormInfoAndResource::registerDate(quint32 quint32Time)
{
    return QDateTime::fromSecsSinceEpoch(qint64(quint32Time), Qt::UTC).toString(QStringLiteral("dd.MM.yyyy"));
}

// Caption and value change together, so a caption is not left standing beside a hidden value.
void FormInfoAndResource::showRow(QLabel* caption, QLabel* value, bool visible)
{
    caption->setVisible(visible);
    value->setVisible(visible);
}

// Covers the rows filled by reads 201 and 202 together with their title. hideFiscalParts uses it
// to clear the whole section; the answer slots and finishRun bring rows back piece by piece,
// because each read fills just a part of it.
void FormInfoAndResource::showFiscalizationSection(bool visible)
{
    ui->labelTitleFiscalization->setVisible(visible);
    showRow(ui->label, ui->labelNumberFD, visible);
    showRow(ui->labelDateTimeFN1, ui->labelDateTimeFN, visible);
    showRow(ui->labelINN1, ui->labelINN, visible);
    showRow(ui->labelRN1, ui->labelRN, visible);
    showRow(ui->labelTaxationSystem1, ui->labelTaxationSystem, visible);
    showRow(ui->labelMode1, ui->labelMode, visible);
    showRow(ui->labelTitleExMode, ui->labelExMode, visible);
    showRow(ui->labelAgent1, ui->labelAgent, visible);
    showRow(ui->labelValidatyFN1, ui->labelValidatyFN, visible);
    showRow(ui->labelRemainingAmountRegistration1, ui->labelRemainingAmountRegistration, visible);
    showRow(ui->labelQuantityRegistration1, ui->labelQuantityRegistration, visible);
}

// Hides what applies from the fiscal phase on: the last document, the shift, the registration and
// the exchange with the ОФД. Used when the phase is an earlier one or could not be read, since
// labels keep their text between runs and would otherwise show an older state.
void FormInfoAndResource::hideFiscalParts()
{
    showRow(ui->labelNumberShift1, ui->labelNumberShift, false);
    showRow(ui->labelNumberCheck1, ui->labelNumberCheck, false);
    showRow(ui->labelDateTimeLastDocument1, ui->labelDateTimeLastDocument, false);
    showRow(ui->labelNumberLastDocument1, ui->labelNumberLastDocument, false);
    showRow(ui->labelTitleDateTimeSift, ui->labelDateTimeSift, false);
    showRow(ui->labelTitleNumberDocument, ui->labelNumberDocument, false);
    showFiscalizationSection(false);
    showExchangeSection(false);
}

// Hidden as a whole when stage three will not be read: before the fiscal phase, in autonomous
// mode, or when read 201 or 200 was refused. The exchange slots show the title and their own rows
// again.
void FormInfoAndResource::showExchangeSection(bool visible)
{
    ui->labelTitleInformationExchange->setVisible(visible);
    showRow(ui->labelQuantityMessagesForOFD1, ui->labelQuantityMessagesForOFD, visible);
    showRow(ui->labelNumberDocumentForOFD1, ui->labelNumberDocumentForOFD, visible);
    showRow(ui->labelDateTimeDocumentForOFD1, ui->labelDateTimeDocumentForOFD, visible);
    showRow(ui->labelQuantityUnacknowledgedDocuments1, ui->labelQuantityUnacknowledgedDocuments, visible);
}

// Sends one stage's reads under the given session and adds their numbers to the run's list, which
// finishRun later checks against the answers.
void FormInfoAndResource::readSettings(quint16 session, std::initializer_list<quint16> numbers)
{
    QQueue<quint16> queue;
    for (quint16 number : numbers)
        queue << number;
    // Appends every number of the queue to the list. It is done before the emit because a directly
    // connected receiver may answer, or even complete the session, before the emit returns.
    qlistAsked << queue;
    emit signalGetSettings(session, queue);
}

// Starts a run. Everything an earlier run left in the control state is cleared before the emit, or
// old answers would count for this run and an old phase could start the wrong stage. The labels
// are not cleared here: each answer overwrites its own, and finishRun deals with those that got no
// answer.
void FormInfoAndResource::slotGetResource()
{
    quint8Phase = 0;
    quint8WorkModes = 0;
    boolStatusRead = false;
    boolFiscalizationRead = false;
    qlistAsked.clear();
    qsetAnswered.clear();
    boolShownThisRun = false;
    emit signalAbout(SessionAbout);
}

// Keeps just the model name, which slotPrinterStatus uses to decide whether the display row
// applies. The name stays from one run to the next until another answer replaces it.
void FormInfoAndResource::slotAbout(quint16 quint16Session, QString&, QString& qstrName, QString&, QString&,
                                    QString&)
{
    if (quint16Session == SessionAbout)
        qstrModelName = qstrName;
}

// Drives the run: About, Status, Fiscalization, Exchange, each stage started by the completion of
// the one before. A stage that does not apply ends the run through finishRun, so an autonomous
// register stops after Fiscalization. Completions of other sessions are ignored.
void FormInfoAndResource::slotSessionCompleted(quint16 quint16Session)
{
    switch (quint16Session)
    {
    case SessionAbout:
        // Read 200 stands last here, as 201 and 205 do in their lists, because its answer may open
        // the page. When answers come in the order asked, the other labels of the stage are filled
        // by then.
        readSettings(SessionStatus, {203, 200});
        break;
    case SessionStatus:
        // The flag is needed beside the phase: after a refused read 200 the phase is still the 0
        // set by slotGetResource, which says nothing about the ФН.
        if (boolStatusRead && quint8Phase >= LS::PhaseFN::Fiscal)
            readSettings(SessionFiscalization, {206, 202, 201});
        else
            finishRun();
        break;
    case SessionFiscalization:
        // A refused read 201 leaves the work modes at 0, which would look like a register that is
        // not autonomous. The flag keeps the exchange reads from being sent on that basis.
        if (boolFiscalizationRead && !(quint8WorkModes & LS::WorkMode::Autonomous))
            readSettings(SessionExchange, {204, 205});
        else
            finishRun();
        break;
    case SessionExchange:
        finishRun();
        break;
    default:
        break;
    }
}

// Closes the run. Numbers that were asked but not answered are listed in the note and their rows
// marked; stages that were not started are not reported, since their numbers were never put on the
// list. If just 203 is missing, the note names "203 (версия ФН)" and the two version rows read "не
// прочитано".
void FormInfoAndResource::finishRun()
{
    QStringList refused;
    for (quint16 number : qAsConst(qlistAsked))
    {
        // Answered reads are left alone, as their slots have already set text and visibility.
        if (qsetAnswered.contains(number))
            continue;
        refused << QStringLiteral("%1 (%2)").arg(number).arg(QString::fromUtf8(readName(number)));
        // What the refused read would have filled must not show an older run's values.
        QList<QPair<QLabel*, QLabel*>> rows;
        switch (number)
        {
        case 200:
            rows = {{ui->label_81, ui->labelStatusPhaseOfLife}, {ui->label1, ui->labelCurrentDocument},
                    {ui->label2, ui->labelDocumentData},        {ui->label_82, ui->labelStatusShift},
                    {ui->label_107, ui->labelNumberFN},         {ui->label_103, ui->labelWarningFlags}};
            // Without the phase nothing says which sections apply: the later ones were not read.
            hideFiscalParts();
            break;
        case 201:
            // An earlier run may have hidden the title, and slotGetFiscalizationResultFN, which
            // shows it, did not run.
            ui->labelTitleFiscalization->setVisible(true);
            rows = {{ui->label, ui->labelNumberFD},
                    {ui->labelDateTimeFN1, ui->labelDateTimeFN},
                    {ui->labelINN1, ui->labelINN},
                    {ui->labelRN1, ui->labelRN},
                    {ui->labelTaxationSystem1, ui->labelTaxationSystem},
                    {ui->labelMode1, ui->labelMode},
                    {ui->labelAgent1, ui->labelAgent}};
            // The extended modes row exists just for a nonzero value, which is unknown here, so it
            // is hidden instead of marked. The exchange section goes too: without the work modes
            // stage three was not asked.
            showRow(ui->labelTitleExMode, ui->labelExMode, false);
            showExchangeSection(false);
            break;
        case 202:
            rows = {{ui->labelValidatyFN1, ui->labelValidatyFN},
                    {ui->labelRemainingAmountRegistration1, ui->labelRemainingAmountRegistration},
                    {ui->labelQuantityRegistration1, ui->labelQuantityRegistration}};
            break;
        case 203:
            rows = {{ui->label_Flag_a, ui->labelVersionFN}, {ui->label_Flag_d, ui->labelTypeVersion}};
            break;
        case 204:
            ui->labelTitleInformationExchange->setVisible(true);
            rows = {{ui->labelQuantityMessagesForOFD1, ui->labelQuantityMessagesForOFD},
                    {ui->labelNumberDocumentForOFD1, ui->labelNumberDocumentForOFD}};
            // The date row depends on the message count that this read would have brought, so it
            // is hidden, not marked.
            showRow(ui->labelDateTimeDocumentForOFD1, ui->labelDateTimeDocumentForOFD, false);
            break;
        case 205:
            ui->labelTitleInformationExchange->setVisible(true);
            rows = {{ui->labelQuantityUnacknowledgedDocuments1, ui->labelQuantityUnacknowledgedDocuments}};
            break;
        case 206:
            rows = {{ui->labelNumberShift1, ui->labelNumberShift},
                    {ui->labelNumberCheck1, ui->labelNumberCheck}};
            // The captions of these two rows say opening or closing according to the shift state.
            // With the state unknown neither caption would be right, so the rows are hidden.
            showRow(ui->labelTitleDateTimeSift, ui->labelDateTimeSift, false);
            showRow(ui->labelTitleNumberDocument, ui->labelNumberDocument, false);
            break;
        default:
            break;
        }
        // Text is replaced and the row shown in one go, because the row may be hidden since an
        // earlier run.
        for (const auto& row : qAsConst(rows))
        {
            row.second->setText(QStringLiteral("не прочитано"));
            showRow(row.first, row.second, true);
        }
    }
    // Runs for a full success as well: the empty text and hidden label remove the note of an
    // earlier run.
    ui->labelReadNote->setText(refused.isEmpty()
                                   ? QString()
                                   : QStringLiteral("ККТ не выдала: %1. Показано то, что прочитано.")
                                         .arg(refused.join(QStringLiteral(", "))));
    ui->labelReadNote->setVisible(!refused.isEmpty());
    // An answer slot may have opened the page already; opening it again would bring the person
    // back to it after they had moved on.
    if (!boolShownThisRun)
        slotGoToPage();
}

// Has no session and no part in the asked and answered lists, so it updates its labels whenever it
// is called. For 0x0082, bits 1 and 7 give "57 мм." and "без подтверждения", and the clear bit 15
// gives "включено": that last bit is set when the equipment is off.
void FormInfoAndResource::slotECRStatus(quint16 quint16Status)
{
    ui->labelPaperWidth->setText(yesNo(quint16Status & (1u << 1), "57 мм.", "80 мм."));
    ui->labelProtocol->setText(yesNo(quint16Status & (1u << 7), "без подтверждения", "с подтверждением"));
    ui->labelTestingEquipment->setText(yesNo(quint16Status & (1u << 15), "выключено", "включено"));
}

void FormInfoAndResource::slotPrinterStatus(quint8 quint8Status)
{
    // Depends on the name stored by slotAbout; until that has arrived the display row stays
    // hidden.
    showRow(ui->labelTitleDisplayStatus, ui->labelDisplayStatus,
            qstrModelName == QStringLiteral("Тальвир-77Ф"));
    // A set bit does not mean the same kind of thing in each row: 0x08 set means no error, and
    // 0x10 set means the cutter is off. A status of 0x0C shows the mode as "основной" and the
    // error as "нет", while the clear 0x10 shows the cutter as "включен".
    ui->labelDisplayStatus->setText(yesNo(quint8Status & 0x01, "да", "нет"));
    ui->labelCashDrawerStatus->setText(yesNo(quint8Status & 0x02, "разомкнут", "замкнут"));
    ui->labelCRMode->setText(yesNo(quint8Status & 0x04, "основной", "технологический"));
    ui->labelPrinterError->setText(yesNo(quint8Status & 0x08, "нет", "ошибка"));
    ui->labelCutterStatus->setText(yesNo(quint8Status & 0x10, "выключен", "включен"));
    ui->labelPaperSensorStatus->setText(yesNo(quint8Status & 0x20, "да", "нет"));
}

void FormInfoAndResource::slotGetVersionFN(quint16 quint16Session, LS::TVersionFN& obj)
{
    // An answer to another session's read is not part of this run and must neither change the
    // labels nor count as answered.
    if (quint16Session != SessionStatus)
        return;
    qsetAnswered.insert(203);
    ui->labelVersionFN->setText(fieldText(obj.charVersion, int(sizeof obj.charVersion)));
    ui->labelTypeVersion->setText(yesNo(obj.quint8Type != 0, "серийная", "отладочная"));
}

// Shows the ФН state and records the phase that decides whether stage two is read. Before the
// fiscal phase it also hides the sections that do not apply and opens the page at once.
void FormInfoAndResource::slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session != SessionStatus)
        return;
    qsetAnswered.insert(200);
    // A phase the ФН does not have leaves the label as it was.
    const QString phase = LS::phaseNameFN(obj.quint8Phase);
    if (!phase.isEmpty())
        ui->labelStatusPhaseOfLife->setText(phase);
    // Codes are compared whole, not bit by bit: 17 is a document of its own, not 16 and 1
    // together. A code missing from the table, such as 3, leaves the label as it was.
    static const struct
    {
        quint8 value;
        const char* text;
    } documents[] = {
        {0, "нет открытого документа"},
        {1, "отчёт о регистрации ККТ"},
        {2, "отчёт об открытии смены"},
        {4, "кассовый чек"},
        {8, "отчёт о закрытии смены"},
        {16, "отчёт о закрытии фискального режима"},
        {17, "бланк строкой отчетности"},
        {18, "отчет об изменении параметров регистрации ККТ в связи с заменой ФН"},
        {19, "отчет об изменении параметров регистрации ККТ"},
        {20, "кассовый чек коррекции"},
        {21, "БСО коррекции"},
        {23, "Отчет о текущем состоянии расчетов"},
    };
    for (const auto& document : documents)
        if (document.value == obj.quint8OpenDocument)
            ui->labelCurrentDocument->setText(QString::fromUtf8(document.text));
    // Just 0 and 1 have a meaning here; a larger value leaves the text unchanged instead of being
    // taken for "set". The shift state below is treated the same way.
    if (obj.quint8DocumentData <= 1)
        ui->labelDocumentData->setText(
            yesNo(obj.quint8DocumentData, "получены данные документа", "нет данных документа"));
    if (obj.quint8Shift <= 1)
        ui->labelStatusShift->setText(yesNo(obj.quint8Shift, "открыта", "закрыта"));

    // The comparison takes in the fiscal phase and those with higher values, and must agree with
    // the test in slotSessionCompleted that starts stage two.
    const bool fiscal = obj.quint8Phase >= LS::PhaseFN::Fiscal;
    if (fiscal)
    {
        ui->labelDateTimeLastDocument->setText(registerDateTime(obj.quint32LastDocumentTime));
        ui->labelNumberLastDocument->setText(QString::number(obj.quint32LastDocumentNumber));
        showRow(ui->labelDateTimeLastDocument1, ui->labelDateTimeLastDocument, true);
        showRow(ui->labelNumberLastDocument1, ui->labelNumberLastDocument, true);
    }
    ui->labelNumberFN->setText(fieldText(obj.charNumberFN, int(sizeof obj.charNumberFN)));
    // Bits 4 to 6 have no text. A value of 0x82 sets bits 1 and 7 and gives "РЕСУРС ФН МЕНЕЕ 30
    // ДНЕЙ, КРИТИЧЕСКАЯ ОШИБКА ФН".
    ui->labelWarningFlags->setText(obj.quint8Warnings == 0
                                       ? QStringLiteral("нет")
                                       : joined(obj.quint8Warnings, {{0, "РЕСУРС ФН МЕНЕЕ 3 ДНЕЙ"},
                                                                     {1, "РЕСУРС ФН МЕНЕЕ 30 ДНЕЙ"},
                                                                     {2, "ПАМЯТЬ ФН ЗАПОЛНЕНА"},
                                                                     {3, "ОФД НЕ ОТВЕЧАЕТ"},
                                                                     {7, "КРИТИЧЕСКАЯ ОШИБКА ФН"}}));
    // Kept for slotSessionCompleted and slotGetValidityFN, which run later in the same run.
    quint8Phase = obj.quint8Phase;
    boolStatusRead = true;
    if (!fiscal)
    {
        hideFiscalParts();
        // finishRun still follows when the session completes; the flag limits it to the note and
        // the marking of refused reads.
        boolShownThisRun = true;
        slotGoToPage();
    }
}

// Shows the shift and receipt numbers, then the time and document of the shift's opening or
// closing. The shift state picks the captions: 0 gives the closing ones, any other value the
// opening ones.
void FormInfoAndResource::slotGetCurrentShiftParametersFN(quint16 quint16Session,
                                                          LS::TCurrentShiftParametersFN& obj)
{
    if (quint16Session != SessionFiscalization)
        return;
    qsetAnswered.insert(206);
    ui->labelNumberShift->setText(QString::number(obj.quint16ShiftNumber));
    ui->labelNumberCheck->setText(QString::number(obj.quint16ReceiptNumber));
    showRow(ui->labelNumberShift1, ui->labelNumberShift, true);
    showRow(ui->labelNumberCheck1, ui->labelNumberCheck, true);
    const bool open = obj.quint8ShiftState != 0;
    // Zero is taken as no time at all; shown as a date it would read "01.01.1970 00:00". The
    // document number below follows the same rule on its own, so one row can be visible without
    // the other.
    if (obj.quint32Time == 0)
        showRow(ui->labelTitleDateTimeSift, ui->labelDateTimeSift, false);
    else
    {
        ui->labelTitleDateTimeSift->setText(
            yesNo(open, "Дата, время открытия смены:", "Дата, время закрытия смены:"));
        ui->labelDateTimeSift->setText(registerDateTime(obj.quint32Time));
        showRow(ui->labelTitleDateTimeSift, ui->labelDateTimeSift, true);
    }
    if (obj.quint32DocumentNumber == 0)
        showRow(ui->labelTitleNumberDocument, ui->labelNumberDocument, false);
    else
    {
        ui->labelTitleNumberDocument->setText(
            yesNo(open, "Номер ФД открытия смены:", "Номер ФД закрытия смены:"));
        ui->labelNumberDocument->setText(QString::number(obj.quint32DocumentNumber));
        showRow(ui->labelTitleNumberDocument, ui->labelNumberDocument, true);
    }
}

void FormInfoAndResource::slotGetValidityFN(quint16 quint16Session, LS::TValidityFN& obj)
{
    if (quint16Session != SessionFiscalization)
        return;
    qsetAnswered.insert(202);
    // Stage two is also read in phases above the fiscal one, but the validity date is shown in
    // exactly that phase. The phase comes from slotGetStatusFN, which must have run before. The
    // two registration counts are shown whatever the phase.
    const bool fiscal = quint8Phase == LS::PhaseFN::Fiscal;
    if (fiscal)
        ui->labelValidatyFN->setText(registerDate(obj.quint32Validity));
    showRow(ui->labelValidatyFN1, ui->labelValidatyFN, fiscal);
    ui->labelRemainingAmountRegistration->setText(QString::number(obj.quint8RemainingRegistrations));
    ui->labelQuantityRegistration->setText(QString::number(obj.quint8RegistrationsMade));
    showRow(ui->labelRemainingAmountRegistration1, ui->labelRemainingAmountRegistration, true);
    showRow(ui->labelQuantityRegistration1, ui->labelQuantityRegistration, true);
}

// Shows the registration data and records the work modes that decide whether the exchange with the
// ОФД is read. For an autonomous register this is the last stage, so the page opens here.
void FormInfoAndResource::slotGetFiscalizationResultFN(quint16 quint16Session,
                                                       LS::TFiscalizationResultFN& obj)
{
    if (quint16Session != SessionFiscalization)
        return;
    qsetAnswered.insert(201);
    ui->labelTitleFiscalization->setVisible(true);
    ui->labelNumberFD->setText(QString::number(obj.quint32DocumentNumber));
    ui->labelDateTimeFN->setText(registerDateTime(obj.quint32Time));
    ui->labelINN->setText(fieldText(obj.charINN, int(sizeof obj.charINN)));
    ui->labelRN->setText(fieldText(obj.charRegistrationNumber, int(sizeof obj.charRegistrationNumber)));
    showRow(ui->label, ui->labelNumberFD, true);
    showRow(ui->labelDateTimeFN1, ui->labelDateTimeFN, true);
    showRow(ui->labelINN1, ui->labelINN, true);
    showRow(ui->labelRN1, ui->labelRN, true);
    ui->labelTaxationSystem->setText(joined(
        obj.quint8TaxSystems,
        {{0, "ОСН"}, {1, "УСН доход"}, {2, "УСН доход - расход"}, {3, "ЕНВД"}, {4, "ЕСН"}, {5, "Патент"}}));
    showRow(ui->labelTaxationSystem1, ui->labelTaxationSystem, true);

    const quint8 modes = obj.quint8WorkModes;
    const bool autonomous = modes & LS::WorkMode::Autonomous;
    // Stage three will not run for such a register, so nothing else would remove exchange values
    // left by an earlier run.
    if (autonomous)
        showExchangeSection(false);
    QStringList modeTexts;
    if (modes & LS::WorkMode::Encryption)
        modeTexts << QStringLiteral("шифрование");
    if (autonomous)
        modeTexts << QStringLiteral("автономный режим");
    if (modes & LS::WorkMode::Automatic)
        modeTexts << QStringLiteral("автоматический режим");
    if (modes & LS::WorkMode::Services)
        modeTexts << QStringLiteral("применение в сфере услуг");
    // One of the two texts is added in either case, so the mode row is not empty even when no bit
    // is set. Encryption and services without БСО give "шифрование, применение в сфере услуг,
    // режим чеков".
    modeTexts << yesNo(modes & LS::WorkMode::BSO, "режим БСО", "режим чеков");
    if (modes & LS::WorkMode::Internet)
        modeTexts << QStringLiteral("применение в Интернет");
    ui->labelMode->setText(modeTexts.join(QStringLiteral(", ")));
    showRow(ui->labelMode1, ui->labelMode, true);

    // No extended modes hides the row, whereas no agent kinds below keeps its row and says "нет".
    if (obj.quint8ExtendedModes == 0)
        showRow(ui->labelTitleExMode, ui->labelExMode, false);
    else
    {
        ui->labelExMode->setText(joined(obj.quint8ExtendedModes, {{0, "продажа подакцизного товара"},
                                                                  {1, "проведение азартных игр"},
                                                                  {2, "проведение лотереи"},
                                                                  {3, "установка принтера в автомате"}}));
        showRow(ui->labelTitleExMode, ui->labelExMode, true);
    }
    ui->labelAgent->setText(obj.quint8AgentKinds == 0
                                ? QStringLiteral("нет")
                                : joined(obj.quint8AgentKinds, {{0, "БАНК. ПЛ. АГЕНТ"},
                                                                {1, "БАНК. ПЛ. СУБАГЕНТ"},
                                                                {2, "ПЛ. АГЕНТ"},
                                                                {3, "ПЛ. СУБАГЕНТ"},
                                                                {4, "ПОВЕРЕННЫЙ"},
                                                                {5, "КОМИССИОНЕР"},
                                                                {6, "АГЕНТ"}}));
    showRow(ui->labelAgent1, ui->labelAgent, true);
    // Both are read by slotSessionCompleted when this session ends; the flag tells real modes of 0
    // from the 0 set at the start of the run.
    quint8WorkModes = modes;
    boolFiscalizationRead = true;
    if (autonomous)
    {
        boolShownThisRun = true;
        slotGoToPage();
    }
}

void FormInfoAndResource::slotGetStatusInformationExchangeFN(quint16 quint16Session,
                                                             LS::TStatusInformationExchangeFN& obj)
{
    if (quint16Session != SessionExchange)
        return;
    qsetAnswered.insert(204);
    ui->labelTitleInformationExchange->setVisible(true);
    ui->labelQuantityMessagesForOFD->setText(QString::number(obj.quint16Messages));
    ui->labelNumberDocumentForOFD->setText(QString::number(obj.quint32FirstDocumentNumber));
    showRow(ui->labelQuantityMessagesForOFD1, ui->labelQuantityMessagesForOFD, true);
    showRow(ui->labelNumberDocumentForOFD1, ui->labelNumberDocumentForOFD, true);
    // With no messages waiting there is no first document to date, so the old text stays but its
    // row is hidden by the call below. The count and the number are shown even when they are 0.
    if (obj.quint16Messages != 0)
        ui->labelDateTimeDocumentForOFD->setText(registerDateTime(obj.quint32FirstDocumentTime));
    showRow(ui->labelDateTimeDocumentForOFD1, ui->labelDateTimeDocumentForOFD, obj.quint16Messages != 0);
}

// Belongs to the last read of the last stage, so the page opens here without waiting for the
// session to complete. If this read is refused, finishRun opens the page instead.
void FormInfoAndResource::slotGetQuantityUnacknowledgedDocumentsFN(quint16 quint16Session,
                                                                   quint16 quint16Value)
{
    if (quint16Session != SessionExchange)
        return;
    qsetAnswered.insert(205);
    ui->labelQuantityUnacknowledgedDocuments->setText(QString::number(quint16Value));
    showRow(ui->labelQuantityUnacknowledgedDocuments1, ui->labelQuantityUnacknowledgedDocuments, true);
    boolShownThisRun = true;
    slotGoToPage();
}
