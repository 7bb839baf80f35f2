/*
 * Reads the register's clock into a calendar, a time edit and an analog clock, and writes back the
 * date and time chosen there. countOf and readingOf convert between these fields and a count of
 * seconds, and must stay exact inverses. Setting from the computer's clock fills the same fields
 * and then goes through the ordinary write.
 */
#include "formsetdatetime.h"
#include "ui_formsetdatetime.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QtEndian>

FormSetDateTime::FormSetDateTime(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormSetDateTime)
{
    ui->setupUi(this);
    // The register's calendar covers this century only.
    ui->calendarWidget->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    // The analog clock follows each change of the time edit, whether typed or set by code.
    connect(ui->timeEdit, &QTimeEdit::timeChanged, ui->analogClock, &AnalogClock::slotSetTime);
    connect(ui->pushButtonGetDateTime, &QPushButton::clicked, this, &FormSetDateTime::slotGetDateTime);
    connect(ui->pushButtonSetDateTime, &QPushButton::clicked, this, &FormSetDateTime::slotSetDateTime);
    connect(ui->pushButtonSynchronizationDateTime, &QPushButton::clicked, this,
            &FormSetDateTime::slotSynchronizatinDateTime);
}

FormSetDateTime::~FormSetDateTime()
{
    delete ui;
}

// 1 January 2000, 00:00:00 gives 946684800. The calendar's last second, 31 December 2099,
// 23:59:59, gives 4102444799, which still fits in 32 unsigned bits but would overflow a signed
// 32-bit count.
quint32 FormSetDateTime::countOf(const QDate& date, const QTime& time)
{
    return quint32(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
}

QDateTime FormSetDateTime::readingOf(quint32 quint32Count)
{
    return QDateTime::fromSecsSinceEpoch(qint64(quint32Count), Qt::UTC);
}

void FormSetDateTime::slotGetDateTime()
{
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    emit signalGetSettings(SessionRead, numbers);
}

void FormSetDateTime::slotDateTime(quint16 quint16Session, time_t ttDateTime)
{
    if (quint16Session != SessionRead)
        return;
    const QDateTime reading = readingOf(quint32(ttDateTime));
    // The calendar clamps a date outside its range without a word; the reading as text and a
    // warning keep the register's own value in sight before anything is written back.
    const QString text = reading.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const QDate first = ui->calendarWidget->minimumDate();
    const QDate last = ui->calendarWidget->maximumDate();
    // Both limits are inclusive. A count of 0 reads as 01.01.1970, so it gets the warning while
    // the calendar moves to 01.01.2000.
    if (reading.date() < first || reading.date() > last)
    {
        ui->labelClockReading->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
        ui->labelClockReading->setText(
            QStringLiteral("Часы ККТ показывают %1: эта дата вне диапазона календаря (%2 – %3). "
                           "Календарь показывает ближайшую допустимую дату; выберите верную дату "
                           "перед записью в ККТ.")
                .arg(text, first.toString(QStringLiteral("dd.MM.yyyy")),
                     last.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    else
    {
        // Removes the red left by an earlier reading that was out of range.
        ui->labelClockReading->setStyleSheet(QString());
        ui->labelClockReading->setText(QStringLiteral("Часы ККТ показывают %1").arg(text));
    }
    ui->calendarWidget->setSelectedDate(reading.date());
    ui->timeEdit->setTime(reading.time());
    // timeChanged is not emitted when the new time equals the one already in the edit, so the
    // analog clock is also set directly.
    ui->analogClock->slotSetTime(reading.time());
    slotGoToPage();
}

void FormSetDateTime::slotSetDateTime()
{
    // The value is eight bytes long: the count in the first four, lowest byte first, and zeros in
    // the rest. 946684800 is 0x386D4380 and is sent as 80 43 6D 38 00 00 00 00.
    QByteArray value(8, '\0');
    qToLittleEndian<quint32>(countOf(ui->calendarWidget->selectedDate(), ui->timeEdit->time()),
                             reinterpret_cast<uchar*>(value.data()));
    QQueue<quint16> numbers;
    numbers.enqueue(Parameter);
    QQueue<QByteArray> values;
    values.enqueue(value);
    emit signalSettings(SessionWrite, numbers, values);
}

void FormSetDateTime::slotSynchronizatinDateTime()
{
    // The computer's own wall-clock reading becomes the register's.
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time both come from the single reading above; two separate readings around midnight
    // could pair the old date with the new time.
    ui->timeEdit->setTime(now.time());
    ui->calendarWidget->setSelectedDate(now.date());
    slotSetDateTime();
}
