/*
 * Asks for the start and end time of the documents to read and counts as complete only while both
 * lie between the times of the first and last document. initializePage fills the fields with those
 * two times. A later change of either field goes through slotdateTimeChanged, which makes QWizard
 * ask isComplete again.
 */
#include "readpage8_11.h"
#include "registertime.h"

#include "twizardaccessors.h"
#include "ui_readpage8_11.h"

#include <QAbstractButton>

ReadPage8_11::ReadPage8_11(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::ReadPage8_11), pWizard(wizard)
{
    ui->setupUi(this);
    // The fields are the register's wall clock; no zone of the PC may shift them.
    for (QDateTimeEdit* edit : {ui->dateTimeEditStart, ui->dateTimeEditStop})
    {
        edit->setTimeSpec(Qt::UTC);
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &ReadPage8_11::slotdateTimeChanged);
    }
    registerField(QStringLiteral("dateTimeEditStart"), ui->dateTimeEditStart);
    registerField(QStringLiteral("dateTimeEditStop"), ui->dateTimeEditStop);
}

ReadPage8_11::~ReadPage8_11()
{
    delete ui;
}

QDateTime ReadPage8_11::editTime(time_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

quint32 ReadPage8_11::registerSeconds(const QDateTime& dateTime)
{
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which would then call itself without end.
    return ::registerSeconds(dateTime);
}

void ReadPage8_11::initializePage()
{
    const QString format = QStringLiteral("d.MM.yyyy hh:mm");
    ui->dateTimeEditStart->setDateTime(editTime(pWizard->firstDocumentDateTime()));
    ui->dateTimeEditStop->setDateTime(editTime(pWizard->lastDocumentDateTime()));
    ui->labelStart->setText(QStringLiteral("Дата первого документа:") +
                            ui->dateTimeEditStart->dateTime().toString(format));
    ui->labelStop->setText(QStringLiteral("Дата последнего документа:") +
                           ui->dateTimeEditStop->dateTime().toString(format));
    ui->frame->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0)"));
    for (QWidget* label : {ui->labelTitle, ui->labelStart, ui->labelStop})
        label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 0)"));
}

bool ReadPage8_11::isComplete() const
{
    // Both limits are inclusive, and all four values are widened to qint64 so that time_t and
    // quint32 compare without wrapping. With documents from 1000 to 5000, a start of 1000 passes,
    // while 999 keeps the page incomplete.
    const qint64 first = qint64(pWizard->firstDocumentDateTime());
    const qint64 last = qint64(pWizard->lastDocumentDateTime());
    const qint64 start = registerSeconds(ui->dateTimeEditStart->dateTime());
    const qint64 stop = registerSeconds(ui->dateTimeEditStop->dateTime());
    return first <= start && start <= last && first <= stop && stop <= last;
}

void ReadPage8_11::slotdateTimeChanged(QDateTime)
{
    emit completeChanged();
}
