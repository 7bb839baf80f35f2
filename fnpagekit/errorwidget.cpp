/*
 * One panel serves for errors and for notices: each view method sets the look first, then the
 * text, then shows it, so nothing remains of the previous use.
 */
#include "errorwidget.h"

#include "ui_errorwidget.h"

errorWidget::errorWidget(QWidget* parent) : QWidget(parent), ui(new Ui::errorWidget)
{
    ui->setupUi(this);
    setLook(true);
}

void errorWidget::setLook(bool boolError)
{
    // For a notice the style sheet is empty, which takes off the red of an earlier error.
    const QString colour = boolError ? QStringLiteral("color: rgb(255, 0, 0)") : QString();
    ui->labelTitle->setText(boolError ? QStringLiteral("Ошибка") : QStringLiteral("Сведения о документе"));
    ui->labelTitle->setStyleSheet(colour);
    ui->labelError->setStyleSheet(colour);
    ui->frame->setStyleSheet(colour);
}

errorWidget::~errorWidget()
{
    delete ui;
}

void errorWidget::viewError(const QString& text)
{
    setLook(true);
    ui->labelError->setText(text);
    show();
}

void errorWidget::viewNotice(const QString& text)
{
    setLook(false);
    ui->labelError->setText(text);
    show();
}

QString errorWidget::errorText() const
{
    return ui->labelError->text();
}
