/*
 * Collects the register's counters in one or two rounds of requests and lists them in a two-column
 * table. slotGetCounters() starts the first round; the answer slots only store values, and
 * slotSessionCompleted() draws the rows when a round has ended. The cash rows come first and empty
 * the table, and the ФН rows of the second round are appended below them. All rows are made
 * through appendRow(), so the order of the render calls is the order on the screen.
 */
#include "formcounters.h"

#include "lmathf.h"
#include "ui_formcounters.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace
{
// Indexed like the operations arrays, so the order must stay that of the counter sets.
const char* const SignNames[FnCounters::SignCount] = {"Приход", "Возврат прихода", "Расход",
                                                      "Возврат расхода"};

// formatMoney() writes into the local buffer, and the QString copies the text out before the
// buffer goes away.
QString amountText(double value)
{
    char text[kFormatBufferSize];
    formatMoney(text, value);
    return QString::fromLatin1(text);
}
} // namespace

FormCounters::FormCounters(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormCounters)
{
    ui->setupUi(this);
    // The value column takes the remaining width, and the header does not react to clicks.
    QHeaderView* header = ui->tableWidgetTotalCounters->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    ui->tableWidgetTotalCounters->verticalHeader()->hide();
}

FormCounters::~FormCounters()
{
    delete ui;
}

void FormCounters::slotGetCounters()
{
    // Dropped before the request, so a counter that gets no answer this time does not show the
    // value of the previous reading.
    objCounters = Counters();
    QQueue<quint16> numbers;
    numbers << 300 << 301 << 302 << 303 << 304 << 305 << 214;
    emit signalGetSettings(SessionCash, numbers);
}

// Takes the counts, while slotSumCounter() takes the sums. The counter number picks the field, and
// other numbers are ignored.
void FormCounters::slotOperationCounter(quint16, quint16 quint16Counter, quint32 quint32Value)
{
    if (quint16Counter == 301)
        objCounters.quint32CashInCount = quint32Value;
    else if (quint16Counter == 303)
        objCounters.quint32CashOutCount = quint32Value;
}

void FormCounters::slotSumCounter(quint16, quint16 quint16Counter, double dblValue)
{
    switch (quint16Counter)
    {
    case 300:
        objCounters.dblCashInSum = dblValue;
        break;
    case 302:
        objCounters.dblCashOutSum = dblValue;
        break;
    case 304:
        objCounters.dblCashAtShiftStart = dblValue;
        break;
    case 305:
        objCounters.dblCashInTill = dblValue;
        break;
    default:
        break;
    }
}

void FormCounters::slotVersionFFDCR(quint16 quint16Session, quint8 quint8Version)
{
    if (quint16Session == SessionCash)
        quint8VersionFFD = quint8Version;
}

// The decoder returns a new set, so the stored one is replaced whole, even by a short or damaged
// answer. The session test keeps out answers to requests made under other numbers.
void FormCounters::slotTotalCountersFN(quint16 quint16Session, QByteArray& qbaAnswer)
{
    if (quint16Session == SessionCountersFN)
        objCounters.objTotal = FnCounters::decodeCounterSet(qbaAnswer);
}

void FormCounters::slotShiftCountersFN(quint16 quint16Session, QByteArray& qbaAnswer)
{
    if (quint16Session == SessionCountersFN)
        objCounters.objShift = FnCounters::decodeCounterSet(qbaAnswer);
}

void FormCounters::slotUncommitedCountersFN(quint16 quint16Session, QByteArray& qbaAnswer)
{
    if (quint16Session == SessionCountersFN)
        objCounters.objUnsent = FnCounters::decodeCorrectionCounters(qbaAnswer);
}

// Drives the reading. After the cash session it either asks for the ФН counters or finishes; after
// the ФН session it draws them and finishes. Any other session is ignored.
void FormCounters::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionCash)
    {
        renderCash();
        // The second round runs only for version 3. Leaving early matters: finish() then waits for
        // the ФН rows, so columns are sized and the page is shown once, with the whole table.
        if (quint8VersionFFD == 3)
        {
            QQueue<quint16> numbers;
            numbers << 1157 << 1158 << 1194;
            emit signalGetSettings(SessionCountersFN, numbers);
            return;
        }
        finish();
    }
    else if (quint16Session == SessionCountersFN)
    {
        renderCountersFN();
        finish();
    }
}

// Must run before renderCountersFN(), because it removes the rows of the previous reading while
// the other only appends.
void FormCounters::renderCash()
{
    ui->tableWidgetTotalCounters->clearContents();
    ui->tableWidgetTotalCounters->setRowCount(0);
    addHeadingRow(QStringLiteral("Наличные"));
    // A count of 0 hides its sum too. The two till amounts below are listed even when they are
    // zero.
    if (objCounters.quint32CashInCount != 0)
    {
        addCountRow(QStringLiteral("Количество внесений наличных"), objCounters.quint32CashInCount);
        addAmountRow(QStringLiteral("Сумма внесений наличных"), objCounters.dblCashInSum);
    }
    if (objCounters.quint32CashOutCount != 0)
    {
        addCountRow(QStringLiteral("Количество изъятий наличных"), objCounters.quint32CashOutCount);
        addAmountRow(QStringLiteral("Сумма изъятий наличных"), objCounters.dblCashOutSum);
    }
    addAmountRow(QStringLiteral("Наличных на начало смены"), objCounters.dblCashAtShiftStart);
    addAmountRow(QStringLiteral("Наличных в кассе"), objCounters.dblCashInTill);
}

void FormCounters::renderCountersFN()
{
    renderCounterSet(objCounters.objShift, QStringLiteral("Счётчики итогов смены"),
                     QStringLiteral("Номер смены"));
    // The caption's first letter is the Latin C, as the register's own documents write it.
    renderCorrections(
        objCounters.objUnsent, headingFont(), QStringLiteral("Cчетчики итогов непереданных ФД"),
        QStringLiteral("Количество непереданных чеков (БСО) и чеков коррекции (БСО коррекции)"));
    renderCounterSet(objCounters.objTotal, QStringLiteral("Счётчики итогов ФН"),
                     QStringLiteral("Количество смен"));
}

// The first number has a different meaning in each set, so the caller supplies its label. A set
// with one cash receipt of 100 and no VAT amounts gives nine rows: heading, two counts, sign,
// count, total, cash, correction caption and correction count.
void FormCounters::renderCounterSet(const FnCounters::TCounterSet& set, const QString& qstrCaption,
                                    const QString& qstrFirstLabel)
{
    addHeadingRow(qstrCaption);
    addCountRow(qstrFirstLabel, set.quint16First);
    addCountRow(QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции)"),
                set.quint32Receipts);
    // With no receipts the section ends after its two counts, and the correction rows are left out
    // as well.
    if (set.quint32Receipts == 0)
        return;
    for (int i = 0; i < FnCounters::SignCount; ++i)
        if (set.operations[i].quint32Count != 0)
            renderOperations(set.operations[i], QString::fromUtf8(SignNames[i]));
    renderCorrections(set.corrections, subHeadingFont(),
                      QStringLiteral("Счётчики операций по чекам коррекции"),
                      QStringLiteral("Количество чеков коррекции (БСО коррекции)"));
}

// The count and the total are always listed; the amounts after them appear only when they are not
// zero.
void FormCounters::renderOperations(const FnCounters::TOperationCounters& set, const QString& qstrSign)
{
    addSignRow(qstrSign);
    addCountRow(QStringLiteral("Количество чеков (БСО)"), set.quint32Count);
    addAmountRow(QStringLiteral("Общая итоговая сумма в чеках (БСО)"), set.dblTotal);
    // The table fixes the order of the rows. A further amount needs just one more line here, once
    // its field is decoded.
    const struct
    {
        const char* label;
        double value;
    } optional[] = {
        {"Итоговая сумма в чеках (БСО) наличными", set.dblCash},
        {"Итоговая сумма в чеках (БСО) безналичными", set.dblElectronic},
        {"Итоговая сумма в чеках (БСО) предоплатами (авансами)", set.dblPrepayment},
        {"Итоговая сумма в чеках (БСО) постоплатами (кредитами)", set.dblCredit},
        {"Итоговая сумма в чеках (БСО) встречными предоставлениями", set.dblProvision},
        {"Сумма НДС по ставке 20%", set.dblVAT20},
        {"Сумма НДС по ставке 10%", set.dblVAT10},
        {"Сумма расчетов с НДС по ставке 0%", set.dblVAT0},
        {"Сумма расчетов без НДС", set.dblVATNone},
        {"Сумма НДС по расч. ставке 20/120", set.dblVAT20_120},
        {"Сумма НДС по расч. ставке 10/110", set.dblVAT10_110},
    };
    // Compared as money rather than with a plain !=, through the same helper library that formats
    // the amounts.
    for (const auto& row : optional)
        if (compareMoneyWithZero(row.value) != 0)
            addAmountRow(QString::fromUtf8(row.label), row.value);
}

// The caption and the count are listed even when the count is 0. The sets show only count and
// total, the two values that the decoder fills for corrections.
void FormCounters::renderCorrections(const FnCounters::TCorrectionCounters& counters, const QFont& font,
                                     const QString& qstrCaption, const QString& qstrFirstLabel)
{
    addCaptionRow(qstrCaption, font);
    addCountRow(qstrFirstLabel, counters.quint32Count);
    // A sign set with a count shows even when the correction count says none.
    for (int i = 0; i < FnCounters::SignCount; ++i)
    {
        const FnCounters::TOperationCounters& set = counters.operations[i];
        if (set.quint32Count == 0)
            continue;
        addSignRow(QString::fromUtf8(SignNames[i]));
        addCountRow(QStringLiteral("Количество чеков (БСО)"), set.quint32Count);
        addAmountRow(QStringLiteral("Общая итоговая сумма в чеках(БСО)"), set.dblTotal);
    }
}

// The old row count is the index of the new row: with 5 rows it returns 5 and the table then has
// 6. The row has to exist before setItem() is called for it.
int FormCounters::appendRow()
{
    QTableWidget* table = ui->tableWidgetTotalCounters;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    return row;
}

void FormCounters::addHeadingRow(const QString& qstrText)
{
    addCaptionRow(qstrText, headingFont());
}

// Fills column 0 only and leaves the value cell without an item. The table takes ownership of the
// item, so nothing here deletes it.
void FormCounters::addCaptionRow(const QString& qstrText, const QFont& font)
{
    const int row = appendRow();
    auto* item = new QTableWidgetItem(qstrText);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFont(font);
    ui->tableWidgetTotalCounters->setItem(row, 0, item);
}

// Centred like a caption but in the table's own font, which sets a sign apart from the headings
// above it.
void FormCounters::addSignRow(const QString& qstrText)
{
    const int row = appendRow();
    auto* item = new QTableWidgetItem(qstrText);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFont(ui->tableWidgetTotalCounters->font());
    ui->tableWidgetTotalCounters->setItem(row, 0, item);
}

void FormCounters::addValueRow(const QString& qstrLabel, const QString& qstrValue)
{
    const int row = appendRow();
    auto* label = new QTableWidgetItem(qstrLabel);
    label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->tableWidgetTotalCounters->setItem(row, 0, label);
    auto* value = new QTableWidgetItem(qstrValue);
    // Enabled alone, without the editable and selectable flags, so the user can read the value but
    // not change it.
    value->setFlags(Qt::ItemIsEnabled);
    ui->tableWidgetTotalCounters->setItem(row, 1, value);
}

void FormCounters::addCountRow(const QString& qstrLabel, quint32 quint32Value)
{
    addValueRow(qstrLabel, QString::number(quint32Value));
}

void FormCounters::addAmountRow(const QString& qstrLabel, double dblValue)
{
    addValueRow(qstrLabel, amountText(dblValue));
}

// Sizes the columns after the last row is in, since the widths come from the cell contents, and
// goes to the page last.
void FormCounters::finish()
{
    ui->tableWidgetTotalCounters->resizeColumnsToContents();
    slotGoToPage();
}

QFont FormCounters::headingFont() const
{
    QFont font = subHeadingFont();
    // Starts from the sub-heading font and so shares its weight; only the size differs.
    font.setPixelSize(20);
    return font;
}

QFont FormCounters::subHeadingFont() const
{
    // A copy, so the new weight does not reach the table's own font, which the sign rows use.
    QFont font = ui->tableWidgetTotalCounters->font();
    font.setWeight(75);
    return font;
}
