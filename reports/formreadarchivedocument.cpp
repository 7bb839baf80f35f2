/*
 * Turns the answers to an archive read into Russian text and adds them up in a text edit. Pressing
 * OK takes the request lock and emits the chosen number; the answer comes back through the
 * document slots, which put together a heading, the common date and number lines and the lines of
 * their own kind. Registration documents share registrationBody() and receipts share
 * receiptText(), which calls goodsLines() for the items. The string tables are filled once in the
 * constructor and looked up by position, so their order carries the meaning of the codes and bits.
 */
#include "formreadarchivedocument.h"

#include "lmathf.h"
#include "trequestlock.h"
#include "ui_formreadarchivedocument.h"

#include <QDateTime>
#include <QPushButton>
#include <QTextCodec>

namespace
{
QString money(double amount)
{
    // formatMoney has to leave a closing zero within this buffer, for fromLatin1 reads up to it.
    char text[kFormatBufferSize];
    formatMoney(text, amount);
    return QString::fromLatin1(text);
}

// Works on the text of the thousandths and does no arithmetic on the double. "1500" becomes
// "1.500", while "5" is padded to "0005" and becomes "0.005".
QString quantity(double value)
{
    // "%.03Lf": the thousandths with their point put back.
    char text[kFormatBufferSize];
    formatThousandths(text, value);
    QString digits = QString::fromLatin1(text);
    // The minus comes off first, or the padding would put zeros before it: "-250" goes through
    // "250", "0250" and "0.250" to "-0.250".
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    // Four places are the least that leave a digit before the point when three follow it.
    digits = digits.rightJustified(4, QLatin1Char('0'));
    digits.insert(digits.size() - 3, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// toHex gives lower-case letters, hence toUpper. An empty array gives an empty string.
QString hexUpper(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}
} // namespace

FormReadArchiveDocument::FormReadArchiveDocument(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormReadArchiveDocument), pRequestLock(new TRequestLock(this))
{
    // The widgets exist only after setupUi, so the lock and the connections must follow it.
    ui->setupUi(this);
    pRequestLock->addWidget(ui->buttonBox->button(QDialogButtonBox::Ok));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this,
            &FormReadArchiveDocument::slotReadArchiveDocument);
    // clicked comes for every button of the box, OK included; slotReset picks out its own by role.
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &FormReadArchiveDocument::slotReset);

    // Bit order: bit 0 of quint8TaxSystem is the first entry. A seventh entry would also need a
    // wider mask in registrationBody, where 0x3F lets six bits through.
    qslTaxSystems << QStringLiteral("ОСН") << QStringLiteral("УСН доход")
                  << QStringLiteral("УСН доход - расход") << QStringLiteral("ЕНВД") << QStringLiteral("ЕСХН")
                  << QStringLiteral("Патент");
    // Bit order again, but registrationBody prints a 1 or 0 after each caption, hence the colon
    // and space at the end.
    qslWorkModes << QStringLiteral("  Шифрование: ") << QStringLiteral("  Автономный режим: ")
                 << QStringLiteral("  Автоматический режим: ")
                 << QStringLiteral("  Применение в сфере услуг: ") << QStringLiteral("  Режим БСО: ")
                 << QStringLiteral("  Применение в Интернет: ");
    // Code order from here to qslPaymentMethods: the first entry stands for code 1. An entry put
    // in the middle would rename every code after it.
    qslReasons << QStringLiteral("Замена ФН") << QStringLiteral("Замена ОФД")
               << QStringLiteral("Изменение реквизитов") << QStringLiteral("Изменение настроек ККТ");
    qslCalculationSigns << QStringLiteral("Приход") << QStringLiteral("Возврат прихода")
                        << QStringLiteral("Расход") << QStringLiteral("Возврат расхода");
    // Eighteen entries, so codes 1 to 18 have a name.
    qslSubjects << QStringLiteral("Товар") << QStringLiteral("Подакцизный товар") << QStringLiteral("Работа")
                << QStringLiteral("Услуга") << QStringLiteral("Ставка азартной игры")
                << QStringLiteral("Выигрыш азартной игры") << QStringLiteral("Лотерейный билет")
                << QStringLiteral("Выигрыш лотереи") << QStringLiteral("Предоставление РИД")
                << QStringLiteral("Платеж") << QStringLiteral("Агентское вознаграждение")
                << QStringLiteral("Составной предмет расчета") << QStringLiteral("Иной предмет расчета")
                << QStringLiteral("Имущественное право") << QStringLiteral("Внереализационный доход")
                << QStringLiteral("Страховые взносы") << QStringLiteral("Торговый сбор")
                << QStringLiteral("Курортный сбор");
    qslPaymentMethods << QStringLiteral("Предоплата 100%") << QStringLiteral("Предоплата")
                      << QStringLiteral("Аванс") << QStringLiteral("Полный расчет")
                      << QStringLiteral("Частичный расчет и кредит") << QStringLiteral("Передача в кредит")
                      << QStringLiteral("Оплата кредита");
    // Bit order, with seven entries for the seven bits that the 0x7F mask in goodsLines keeps.
    qslAgents << QStringLiteral("Банк. пл. агент") << QStringLiteral("Банк. пл. субагент")
              << QStringLiteral("Пл. агент") << QStringLiteral("Пл. субагент") << QStringLiteral("Поверенный")
              << QStringLiteral("Комиссионер") << QStringLiteral("Агент");
    // The order must match the payments array in receiptText, since one index walks both.
    qslPayments << QStringLiteral("Наличными: ") << QStringLiteral("Безналичными: ")
                << QStringLiteral("Авансами: ") << QStringLiteral("Кредитами: ")
                << QStringLiteral("Встречными предоставлениями: ");
    // Paired in the same way with the vat array in receiptText.
    qslVAT << QStringLiteral("Сумма НДС по ставке 20%: ") << QStringLiteral("Сумма НДС по ставке 10%: ")
           << QStringLiteral("Сумма НДС по расч. ставке 0%: ") << QStringLiteral("Сумма расчетов без НДС: ")
           << QStringLiteral("Сумма НДС по расч. ставке 20/120: ")
           << QStringLiteral("Сумма НДС по расч. ставке 10/110: ");
}

FormReadArchiveDocument::~FormReadArchiveDocument()
{
    // The lock has this widget as its parent and goes with it; ui has no parent and must be
    // deleted by hand.
    delete ui;
}

QString FormReadArchiveDocument::registerTimeText(time_t tt, const QString& qstrFormat)
{
    // The cast to 32 unsigned bits keeps a count that went negative in a signed 32-bit value
    // usable: -2147483648 is read as 2147483648 seconds, 19.01.2038 03:14, and not as a date in
    // 1901. A count wider than 32 bits loses its upper part.
    return QDateTime::fromSecsSinceEpoch(qint64(quint32(tt)), Qt::UTC).toString(qstrFormat);
}

// With qslCalculationSigns code 2 gives "Возврат прихода", while 0 or 5 lies outside its four
// entries and comes out as the number, so an unknown code stays visible.
QString FormReadArchiveDocument::byCode(const QStringList& table, int code)
{
    return code >= 1 && code <= table.size() ? table.at(code - 1) : QString::number(code);
}

// 0x05 with qslTaxSystems gives "ОСН, УСН доход - расход", from bits 0 and 2. Bits past the
// table's end add nothing, and no set bit gives an empty string.
QString FormReadArchiveDocument::byBits(const QStringList& table, quint32 bits)
{
    QStringList names;
    // The bound of 32 keeps the shift defined: moving a 32-bit one by 32 places or more is
    // undefined behaviour.
    for (int bit = 0; bit < table.size() && bit < 32; ++bit)
        if (bits & (1u << bit))
            names << table.at(bit);
    return names.join(QStringLiteral(", "));
}

void FormReadArchiveDocument::appendText(const QString& qstrText)
{
    // Every text begins with a fixed caption, never with "<", so the edit takes it as plain text and an
    // INN or a code from the archive is never read as markup.
    ui->textEdit->append(qstrText);
}

// Each line brings its own leading line break, so the result can follow a heading directly. The
// fiscal sign is padded to ten digits, the width of the largest 32-bit number: 123456 is shown as
// 0000123456.
QString FormReadArchiveDocument::header(time_t tt, quint32 quint32NFD, quint32 quint32FP) const
{
    return QStringLiteral("\n Дата и время: ") + registerTimeText(tt, QStringLiteral("dd.MM.yyyy hh:mm")) +
           QStringLiteral("\n Номер ФД: ") + QString::number(quint32NFD) +
           QStringLiteral("\n Фискальный признак: ") + QString::asprintf("%010u", quint32FP);
}

// The callers put the document type in front of this text; the re-registration report also adds
// its reasons behind it.
QString FormReadArchiveDocument::registrationBody(const LS::TReadArchiveDocumentData& obj) const
{
    QString text = header(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP);
    text += QStringLiteral("\n ИНН: ") + obj.qstrINN;
    text += QStringLiteral("\n Регистрационный номер ККТ: ") + obj.qstrRN;
    text +=
        QStringLiteral("\n Системы налогообложения: ") + byBits(qslTaxSystems, obj.quint8TaxSystem & 0x3F);
    text += QStringLiteral("\n Режим работы");
    // Every mode gets a line, set or not: 0x05 prints 1 after the first and third captions and 0
    // after the other four. Bits 6 and 7 are not looked at.
    for (int bit = 0; bit < qslWorkModes.size(); ++bit)
        text += QLatin1Char('\n') + qslWorkModes.at(bit) + ((obj.quint8WorkModes >> bit) & 1 ? '1' : '0');
    // With quint8ExtraFlags zero the four lines are left out altogether, not shown as 0.
    if (obj.quint8ExtraFlags)
    {
        // Any nonzero byte counts as set, so 2 prints 1 as well.
        auto flag = [](quint8 value) { return value ? QLatin1Char('1') : QLatin1Char('0'); };
        text += QStringLiteral("\n  Продажа подакцизного товара: ") + flag(obj.quint8Excise);
        text += QStringLiteral("\n  Признак проведения азартных игр: ") + flag(obj.quint8Gambling);
        text += QStringLiteral("\n  Признак проведения лотереи: ") + flag(obj.quint8Lottery);
        text +=
            QStringLiteral("\n  Признак установки принтера в автомате: ") + flag(obj.quint8PrinterInAutomat);
    }
    if (!obj.qstrINNOFD.isEmpty())
        text += QStringLiteral("\nИНН ОФД: ") + obj.qstrINNOFD;
    return text;
}

// The record is read during the call and no reference to it is kept, so it need not outlive the
// slot.
void FormReadArchiveDocument::slotRegisrationReport(LS::TReadArchiveDocumentData& obj)
{
    appendText(QStringLiteral("\nТип документа: Отчет о регистрации ККТ") + registrationBody(obj));
}

void FormReadArchiveDocument::slotReRegisrationReport(LS::TReadArchiveDocumentData& obj)
{
    QString text =
        QStringLiteral("\nТип документа: Отчет об изменении параметров регистрации") + registrationBody(obj);
    // A nonzero reason code is a single reason and wins; the bit set in quint32Reasons is looked
    // at only when the code is zero.
    if (obj.quint8ReasonCode != 0)
    {
        text += QStringLiteral("\n Код причины перерегистрации: ") + byCode(qslReasons, obj.quint8ReasonCode);
    }
    else
    {
        // Bits 0 to 21 become codes 1 to 22 and bit 31 becomes 32, while bits 22 to 30 are passed
        // over: 0x80000005 gives "1,3,32". With none of the listed bits set, the caption stands
        // with nothing after it.
        QStringList codes;
        for (int bit = 0; bit <= 21; ++bit)
            if (obj.quint32Reasons & (1u << bit))
                codes << QString::number(bit + 1);
        if (obj.quint32Reasons & (1u << 31))
            codes << QStringLiteral("32");
        text += QStringLiteral("\n Коды причин изменения сведений о ККТ: ") + codes.join(QLatin1Char(','));
    }
    appendText(text);
}

// Lays the code out as two bytes in decimal, a six-byte number and a text. The bytes 44 4D 00 00
// 00 00 01 02 41 42 give "6877 258 AB".
QString FormReadArchiveDocument::itemCodeText(const QByteArray& qbaCode)
{
    // Fewer than eight bytes cannot fill the two fixed parts, and the reads up to b[7] would run
    // past the data, so the raw bytes are shown in hexadecimal.
    if (qbaCode.size() < 8)
        return hexUpper(qbaCode);
    // Unsigned bytes matter: a plain char may be signed, and a byte from 0x80 up would then spread
    // ones over the upper bits of serial.
    const auto* b = reinterpret_cast<const quint8*>(qbaCode.constData());
    quint64 serial = 0;
    // Highest byte first. Six bytes take 48 bits, so the quint64 cannot overflow.
    for (int i = 2; i < 8; ++i)
        serial = (serial << 8) | b[i];
    // The text after the number is written as IBM-866, as every text for the register.
    QByteArray tail = qbaCode.mid(8);
    // The text stops at the first zero byte; without one the whole tail is taken.
    const int end = tail.indexOf('\0');
    if (end >= 0)
        tail.truncate(end);
    // codecForName returns null when Qt does not have the codec. Latin-1 then still gives the
    // ASCII characters correctly, though not the Cyrillic ones.
    QTextCodec* codec = QTextCodec::codecForName("IBM 866");
    const QString text = codec ? codec->toUnicode(tail) : QString::fromLatin1(tail);
    return QString::number(b[0]) + QString::number(b[1]) + QLatin1Char(' ') + QString::number(serial) +
           QLatin1Char(' ') + text;
}

QString FormReadArchiveDocument::goodsLines(const LS::TArchiveGoods& goods) const
{
    QString text;
    // A code outside the table prints no line, unlike byCode, which shows the number. The payment
    // method further down is treated the same way.
    if (goods.quint8Subject >= 1 && goods.quint8Subject <= qslSubjects.size())
        text += QStringLiteral("\n  Признак предмета расчета: ") + qslSubjects.at(goods.quint8Subject - 1);
    if (!goods.qbaItemCode.isEmpty())
        text += QStringLiteral("\n  КТ: ") + itemCodeText(goods.qbaItemCode);
    text += QStringLiteral("\n  Количество предмета расчета: ") + quantity(goods.dQuantity);
    text += QStringLiteral("\n  Стоимость предмета расчета: ") + money(goods.dSum);
    if (goods.quint8PaymentMethod >= 1 && goods.quint8PaymentMethod <= qslPaymentMethods.size())
        text += QStringLiteral("\n  Признак способа расчета: ") +
                qslPaymentMethods.at(goods.quint8PaymentMethod - 1);
    if (!goods.qstrSupplierINN.isEmpty())
        text += QStringLiteral("\n  ИНН поставщика: ") + goods.qstrSupplierINN;
    // The mask belongs in the test too: a byte with only bit 7 set would otherwise leave a caption
    // with no agent after it.
    if (goods.quint8AgentSign & 0x7F)
        text += QStringLiteral("\n  Признак агента по предмету расчета: ") +
                byBits(qslAgents, goods.quint8AgentSign & 0x7F);
    return text;
}

// Serves the four receipt slots, which differ in the heading alone. The goods come first, then the
// sums; the calculation sign and the total are printed even when zero.
QString FormReadArchiveDocument::receiptText(const QString& qstrHeading,
                                             const LS::TReadArchiveDocumentData& obj) const
{
    QString text = qstrHeading + header(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP);
    for (const LS::TArchiveGoods& goods : obj.qlistGoods)
        text += goodsLines(goods);
    text += QStringLiteral("\n Признак расчёта: ") + byCode(qslCalculationSigns, obj.quint8CalculationSign);
    text += QStringLiteral("\n Итог чека: ") + money(obj.dTotal);
    // Same order as qslPayments. The loop takes its limit from that table, so a caption added
    // there without a sum here would make it read past the array's end.
    const double payments[] = {obj.dCash, obj.dElectronic, obj.dPrepayment, obj.dCredit,
                               obj.dCounterProvision};
    // Zero sums get no line, but a negative one does. With only dCash and dCredit nonzero, the
    // first and fourth captions are printed.
    for (int i = 0; i < qslPayments.size(); ++i)
        if (compareMoneyWithZero(payments[i]) != 0)
            text += QStringLiteral("\n ") + qslPayments.at(i) + money(payments[i]);
    // Tied to qslVAT in the same way: its six captions and these six sums must grow together.
    const double vat[] = {obj.dVAT20, obj.dVAT10, obj.dVAT0, obj.dVATNone, obj.dVAT20_120, obj.dVAT10_110};
    for (int i = 0; i < qslVAT.size(); ++i)
        if (compareMoneyWithZero(vat[i]) != 0)
            text += QStringLiteral("\n ") + qslVAT.at(i) + money(vat[i]);
    if (!obj.qbaTag300.isEmpty())
        text += QStringLiteral("\n ФПА: ") + hexUpper(obj.qbaTag300);
    return text;
}

void FormReadArchiveDocument::slotReceipt(LS::TReadArchiveDocumentData& obj)
{
    appendText(receiptText(QStringLiteral("\nТип документа: Кассовый чек"), obj));
}

void FormReadArchiveDocument::slotBSO(LS::TReadArchiveDocumentData& obj)
{
    appendText(receiptText(QStringLiteral("\nТип документа: БСО"), obj));
}

void FormReadArchiveDocument::slotCorrectionReceipt(LS::TReadArchiveDocumentData& obj)
{
    appendText(receiptText(QStringLiteral("\nТип документа: Кассовый чек коррекции"), obj));
}

void FormReadArchiveDocument::slotCorrectionBSO(LS::TReadArchiveDocumentData& obj)
{
    appendText(receiptText(QStringLiteral("\nТип документа: БСО коррекции"), obj));
}

// The shift reports bring separate values, not a record. Opening and closing share one layout and
// differ in the heading.
void FormReadArchiveDocument::slotOpenShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD,
                                                  quint32 quint32FP, quint32 quint32NumberShift)
{
    appendText(QStringLiteral("\nТип документа: Отчет об открытии смены") +
               header(ttDocumentDateTime, quint32NFD, quint32FP) + QStringLiteral("\n Номер смены: ") +
               QString::number(quint32NumberShift));
}

void FormReadArchiveDocument::slotCloseShiftReport(time_t ttDocumentDateTime, quint32 quint32NFD,
                                                   quint32 quint32FP, quint32 quint32NumberShift)
{
    appendText(QStringLiteral("\nТип документа: Отчет о закрытии смены") +
               header(ttDocumentDateTime, quint32NFD, quint32FP) + QStringLiteral("\n Номер смены: ") +
               QString::number(quint32NumberShift));
}

// The two strings come by non-const reference but are only read here.
void FormReadArchiveDocument::slotCloseFNReport(time_t ttDocumentDateTime, quint32 quint32NFD,
                                                quint32 quint32FP, QString& qstrINN, QString& qstrRN)
{
    appendText(QStringLiteral("\nТип документа: Отчет о закрытии фискального накопителя") +
               header(ttDocumentDateTime, quint32NFD, quint32FP) + QStringLiteral("\n ИНН: ") + qstrINN +
               QStringLiteral("\n Регистрационный номер ККТ: ") + qstrRN);
}

void FormReadArchiveDocument::slotCalculationReport(time_t ttDocumentDateTime, quint32 quint32NFD,
                                                    quint32 quint32FP, quint32 quint32QuantityNotTransmitted,
                                                    time_t ttDateTimeNotTransmitted)
{
    QString text = QStringLiteral("\nТип документа: Отчет о текущем состоянии расчетов") +
                   header(ttDocumentDateTime, quint32NFD, quint32FP) +
                   QStringLiteral("\n Количество непереданных ФД: ") +
                   QString::number(quint32QuantityNotTransmitted);
    // With a zero count there is no first waiting document, so the time passed along is ignored.
    if (quint32QuantityNotTransmitted != 0)
        text += QStringLiteral("\n Дата первого из непереданных ФД: ") +
                registerTimeText(ttDateTimeNotTransmitted, QStringLiteral("dd.MM.yyyy"));
    appendText(text);
}

void FormReadArchiveDocument::slotConfirmationOperator(time_t ttDocumentDateTimeOFD, QString& qstrFPO,
                                                       quint32 quint32NFDOFD)
{
    // The other headings begin with a line break, which leaves an empty line above each document.
    // This one has none, so the confirmation stands right below the text appended before it.
    appendText(QStringLiteral("Подтверждение оператора\n") + QStringLiteral(" Дата и время: ") +
               registerTimeText(ttDocumentDateTimeOFD, QStringLiteral("dd.MM.yyyy hh:mm")) +
               QLatin1Char('\n') + QStringLiteral(" Номер ФД: ") + QString::number(quint32NFDOFD) +
               QLatin1Char('\n') + QStringLiteral(" Фискальный признак ОФД: ") + qstrFPO);
}

void FormReadArchiveDocument::slotReadArchiveDocument()
{
    // A second press while the register works would queue a second read of the same document.
    if (!pRequestLock->tryLock())
        return;
    // The signal goes out with the lock held, and nothing in this class releases it: the wait ends
    // with the command's completion, which is joined to the page's signalCompleted.
    emit signalReadArchiveDocumentFN(quint32(ui->spinBoxNumber->value()));
}

// OK arrives here through clicked too; without the role test it would wipe the texts that are
// meant to add up. The chosen number and the lock are left alone.
void FormReadArchiveDocument::slotReset(QAbstractButton* ptr)
{
    if (ui->buttonBox->buttonRole(ptr) == QDialogButtonBox::ResetRole)
        ui->textEdit->clear();
}
