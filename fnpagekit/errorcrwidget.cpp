/*
 * Shows a paused register's status byte as text and reports the user's choice. viewStatus fills
 * the label and shows the panel; either button hides it and emits sendSetConfirmation with the
 * reply code and its length. The widget sends nothing to the register itself, so whoever receives
 * the signal must deliver the reply. The text builders are static and work without a panel.
 */
#include "errorcrwidget.h"

#include "ui_errorcrwidget.h"

#include <QPushButton>

namespace
{
// The one model whose status byte has a display bit.
const char* const DisplayModel = "Тальвир-77Ф";

QString statusLine(const char* title, bool set, const char* whenSet, const char* whenClear)
{
    return QString::fromUtf8(title) + QString::fromUtf8(set ? whenSet : whenClear) + QLatin1Char('\n');
}
} // namespace

ErrorCRWidget::ErrorCRWidget(QWidget* parent) : QWidget(parent), ui(new Ui::ErrorCRWidget)
{
    ui->setupUi(this);
    connect(ui->pushButtonAbort, &QPushButton::clicked, this, &ErrorCRWidget::slotAbort);
    connect(ui->pushButtonRetry, &QPushButton::clicked, this, &ErrorCRWidget::slotRetry);
}

ErrorCRWidget::~ErrorCRWidget()
{
    delete ui;
}

QString ErrorCRWidget::statusText(quint8 status, const QString& equipment)
{
    QString text;
    // The model name must match exactly; for other models bit 0 is left out.
    if (equipment == QString::fromUtf8(DisplayModel))
        text += statusLine("Готовность дисплея - ", status & 0x01, "да", "нет");
    text += statusLine("Датчик денежного ящика - ", status & 0x02, "разомкнут", "замкнут");
    text += statusLine("Режим работы - ", status & 0x04, "основной", "технологический");
    // Here a set bit is the good case. Status 0x0C thus reads as main mode, no printer error,
    // drawer sensor closed, knife on and paper present.
    text += statusLine("Ошибка принтера - ", status & 0x08, "нет", "да");
    text += statusLine("Отрезной нож - ", status & 0x10, "выключен", "включен");
    text += statusLine("Конец бумаги - ", status & 0x20, "да", "нет");
    return text;
}

QString ErrorCRWidget::programAbortText(quint8 status, const QString& equipment)
{
    return QStringLiteral("ККТ приостановила команду, и программа прервала её: на этой странице команду "
                          "нельзя продолжить. Состояние ККТ:\n") +
           statusText(status, equipment).trimmed();
}

void ErrorCRWidget::viewStatus(quint8 status, const QString& equipment)
{
    ui->labelStatus->setText(statusText(status, equipment));
    show();
}

QString ErrorCRWidget::statusLines() const
{
    return ui->labelStatus->text();
}

void ErrorCRWidget::slotAbort()
{
    // Hidden before the signal, so that a directly connected receiver can show the panel again for
    // a new pause.
    hide();
    emit sendSetConfirmation(ConfirmAbort, ConfirmationSize);
}

void ErrorCRWidget::slotRetry()
{
    hide();
    emit sendSetConfirmation(ConfirmContinue, ConfirmationSize);
}
