/*
 * Collects the data for a receipt's sub-report and sends it by one of two signals, chosen by a
 * stored setting. slotGoToPage shows or hides the receipt's own fields by that setting, updateOk
 * keeps OK in step with the signature field, and slotReportEGAIS checks the signature, takes the
 * request lock and emits. The setting is read anew at each use and not kept in a member.
 */
#include "formreportegais.h"

#include "formprintqrcode.h"
#include "settingskeys.h"
#include "trequestlock.h"
#include "ui_formreportegais.h"

#include <QLabel>
#include <QPushButton>
#include <QRegExpValidator>

namespace
{
// 64 byte values 00 to 3F as 128 hexadecimal digits: shown as the field's grey hint only, for a
// made-up signature must never reach the register as if it were the person's.
QString sampleSignature()
{
    QString digits;
    // Two digits for each number, padded with a zero: 10 becomes "0A" and 63 becomes "3F".
    for (int i = 0; i < 64; ++i)
        digits += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    return digits;
}
} // namespace

FormReportEGAIS::FormReportEGAIS(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormReportEGAIS), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    // One to six digits, as for the receipt number below.
    ui->lineEditShift->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]\\d{0,5}")), this));
    ui->lineEditCheck->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]\\d{0,5}")), this));
    // A shorter run of hexadecimal digits counts as unfinished: it can be typed, but
    // hasAcceptableInput stays false until the 128th digit.
    ui->lineEditKEP->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[0-9A-Fa-f]{128}$")), this));
    ui->calendarWidget->setSelectedDate(QDate::currentDate());
    ui->timeEdit->setTime(QTime(0, 0));
    // text() does not return a placeholder, so the field still counts as empty.
    ui->lineEditKEP->setPlaceholderText(sampleSignature());
    ui->lineEditKEP->setMaxLength(128);
    ui->lineEditURL->setText(FormPrintQRCode::sampleAddress());
    ui->lineEditURL->setMaxLength(256);

    pRequestLock->addWidget(ui->buttonBox->button(QDialogButtonBox::Ok));
    connect(pRequestLock, &TRequestLock::lockChanged, this, &FormReportEGAIS::updateOk);
    connect(ui->lineEditKEP, &QLineEdit::textChanged, this, &FormReportEGAIS::updateOk);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormReportEGAIS::slotReportEGAIS);
    // No signal has come yet, so the first state is set by hand: OK disabled and the prompt shown.
    updateOk();
}

FormReportEGAIS::~FormReportEGAIS()
{
    delete ui;
}

int FormReportEGAIS::reportMode()
{
    return SettingsKeys::value(SettingsKeys::Report, 0).toInt();
}

void FormReportEGAIS::updateOk()
{
    // The lock holds the same button, and enabling it here during a request would work against
    // that. lockChanged calls this again, so the state catches up after the release.
    if (pRequestLock->isLocked())
        return;
    const bool whole = ui->lineEditKEP->hasAcceptableInput();
    // The rule that holds OK, under the field and on the button.
    QString qstrWhy;
    if (!whole)
    {
        const QString text = ui->lineEditKEP->text();
        const bool onlyHex = QRegExp(QStringLiteral("[0-9A-Fa-f]*")).exactMatch(text);
        // Three cases: an empty field, too few digits with their count (40 digits give "введено 40
        // из 128"), or characters that are not hexadecimal.
        qstrWhy = text.isEmpty() ? QStringLiteral("Введите КЭП: ровно 128 шестнадцатеричных цифр (в поле "
                                                  "показан образец).")
                  : onlyHex
                      ? QStringLiteral("КЭП должна состоять ровно из 128 шестнадцатеричных цифр; "
                                       "введено %1 из 128.")
                            .arg(text.size())
                      : QStringLiteral("КЭП должна состоять ровно из 128 шестнадцатеричных цифр (0–9, A–F) "
                                       "без пробелов и других знаков.");
    }
    ui->labelKEPRule->setText(qstrWhy);
    ui->labelKEPRule->setVisible(!whole);
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setToolTip(whole ? QString() : QStringLiteral("Кнопка недоступна: ") + qstrWhy);
    ok->setEnabled(whole);
}

void FormReportEGAIS::slotGoToPage()
{
    const bool full = reportMode() == 0;
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->labelShift), static_cast<QWidget*>(ui->lineEditShift),
          static_cast<QWidget*>(ui->labelCheck), static_cast<QWidget*>(ui->lineEditCheck),
          static_cast<QWidget*>(ui->labelCalendar), static_cast<QWidget*>(ui->calendarWidget),
          static_cast<QWidget*>(ui->labelTime), static_cast<QWidget*>(ui->timeEdit)})
        widget->setVisible(full);
    TBaseWidget::slotGoToPage();
}

void FormReportEGAIS::slotReportEGAIS()
{
    // The button is disabled without a whole signature; a press that comes anyway sends nothing.
    if (!ui->lineEditKEP->hasAcceptableInput())
        return;
    // Comes after the signature test, for a return with the lock taken would leave the page locked
    // with no request under way.
    if (!pRequestLock->tryLock())
        return;
    // The signals take non-const references, so the values need named variables.
    QString qstrKEP = ui->lineEditKEP->text();
    QString qstrURL = ui->lineEditURL->text();
    if (reportMode() != 0)
    {
        emit signalLastReportEGAIS(qstrKEP, qstrURL);
        return;
    }
    QString qstrShift = ui->lineEditShift->text();
    QString qstrCheck = ui->lineEditCheck->text();
    QDate objDate = ui->calendarWidget->selectedDate();
    QTime objTime = ui->timeEdit->time();
    emit signalReportEGAIS(qstrShift, qstrCheck, objDate, objTime, qstrKEP, qstrURL);
}
