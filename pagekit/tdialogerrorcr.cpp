/*
 * Shows an error with the decoded status bits and asks whether to continue or abort. setStatus()
 * turns the status byte into text, and a button click emits sendRetry or sendAbort and then closes
 * the dialog. The answered flag, cleared on showing, lets one answer out per showing. Closing the
 * window without a choice counts as an abort, while dismiss() closes it with no answer sent.
 */
#include "tdialogerrorcr.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

TDialogErrorCR::TDialogErrorCR(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDialogErrorCR"));
    setModal(true);
    resize(364, 135);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWindowTitle(QStringLiteral("Ошибка"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* vertical = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* labelPixture = new QLabel(this);
    labelPixture->setObjectName(QStringLiteral("labelPixture"));
    labelPixture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelPixture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    labelStatus = new QLabel(this);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text keeps the line breaks that statusText() puts between the entries.
    labelStatus->setTextFormat(Qt::PlainText);
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    grid->addWidget(labelPixture, 0, 1);
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);
    grid->addWidget(label, 0, 3);
    grid->addWidget(labelStatus, 0, 4);
    grid->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    vertical->addLayout(grid);
    vertical->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    vertical->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonRetry = new QPushButton(QStringLiteral("Продолжить"), this);
    pushButtonRetry->setObjectName(QStringLiteral("pushButtonRetry"));
    pushButtonRetry->setDefault(true);
    pushButtonAbort = new QPushButton(QStringLiteral("Прервать"), this);
    pushButtonAbort->setObjectName(QStringLiteral("pushButtonAbort"));
    buttons->addWidget(pushButtonRetry);
    buttons->addWidget(pushButtonAbort);
    vertical->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so it grows when the status label is filled; this
    // takes precedence over the size set at the top.
    vertical->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(pushButtonRetry, pushButtonAbort);

    connect(pushButtonRetry, &QPushButton::clicked, this, &TDialogErrorCR::slotRetry);
    connect(pushButtonAbort, &QPushButton::clicked, this, &TDialogErrorCR::slotAbort);
}

QString TDialogErrorCR::statusText(quint8 s)
{
    // Bits 0 to 5 give one line each, while 6 and 7 are not shown. For s = 9 bits 0 and 3 are set:
    // the display is ready and the printer has no error, and the other four lines take their
    // zero-bit wording.
    auto bit = [s](int n) { return (s >> n) & 1; };
    QString text;
    text += QStringLiteral("Готовность дисплея - ") +
            (bit(0) ? QStringLiteral("да") : QStringLiteral("нет")) + '\n';
    text += QStringLiteral("Состояние датчика денежного ящика - ") +
            (bit(1) ? QStringLiteral("разомкнут") : QStringLiteral("замкнут")) + '\n';
    text += QStringLiteral("Режим работы - ") +
            (bit(2) ? QStringLiteral("основной") : QStringLiteral("технологический")) + '\n';
    // The register sets bit 3 when the printer is fine.
    text +=
        QStringLiteral("Ошибка принтера - ") + (bit(3) ? QStringLiteral("нет") : QStringLiteral("да")) + '\n';
    text += QStringLiteral("Отрезной нож - ") +
            (bit(4) ? QStringLiteral("выключен") : QStringLiteral("включен")) + '\n';
    text +=
        QStringLiteral("Конец бумаги - ") + (bit(5) ? QStringLiteral("да") : QStringLiteral("нет")) + '\n';
    return text;
}

void TDialogErrorCR::setStatus(quint8 quint8Status)
{
    labelStatus->setText(statusText(quint8Status));
}

QString TDialogErrorCR::status() const
{
    return labelStatus->text();
}

void TDialogErrorCR::showEvent(QShowEvent* event)
{
    // The dialog object can be shown repeatedly, so the answer of an earlier showing must not
    // block this one.
    boolAnswered = false;
    QDialog::showEvent(event);
}

void TDialogErrorCR::slotRetry()
{
    if (!boolAnswered)
    {
        // Set before the signal, so that a directly connected slot that closes or dismisses the
        // dialog cannot cause a second answer.
        boolAnswered = true;
        emit sendRetry();
    }
    // Both answers close with Accepted, so the result code does not tell them apart; the signals
    // do.
    accept();
}

void TDialogErrorCR::slotAbort()
{
    if (!boolAnswered)
    {
        boolAnswered = true;
        emit sendAbort();
    }
    accept();
}

void TDialogErrorCR::dismiss()
{
    // Marked as answered first, so a click arriving afterwards sends nothing. done() is called
    // directly because reject() is overridden to send an abort.
    boolAnswered = true;
    done(QDialog::Rejected);
}

void TDialogErrorCR::reject()
{
    // QDialog comes here on Esc and on the title bar's close button, so neither can end the
    // question without an answer.
    slotAbort();
}
