/*
 * Turns what is known of a document sent to the register (its kind, its fate, the marks read
 * before and after sending) into the Russian sentences a person reads. Two tables hold the wording
 * by kind; fill() puts the facts into the templates, and small helpers word the lost answer, the
 * failed read and the check by hand. found() picks the sentence by fate, and earlier() does the
 * same for a document sent before, with its name, time and sum in front. No state is kept between
 * calls.
 */
#include "toutcomewords.h"

#include "errorcodes.h"
#include "fiscalkinds.h"
#include "lmathf.h"

#include <QDateTime>

using FiscalDocument::Fate;
using FiscalDocument::Kind;
using FiscalDocument::Part;

namespace
{
// One kind's texts. In the templates {fd} is " (ФД № n)" when the number is known, {last} the
// ФН's last document now, {count} the register's cash counter now, {accepted} the kind's
// accepted line, {lost} how the answer was lost.
struct KindTexts
{
    Kind kind;
    // The kind named in a sentence of its own, and whether it reads as neuter ("принято").
    const char* named;
    // Read only by earlier(), to choose between «отправленное» and «отправленный».
    bool neuter;
    // What the register did not answer: "ККТ не ответила на …".
    const char* lostWhat;
    // The register answered it: with what was read after it, and without.
    const char* acceptedKnown;
    // Taken when the number was not read, so it must not contain {last} or {count}.
    const char* acceptedBare;
    // For cash it contains {accepted}, which leads fill() back into accepted(). An accepted line
    // must therefore never hold {accepted} itself, or the two would call each other without end.
    const char* made;
    const char* notMade;
};

// Rows are filled by position and most fields share one type, so the compiler will not notice two
// swapped texts. The order of rows is free except for the first, which textsOf() falls back on.
const KindTexts Table[] = {
    {Kind::OpenShift, "Отчёт об открытии смены", false, "документ",
     "Отчёт об открытии смены{shift} принят ФН, ФД № {last}", "Смена открыта",
     "Документ принят ФН{fd}: смена открыта. Повторно он не отправляется.",
     "Документ не принят ФН: смена не открыта, последний документ № {last}. Его можно отправить снова."},
    {Kind::CloseShift, "Отчёт о закрытии смены", false, "документ",
     "Отчёт о закрытии смены{shift} принят ФН, ФД № {last}", "Смена закрыта",
     "Документ принят ФН{fd}: смена закрыта. Повторно он не отправляется.",
     "Документ не принят ФН: смена не закрыта, последний документ № {last}. Его можно отправить снова."},
    {Kind::InputCash, "Внесение наличных", true, "документ", "Внесение наличных № {count} принято ККТ: {sum}",
     "Внесение наличных принято ККТ: {sum}", "{accepted}. Повторно не отправляется.",
     "Документ не оформлен: счётчик ККТ не изменился ({count}). Его можно отправить снова."},
    {Kind::OutputCash, "Изъятие наличных", true, "документ", "Изъятие наличных № {count} принято ККТ: {sum}",
     "Изъятие наличных принято ККТ: {sum}", "{accepted}. Повторно не отправляется.",
     "Документ не оформлен: счётчик ККТ не изменился ({count}). Его можно отправить снова."},
    {Kind::CalculationReport, "Отчёт о текущем состоянии расчетов", false, "документ",
     "Отчёт о текущем состоянии расчетов принят ФН, ФД № {last}",
     "Отчёт о текущем состоянии расчетов принят ФН", "Документ принят ФН{fd}. Повторно он не отправляется.",
     "Документ не принят ФН: последний документ № {last}. Его можно отправить снова."},
    {Kind::Registration, "Отчёт о регистрации", false, "отчёт", "", "",
     "Ответ ККТ на отчёт не получен, но ФН его принял{fd}: регистрация выполнена. Повторно он не "
     "отправляется.",
     "{lost}, и ФН его не принял: регистрация не выполнена."},
    {Kind::Reregistration, "Отчёт об изменении параметров регистрации", false, "отчёт", "", "",
     "Ответ ККТ на отчёт не получен, но ФН его принял{fd}: изменение параметров регистрации выполнено. "
     "Повторно он не отправляется.",
     "{lost}, и ФН его не принял: изменение параметров регистрации не выполнено."},
    {Kind::CloseFN, "Отчёт о закрытии ФН", false, "закрытие ФН", "", "",
     "Ответ ККТ на закрытие ФН не получен, но ФН закрыт{fd}. Повторно закрытие не отправляется.",
     "{lost}, и ФН не закрыт."},
    {Kind::Receipt, "Кассовый чек", false, "чек", "Кассовый чек{receipt} принят ФН, ФД № {last}",
     "Кассовый чек принят ФН", "Документ принят ФН{fd}. Повторно он не отправляется.",
     "Документ не принят ФН: открытого чека нет, последний документ № {last}. Строки остались на "
     "странице, чек можно закрыть снова."},
    {Kind::Correction, "Чек коррекции", false, "чек коррекции",
     "Чек коррекции{receipt} принят ФН, ФД № {last}", "Чек коррекции принят ФН",
     "Документ принят ФН{fd}. Повторно он не отправляется.",
     "Документ не принят ФН: открытого чека коррекции нет, последний документ № {last}. Строки остались "
     "на странице, чек можно закрыть снова."},
};

const KindTexts& textsOf(Kind kind)
{
    for (const KindTexts& texts : Table)
        if (texts.kind == kind)
            return texts;
    // A kind without a row gets the texts of a shift opening, not a null, so a new kind needs a
    // row of its own.
    return Table[0];
}

// What nakopa's pages say of their one document beyond what every kind says.
struct PageTexts
{
    Kind kind;
    // "Ответ ККТ на …, отправленный ранее, не был получен", agreeing with lostWhat.
    const char* earlierLost;
    // An unknown fate: what is not known, and why it is not sent again.
    const char* unknownWhat;
    const char* unknownNotAgain;
    // An earlier one of this kind was proved made: this visit's was not sent.
    const char* alreadyMade;
    // Proved not made: the way to send it again.
    const char* again;
};

// Registration and re-registration both send a report: they differ only in what was made.
const char* const ReportEarlierLost = "Ответ ККТ на отчёт, отправленный ранее, не был получен";
// Ends with a colon and a line break, and the next text begins with one, because unknown() sets
// the sentence from readFailure() on a line between them.
const char* const ReportUnknownWhat = ". Принят ли он ФН, неизвестно:\n";
const char* const ReportUnknownNotAgain =
    "\nПовторно отчёт не отправляется: на этой странице программа сначала спросит ФН и отправит отчёт, "
    "только если ФН его не принял («Назад», затем «Далее»).";
const char* const ReportAgain = "Отчёт можно отправить снова: «Назад» или «В начало».";

const PageTexts PageTable[] = {
    {Kind::Registration, ReportEarlierLost, ReportUnknownWhat, ReportUnknownNotAgain,
     "Отчёт о регистрации на этот раз не отправлялся: ФН уже зарегистрирован.", ReportAgain},
    {Kind::Reregistration, ReportEarlierLost, ReportUnknownWhat, ReportUnknownNotAgain,
     "Отчёт об изменении параметров регистрации на этот раз не отправлялся: ФН уже принял отправленный "
     "ранее. Если нужно изменить параметры регистрации ещё раз, нажмите «Назад», затем «Далее».",
     ReportAgain},
    {Kind::CloseFN, "Ответ ККТ на закрытие ФН, отправленное ранее, не был получен",
     ". Закрыт ли ФН, неизвестно:\n",
     "\nПовторно закрытие не отправляется: на этой странице программа сначала спросит ФН и закроет его, "
     "только если он не закрыт («Назад», затем «Далее»).",
     "Закрытие ФН на этот раз не отправлялось: ФН уже закрыт.",
     "Закрытие можно повторить: «Назад» или «В начало»."},
};

const PageTexts& pageTextsOf(Kind kind)
{
    for (const PageTexts& texts : PageTable)
        if (texts.kind == kind)
            return texts;
    // Only unknown() checks wizardDocument() before it looks here. asking() with Asked::Earlier,
    // notSentAfterEarlier() and sendAgain() do not, so they must be given a kind listed above or
    // they speak of a registration.
    return PageTable[0];
}

// Decides in accepted(), howToCheck() and unknown() which number is evidence: the register's
// counter for cash, the ФН's last document number for the rest.
bool cash(Kind kind)
{
    return FiscalKinds::isCash(kind);
}

bool receipt(Kind kind)
{
    return FiscalKinds::isReceipt(kind);
}

bool wizardDocument(Kind kind)
{
    return FiscalKinds::rule(kind).nakopa;
}

// The digits are written into a local buffer, and fromLatin1 copies them before it goes out of
// scope.
QString money(double dAmount)
{
    char buffer[kFormatBufferSize];
    formatMoney(buffer, dAmount);
    return QString::fromLatin1(buffer);
}

// The same word serves after «на» and as a subject, since nominative and accusative coincide for
// each noun in the table. A new lostWhat must keep to that.
QString noun(Kind kind)
{
    return QString::fromUtf8(textsOf(kind).lostWhat);
}

// Two codes have their own wording; any other, 0 included, reads as a broken connection. That is
// why unknown() tests for 0 before it calls this.
QString lostClause(quint16 code, const QString& what)
{
    if (code == ErrorCode::NoAnswer)
        return QStringLiteral("ККТ не ответила на ") + what;
    if (code == ErrorCode::DamagedAnswer)
        return QStringLiteral("Ответ ККТ на %1 повреждён").arg(what);
    return QStringLiteral("Связь с ККТ прервалась до ответа на ") + what;
}

// 0 stands for a number not known and gives nothing, so the template closes up without a gap; 42
// gives " (ФД № 42)" with its leading space.
QString fdPart(quint32 number)
{
    return number != 0 ? QStringLiteral(" (ФД № %1)").arg(number) : QString();
}

// The template with the facts in place of its marks.
QString fill(const char* pattern, const TOutcomeWords::Facts& f)
{
    QString text = QString::fromUtf8(pattern);
    const TDocumentMark& now = f.objNow;
    text.replace(QLatin1String("{fd}"), fdPart(f.quint32Made));
    text.replace(QLatin1String("{last}"), QString::number(now.objStatus.quint32LastDocumentNumber));
    text.replace(QLatin1String("{count}"), QString::number(now.quint32Count));
    text.replace(QLatin1String("{sum}"), money(f.dSum));
    // The mark vanishes when the shift was not read or its number is 0. With shift 12 the opening
    // line begins «Отчёт об открытии смены № 12 принят ФН».
    text.replace(QLatin1String("{shift}"), now.boolShift && now.objShift.quint16ShiftNumber != 0
                                               ? QStringLiteral(" № %1").arg(now.objShift.quint16ShiftNumber)
                                               : QString());
    // Receipt 5 of shift 12 gives «Кассовый чек № 5 (смена № 12) принят ФН». Only the receipt
    // number is tested for 0, as it decides whether there is anything to name.
    text.replace(QLatin1String("{receipt}"), now.boolShift && now.objShift.quint16ReceiptNumber != 0
                                                 ? QStringLiteral(" № %1 (смена № %2)")
                                                       .arg(now.objShift.quint16ReceiptNumber)
                                                       .arg(now.objShift.quint16ShiftNumber)
                                                 : QString());
    if (text.contains(QLatin1String("{lost}")))
        text.replace(QLatin1String("{lost}"), lostClause(f.quint16Lost, noun(f.kind)));
    // accepted() calls fill() in its turn, so it may be called only when the mark is there; an
    // unconditional call would never return. Its text comes back with its own marks already
    // replaced.
    if (text.contains(QLatin1String("{accepted}")))
        text.replace(QLatin1String("{accepted}"), TOutcomeWords::accepted(f));
    return text;
}

// When it went, as the person's own clock showed it: " 17.12.2026 в 23:59".
QString sentAt(qint64 seconds)
{
    // 0 means that the time was not recorded; without this test it would show as the start of the
    // epoch.
    if (seconds == 0)
        return QString();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
    // The pattern starts with a space so that the result can follow a word directly. The Cyrillic
    // «в» is not a format letter and needs no quotes.
    return at.toString(QStringLiteral(" dd.MM.yyyy в hh:mm"));
}

// The document itself, so that a number checked by hand is not taken for another document made
// later under it: "кассовый чек на сумму 50.74 от 07:29".
QString described(const TOutcomeWords::Facts& f)
{
    QString text = QString::fromUtf8(textsOf(f.kind).named);
    // A name that starts with an abbreviation (ФН) keeps its capitals.
    if (text.size() > 1 && text.at(1).isLower())
        text[0] = text.at(0).toLower();
    // Other kinds have no sum to show, so they are told apart by name and time alone.
    if (cash(f.kind) || receipt(f.kind))
        text += QStringLiteral(" на сумму ") + money(f.dSum);
    if (f.qint64SentAt != 0)
        text += QStringLiteral(" от ") + QDateTime::fromSecsSinceEpoch(f.qint64SentAt, Qt::UTC)
                                             .toLocalTime()
                                             .toString(QStringLiteral("hh:mm"));
    return text;
}

// How the person can see for themselves what became of it.
QString howToCheck(const TOutcomeWords::Facts& f)
{
    // The result goes straight after «проверьте», so each variant brings its own leading space or
    // comma. If the counter was not read before sending, it is named without a figure to compare
    // with.
    if (cash(f.kind))
        return f.objBefore.boolCount
                   ? QStringLiteral(" счётчик ККТ (до отправки: %1)").arg(f.objBefore.quint32Count)
                   : QStringLiteral(" счётчик ККТ");
    // An accepted document takes the next number: if the last one before sending was 41, the
    // person is told to look for 42.
    if (f.objBefore.boolStatus)
        return QStringLiteral(", есть ли в ФН документ № %1 — %2")
            .arg(f.objBefore.objStatus.quint32LastDocumentNumber + 1)
            .arg(described(f));
    return QStringLiteral(" последний документ ФН");
}
} // namespace

QString TOutcomeWords::accepted(const Facts& f)
{
    const KindTexts& texts = textsOf(f.kind);
    // The table's lines speak of a whole receipt being accepted, which would be untrue of a
    // cancelled one, so a cancel has a sentence of its own here and in made().
    if (receipt(f.kind) && f.part == Part::Cancel)
        return QStringLiteral("Открытый %1 отменён").arg(noun(f.kind));
    // For cash a counter that was read is enough, even at 0. For the others the status must have
    // been read and its last number must not be 0, since 0 would name no document.
    const bool known = cash(f.kind)
                           ? f.objNow.boolCount
                           : f.objNow.boolStatus && f.objNow.objStatus.quint32LastDocumentNumber != 0;
    return fill(known ? texts.acceptedKnown : texts.acceptedBare, f);
}

QString TOutcomeWords::made(const Facts& f)
{
    if (receipt(f.kind) && f.part == Part::Cancel)
        return QStringLiteral("Открытый %1 отменён: ФН не держит открытого документа.").arg(noun(f.kind));
    return fill(textsOf(f.kind).made, f);
}

QString TOutcomeWords::notMade(const Facts& f)
{
    return fill(textsOf(f.kind).notMade, f);
}

QString TOutcomeWords::found(const Facts& f, Fate fate, bool boolDoubtful)
{
    switch (fate)
    {
    case Fate::Made:
        return made(f);
    case Fate::NotMade:
        return notMade(f);
    case Fate::Open:
        return keptOpen(f, boolDoubtful);
    // Leaves the switch for the return below it. With no default label, a compiler can warn when a
    // new Fate is left out here.
    case Fate::Unknown:
        break;
    }
    return unknown(f);
}

QString TOutcomeWords::keptOpen(const Facts& f, bool boolDoubtful)
{
    // The opening words are kept apart from the body because earlier() needs them in lower case
    // after the document's name.
    return QStringLiteral("Чек не закрыт: ") + keptOpenBody(f, boolDoubtful);
}

QString TOutcomeWords::keptOpenBody(const Facts& f, bool boolDoubtful)
{
    const QString text = QStringLiteral("ФН держит открытый %1").arg(noun(f.kind));
    // The doubt is whether the last lines reached the ФН. With it, cancelling is advised first,
    // because closing could fix a receipt that lacks them; without it, closing comes first. In
    // both cases the lines are not sent again, which could double them.
    if (boolDoubtful)
        return text + QStringLiteral(", но не сообщает, дошли ли до него последние строки. Повторно они не "
                                     "передаются: отмените чек кнопкой «Отмена чека» и оформите его заново "
                                     "или закройте кнопкой «Закрыть чек».");
    return text + QStringLiteral(" с переданными строками. Закройте его кнопкой «Закрыть чек» (строки "
                                 "повторно не передаются) или отмените кнопкой «Отмена чека».");
}

QString TOutcomeWords::checking()
{
    return QStringLiteral("Ответ ККТ не получен. Проверка состояния ФН…");
}

QString TOutcomeWords::stillUnknown(Kind kind)
{
    return QStringLiteral("Неизвестно, оформлен ли %1, отправленный ранее: ответ ККТ на него не был "
                          "получен, и ФН пока не сообщил, принял ли он его. Повторно он не "
                          "отправляется: перед следующим документом программа сначала спросит ФН.")
        .arg(noun(kind));
}

QString TOutcomeWords::asking(Kind kind, Asked why)
{
    // Earlier takes its whole clause from the page table. The other two are built from noun(), so
    // they also work for kinds that have a row only in the main table.
    QString text;
    switch (why)
    {
    case Asked::Earlier:
        text = QString::fromUtf8(pageTextsOf(kind).earlierLost);
        break;
    case Asked::NoAnswer:
        text = lostClause(ErrorCode::NoAnswer, noun(kind));
        break;
    case Asked::Lost:
        text = QStringLiteral("Ответ ККТ на %1 не получен").arg(noun(kind));
        break;
    }
    return text + QStringLiteral(". Проверка состояния ФН...");
}

QString TOutcomeWords::notSentAfterEarlier(Kind made, Kind wanted)
{
    // made is the earlier document, wanted the one this visit was for. If an earlier registration
    // proves made while closing the ФН was wanted, the closing has still to be sent and the person
    // is told how. If the kinds agree, the work is already done and the text says so.
    if (made != wanted)
        return QString::fromUtf8(textsOf(wanted).named) +
               QStringLiteral(" не отправлен. Чтобы отправить его, нажмите «Назад», затем «Далее».");
    return QString::fromUtf8(pageTextsOf(wanted).alreadyMade);
}

QString TOutcomeWords::sendAgain(Kind kind)
{
    return QString::fromUtf8(pageTextsOf(kind).again);
}

QString TOutcomeWords::readFailure(quint16 code)
{
    // There is no code to show, so only the missing state is named.
    if (code == 0)
        return QStringLiteral("ККТ не сообщила состояние ФН.");
    if (code == ErrorCode::NoAnswer)
        return QStringLiteral("ККТ не ответила на запрос состояния ФН.");
    if (code == ErrorCode::DamagedAnswer)
        return QStringLiteral("Ответ ККТ на запрос состояния ФН повреждён.");
    if (code == ErrorCode::ConnectionRestoring)
        return QStringLiteral("Связь с ККТ ещё не восстановлена, состояние ФН не прочитано.");
    // Codes with their own sentence have returned by now. What remains below this bound is shown
    // as the register's error code, in hexadecimal padded to four digits: 18 reads 0012H. Codes
    // from the bound up are worded as a lost connection.
    if (code < ErrorCode::InterfaceNotConnected)
        return QStringLiteral("ККТ не сообщила состояние ФН (код ошибки %1H).")
            .arg(code, 4, 16, QLatin1Char('0'));
    return QStringLiteral("Связь с ККТ прервалась до ответа на запрос состояния ФН.");
}

QString TOutcomeWords::unknown(const Facts& f)
{
    QString text;
    if (wizardDocument(f.kind))
    {
        const PageTexts& texts = pageTextsOf(f.kind);
        const QString what = noun(f.kind);
        // Without a code the sentence says only that no answer came; lostClause() would turn 0
        // into a broken connection.
        const QString clause = f.quint16Lost != 0
                                   ? lostClause(f.quint16Lost, what)
                                   : QStringLiteral("Ответ ККТ на %1 не был получен").arg(what);
        text = clause + QString::fromUtf8(texts.unknownWhat) + readFailure(f.quint16ReadFailure) +
               QString::fromUtf8(texts.unknownNotAgain);
    }
    else
    {
        // Gives the person the figure from before sending, or nothing if it was not read. For a
        // whole receipt sent when the last document was 41, the text names ФД № 41 and adds that
        // the receipt is made if document 42 is this very one.
        QString check;
        if (cash(f.kind) && f.objBefore.boolCount)
            check = QStringLiteral(" Счётчик ККТ до отправки: %1.").arg(f.objBefore.quint32Count);
        else if (!cash(f.kind) && f.objBefore.boolStatus)
            check = QStringLiteral(" Последний документ ФН до отправки: ФД № %1.")
                        .arg(f.objBefore.objStatus.quint32LastDocumentNumber);
        // Named with its kind, sum and time: a document made later may take the same number.
        if (receipt(f.kind) && f.part == Part::Whole && f.objBefore.boolStatus)
            check += QStringLiteral(" Если документ № %1 в ФН — %2, %3 оформлен.")
                         .arg(f.objBefore.objStatus.quint32LastDocumentNumber + 1)
                         .arg(described(f))
                         .arg(noun(f.kind));
        text =
            QStringLiteral("Ответ ККТ не получен, и узнать, оформлен ли документ, не удалось. ") +
            readFailure(f.quint16ReadFailure) +
            QStringLiteral(" Документ повторно не отправлен: при следующей попытке программа сначала спросит "
                           "ФН и отправит его, только если он не оформлен.") +
            check;
    }
    // A non-empty qstrNotKept is the reason why the record of the document was not saved. The
    // warning ends the wizard's text and the other one alike, since after a restart the program
    // could send the document twice. A full stop is added only where the reason lacks one.
    if (!f.qstrNotKept.isEmpty())
        text +=
            QStringLiteral("\n\n") + f.qstrNotKept +
            (f.qstrNotKept.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
            QStringLiteral(" Сведения об этом документе не сохранены: после перезапуска программа не будет "
                           "знать о нём и может отправить его снова. Прежде чем отправлять его повторно, "
                           "проверьте%1.")
                .arg(howToCheck(f));
    return text;
}

QString TOutcomeWords::notKeptAhead(const Facts& f)
{
    // The same danger as at the end of unknown(), but told while documents are still being sent.
    // The reason opens the text untested, so the caller must have a non-empty qstrNotKept.
    return f.qstrNotKept + (f.qstrNotKept.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
           QStringLiteral(
               " Документы отправляются, но сведения о них не сохраняются: если программа "
               "завершится до ответа ККТ на документ, после перезапуска она не будет знать о нём и "
               "может отправить его снова. Прежде чем отправлять документ повторно после такого "
               "завершения, проверьте%1.")
               .arg(howToCheck(f));
}

QString TOutcomeWords::notSent(const Facts& f)
{
    // The cause given is the failed read of the ФН's state, not a lost answer: nothing was sent
    // that could be answered.
    return QStringLiteral("Документ не отправлен: ") + readFailure(f.quint16ReadFailure);
}

QString TOutcomeWords::earlier(const Facts& f, Fate fate)
{
    const KindTexts& texts = textsOf(f.kind);
    const QString sum =
        cash(f.kind) || receipt(f.kind) ? QStringLiteral(" на сумму ") + money(f.dSum) : QString();
    // Builds the name that every fate's sentence follows. A receipt of 50.74 with no recorded
    // time, found not made while the last document is 41, reads «Кассовый чек, отправленный ранее
    // на сумму 50.74: документ не принят ФН, последний документ № 41.»
    const QString named =
        QString::fromUtf8(texts.named) +
        (texts.neuter ? QStringLiteral(", отправленное") : QStringLiteral(", отправленный")) +
        (f.qint64SentAt != 0 ? sentAt(f.qint64SentAt) : QStringLiteral(" ранее")) + sum +
        (f.boolEnded ? QStringLiteral(" (программа завершилась до ответа ККТ на него)") : QString()) +
        QStringLiteral(": ");
    QString what;
    // Not left to found(), because an open or unaccepted receipt needs other words once its lines
    // may be gone from the page.
    switch (fate)
    {
    case Fate::Made:
        what = made(f);
        break;
    case Fate::NotMade:
        // Its lines, if any, are no longer on a page: only what the ФН holds is said.
        what = receipt(f.kind) ? QStringLiteral("документ не принят ФН, последний документ № %1.")
                                     .arg(f.objNow.objStatus.quint32LastDocumentNumber)
                               : notMade(f);
        break;
    case Fate::Open:
        // Worded as doubtful in every case, so that nothing is promised about the last lines and
        // cancelling is advised first.
        what = QStringLiteral("чек не закрыт: ") + keptOpenBody(f, true);
        break;
    case Fate::Unknown:
        what = unknown(f);
        break;
    }
    // The kind's own sentence goes on after the name; an abbreviation keeps its capitals.
    if (what.size() > 1 && what.at(1).isLower())
        what[0] = what.at(0).toLower();
    return named + what;
}
